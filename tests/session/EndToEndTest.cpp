// The session against the built simulated core library, on the real main-thread scheduler.
#include "SessionTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cmath>

namespace {

// Runs once per event encoding of the simulated core (JSON lines, typed events, both mixed).
class EndToEnd : public ::testing::TestWithParam<const char*> {
protected:
    // Takes the core library from CORVANE_TEST_CORE, else from the build-time path, and skips the
    // test when neither names a readable file. The path and this run's encoding are put in the
    // environment before the client is made, and the defaults go to a file in a fresh temporary
    // directory. The client gets DeferredScheduler::main(), a default-made RuntimeFactory, and a
    // copy callback that stores each text in clipboard.
    void SetUp() override {
        QString core = qEnvironmentVariable("CORVANE_TEST_CORE");
#ifdef CORVANE_SESSION_TEST_CORE
        if (core.isEmpty())
            core = QStringLiteral(CORVANE_SESSION_TEST_CORE);
#endif
        if (core.isEmpty() || !QFileInfo(core).isReadable())
            GTEST_SKIP() << "the simulated core library is not built";
        qputenv("CORVANE_CORE_PATH", core.toUtf8());
        qputenv("CORVANE_SIM_ENCODING", GetParam());
        ASSERT_TRUE(dir.isValid());
        UserDefaults::useFile(dir.filePath(QStringLiteral("defaults.json")));
        client = std::make_unique<BridgeClient>(
            DeferredScheduler::main(), BridgeClient::RuntimeFactory{},
            [this](const QString& text) { clipboard.push_back(text); });
    }
    // client is null when SetUp skipped; otherwise the device is disconnected before the client is
    // destroyed.
    void TearDown() override {
        if (client)
            client->disconnectDevice();
        client.reset();
    }

    // Runs the Qt event loop until done returns true or ms milliseconds pass, so events from the
    // core are delivered meanwhile. Returns whether done became true.
    static bool waitFor(const std::function<bool()>& done, int ms = 10000) {
        return QTest::qWaitFor(done, ms);
    }
    // The simulated device every test here connects to, apart from the unknown url in
    // UnknownDeviceFailsTheAttempt.
    AvailableDevice demo() const {
        return AvailableDevice{
            QStringLiteral("sim://demo"), QStringLiteral("Demo"), QStringLiteral("sim"), {}, {}};
    }
    // The setting's current value, or nullopt when the client knows no such setting or it holds no
    // value yet.
    std::optional<JSONValue> value(const char* route, const char* name) const {
        const auto info = client->rpc(QString::fromUtf8(route), QString::fromUtf8(name));
        return info ? info->value : std::nullopt;
    }
    // True only with both the streaming status and at least one device, so waits go on past a
    // status word that comes before the metadata.
    bool streaming() const {
        return client->statusState() == u"streaming" && !client->devices().empty();
    }

    QTemporaryDir dir;
    std::unique_ptr<BridgeClient> client;
    std::vector<QString> clipboard;
};

} // namespace

TEST_P(EndToEnd, ListsConnectsPlotsAndCallsSettings) {
    client->listDevices(true);
    ASSERT_TRUE(waitFor([&] {
        for (const auto& d : client->availableDevices())
            if (d.url == u"sim://demo")
                return true;
        return false;
    })) << client->errors().join(u'\n').toStdString();
    EXPECT_FALSE(client->deviceDiscoverySummary().isEmpty());

    client->connectTo(demo());
    ASSERT_TRUE(waitFor([&] { return streaming(); }))
        << client->status().toStdString() << " " << client->errors().join(u'\n').toStdString();
    EXPECT_GE(client->devices().size(), 2u);

    // The hub is passed over: the sensor's stream 1 lands in pane 0.
    ASSERT_FALSE(client->plotPanes().empty());
    const PlotPaneSelection pane = client->plotPanes().front();
    ASSERT_FALSE(pane.columns.empty());
    EXPECT_EQ(pane.columns.begin()->route, QStringLiteral("/1/0"));
    EXPECT_EQ(pane.columns.begin()->streamId, 1);

    // Waits until the pane's first series holds points.
    ASSERT_TRUE(waitFor([&] {
        const auto series = client->plotFrames().series(pane.id, 5);
        return !series.empty() && !series.front().points->empty();
    }));
    const auto series = client->plotFrames().series(pane.id, 5);
    EXPECT_EQ(series.front().label, QStringLiteral("Motion Sensor imu.accel.x"));
    EXPECT_TRUE(client->livePlotStartSeconds().has_value());

    // The mode change reaches the plots through a new frame whose mode is fft.
    client->setViewMode(PlotMode::fft, pane.id);
    ASSERT_TRUE(waitFor([&] {
        const auto* frame = client->plotFrames().frame(pane.id);
        return frame && frame->mode == PlotMode::fft;
    }));

    // Every readable setting was read after the metadata.
    ASSERT_TRUE(waitFor([&] { return value("/1/0", "offset") && value("/", "led.brightness"); }));
    EXPECT_EQ(value("/1/0", "offset"), JSONValue::number(0));

    const auto offset = client->rpc(QStringLiteral("/1/0"), QStringLiteral("offset"));
    ASSERT_TRUE(offset);
    client->callRpc(*offset, QStringLiteral("7"), true);
    ASSERT_TRUE(waitFor([&] { return value("/1/0", "offset") == JSONValue::number(7); }));
    // The token is read after the value shows 7, and the wait needs it to rise again, so more than
    // one reply must come from the one write.
    const quint64 replies = client->rpcReplyChangeToken();
    ASSERT_TRUE(waitFor([&] { return client->rpcReplyChangeToken() > replies; }))
        << "the write's answer and its readback arrive";

    // Live read-outs reach the devices.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& d : client->devices())
            for (const auto& s : d.streams)
                for (const auto& c : s.columns)
                    if (c.displayValue)
                        return true;
        return false;
    }));
}

TEST_P(EndToEnd, LogsOpensPlaysBackAndExports) {
    const QString log = dir.filePath(QStringLiteral("session.vyr"));
    // Connecting with a log path; the wait accepts "logging" as well as streaming.
    client->connectTo(demo(), log);
    ASSERT_TRUE(waitFor([&] { return streaming() || client->statusState() == u"logging"; }))
        << client->status().toStdString();
    // A log longer than the plots' one-second window, so the playback range has room to move.
    ASSERT_TRUE(waitFor([&] {
        return client->logPackets() > 20 && client->logElapsedSeconds().value_or(0) > 2.5;
    })) << client->errors().join(u'\n').toStdString();
    // Disconnecting ends the log, and the file must then hold data before it is opened.
    client->disconnectDevice();
    ASSERT_GT(QFileInfo(log).size(), 0);

    // Opening sets "loading" at once. The playback range shows up only after the core has read the
    // log, and the client is then in inspection mode with devices and panes.
    client->openLogFile(log);
    EXPECT_EQ(client->statusState(), QStringLiteral("loading"));
    ASSERT_TRUE(waitFor([&] { return client->playbackEnd() > client->playbackStart(); }))
        << client->errors().join(u'\n').toStdString();
    EXPECT_TRUE(client->isInspectionMode());
    EXPECT_FALSE(client->devices().empty());
    ASSERT_FALSE(client->plotPanes().empty());
    const std::int64_t pane = client->plotPanes().front().id;
    // With every pane's window at 1 second, the slider's lower end is start + 1 and its upper end
    // is the log's end.
    client->setWindowSeconds(1);
    ASSERT_EQ(client->maximumWindowSeconds(), 1);
    EXPECT_GT(client->playbackEnd() - client->playbackStart(), 2.0);

    // The frame at a position ends there and holds the samples of the window before it.
    const auto frameEndsAt = [&](double position) {
        return waitFor([&] {
            const auto* frame = client->plotFrames().frame(pane);
            return frame && frame->viewportEnd && std::abs(*frame->viewportEnd - position) < 1e-9 &&
                   !frame->series.empty() && !frame->series.front().points->empty();
        });
    };
    const auto lastSampleTime = [&] {
        return client->plotFrames().frame(pane)->series.front().points->back().x;
    };
    const auto [lower, upper] = client->playbackSliderRange();
    ASSERT_NEAR(lower, client->playbackStart() + 1, 1e-9);
    ASSERT_EQ(upper, client->playbackEnd());
    client->setPlaybackPosition(upper);
    ASSERT_TRUE(frameEndsAt(upper));
    const double atEnd = lastSampleTime();

    // The log spans more than 2 seconds, so lower = start + 1 lies more than a second before
    // upper. The last sample at lower must therefore be more than a second earlier than at upper.
    client->setPlaybackPosition(lower);
    EXPECT_EQ(client->playbackPosition(), lower);
    ASSERT_TRUE(frameEndsAt(lower));
    EXPECT_LT(lastSampleTime(), atEnd - 1) << "the frame moved back with the position";

    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    // Each export sets "exporting" until the core answers; with the log open, the state then goes
    // back to "inspection".
    client->exportLog(log, csv, ExportFormat::csv);
    ASSERT_TRUE(waitFor([&] { return client->statusState() != u"exporting"; }));
    EXPECT_TRUE(client->status().startsWith(QStringLiteral("Exported ")))
        << client->status().toStdString();
    EXPECT_EQ(client->statusState(), QStringLiteral("inspection"));
    EXPECT_GT(QFileInfo(csv).size(), 0);

    const QString h5 = dir.filePath(QStringLiteral("out.h5"));
    client->exportLog(log, h5, ExportFormat::hdf5);
    ASSERT_TRUE(waitFor([&] { return client->statusState() != u"exporting"; }));
    EXPECT_TRUE(client->status().startsWith(QStringLiteral("Exported ")))
        << client->status().toStdString();

    // The copy ends either in clipboard text or in an error status; the wait takes both so that a
    // failure shows its status.
    client->copyViewData(client->plotPanes().front().id);
    ASSERT_TRUE(waitFor([&] { return !clipboard.empty() || client->statusState() == u"error"; }));
    EXPECT_FALSE(clipboard.empty()) << client->status().toStdString();
}

// A device refuses a value its setting's type cannot hold: the refusal is recorded with the
// device's error and shown as the status, and the value the device kept is shown again.
TEST_P(EndToEnd, RefusedWriteLeavesTheDevicesValue) {
    client->connectTo(demo());
    ASSERT_TRUE(waitFor([&] { return streaming(); })) << client->status().toStdString();
    ASSERT_TRUE(waitFor([&] { return value("/", "led.brightness").has_value(); }));
    const JSONValue kept = *value("/", "led.brightness");
    const auto brightness = client->rpc(QStringLiteral("/"), QStringLiteral("led.brightness"));
    ASSERT_TRUE(brightness);
    const QString id = brightness->id();
    // rpcReplyRevision counts replies for this setting's id alone, so reads of other settings
    // cannot satisfy the wait below.
    const quint64 replies = client->rpcReplyRevision(id);

    client->callRpc(*brightness, QStringLiteral("329"), true);
    const QString refusal =
        QStringLiteral("Value 329 is out of range for led.brightness (u8: 0 to 255)");
    // The error list records the refusal with the route and name in front, while the status says
    // the setting was not set.
    ASSERT_TRUE(waitFor([&] { return client->errors().contains("/ led.brightness: " + refusal); }))
        << client->errors().join(u'\n').toStdString();
    EXPECT_EQ(client->status(), "led.brightness was not set: " + refusal);
    EXPECT_EQ(client->statusState(), QStringLiteral("error"));
    // The answer and the readback that follows it.
    ASSERT_TRUE(waitFor([&] {
        return client->rpcReplyRevision(id) >= replies + 2 && value("/", "led.brightness") == kept;
    })) << "the device's own value is shown again";
}

TEST_P(EndToEnd, UnknownDeviceFailsTheAttempt) {
    // A url the simulated core does not know; the attempt must end failed with statusState
    // "error".
    client->connectTo(AvailableDevice{QStringLiteral("sim://nowhere"), {}, {}, {}, {}});
    ASSERT_TRUE(waitFor(
        [&] { return client->connectionProgress().phase == ConnectionProgress::Phase::failed; }));
    EXPECT_EQ(client->statusState(), QStringLiteral("error"));
}

// Each value reaches the simulated core as CORVANE_SIM_ENCODING in SetUp.
INSTANTIATE_TEST_SUITE_P(Encodings, EndToEnd, ::testing::Values("json", "typed", "alternate"));
