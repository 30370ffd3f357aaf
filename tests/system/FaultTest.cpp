// Faults the application must survive, against the built simulated core or a recording
// stand-in: a core library that is missing, unloadable or incomplete; events from the core
// after the session is gone; a log cut off mid-packet; a device that falls silent; an export
// into a folder that cannot be written.
#include "SystemTestSupport.h"
#include "preview/VYRLogPreviewParser.h"
#include "tests/session/SessionTestSupport.h"

#include <QCryptographicHash>
#include <QDir>

#include <unistd.h>

using namespace SystemTest;

namespace {

QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

bool hasDemoDevice(const BridgeClient& client) {
    for (const auto& device : client.availableDevices())
        if (device.url == u"sim://demo")
            return true;
    return false;
}

} // namespace

// ---- The core library missing, unloadable or lacking a symbol ----------------------------

struct BadCore {
    const char* name;
    std::function<QString(const QTemporaryDir&)> path; // what CORVANE_CORE_PATH names
    const char* message;                               // start of the status text
};

inline void PrintTo(const BadCore& bad, std::ostream* out) {
    *out << bad.name;
}

class BadCoreTest : public LiveSessionTest, public ::testing::WithParamInterface<BadCore> {};

TEST_P(BadCoreTest, SessionShowsTheErrorAndWorksOnceTheCoreIsThere) {
    const BadCore& bad = GetParam();
    qputenv("CORVANE_CORE_PATH", bad.path(dir).toUtf8());
    BridgeClient& client = session();
    client.listDevices(true);
    EXPECT_EQ(client.statusState(), QStringLiteral("error"));
    EXPECT_TRUE(client.status().startsWith(QString::fromUtf8(bad.message)))
        << client.status().toStdString();
    ASSERT_FALSE(client.errors().empty());
    EXPECT_TRUE(client.errors().last().contains(QString::fromUtf8(bad.message)));
    EXPECT_EQ(client.runtime(), nullptr);

    // Every operation that needs the core tries again, records, and throws nothing.
    client.connectTo(demoDevice());
    client.setLogging(true, dir.filePath(QStringLiteral("x.vyr")));
    client.openLogFile(dir.filePath(QStringLiteral("x.vyr")));
    client.exportLog(dir.filePath(QStringLiteral("x.vyr")), dir.filePath(QStringLiteral("x.csv")),
                     ExportFormat::csv);
    client.setPlaybackPosition(1);
    client.disconnectDevice();
    EXPECT_EQ(client.runtime(), nullptr);
    EXPECT_GE(client.errors().size(), 2);

    // With the library back in place the same session loads it and lists devices.
    qputenv("CORVANE_CORE_PATH", core.toUtf8());
    client.listDevices(true);
    ASSERT_NE(client.runtime(), nullptr) << describe(client).toStdString();
    EXPECT_TRUE(waitFor([&] { return hasDemoDevice(client); })) << describe(client).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadCoreTest,
    ::testing::Values(BadCore{"NotALibrary",
                              [](const QTemporaryDir& dir) {
                                  const QString path =
                                      dir.filePath(QStringLiteral("libcorvane_core.so"));
                                  QFile file(path);
                                  if (file.open(QIODevice::WriteOnly))
                                      file.write("not an ELF file\n");
                                  return path;
                              },
                              "Could not load Corvane Rust core: "},
                      BadCore{"LacksASymbol",
                              [](const QTemporaryDir&) {
                                  return QStringLiteral(CORVANE_FAKE_CORE_NO_SET_VIEW);
                              },
                              "Corvane Rust core is missing corvane_runtime_set_view"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no library anywhere the search itself fails with a readable message (the session
// test with a factory that searches nothing but the empty places).
TEST_F(LiveSessionTest, MissingCoreIsReportedByName) {
    BridgeClient client(DeferredScheduler::main(),
                        [](BridgeClient&) -> std::unique_ptr<BridgeRuntime> {
                            findCoreLibrary(CoreLibrarySearchPlaces{});
                            return nullptr;
                        });
    client.listDevices(false);
    EXPECT_EQ(client.statusState(), QStringLiteral("error"));
    EXPECT_EQ(client.status(),
              QStringLiteral("Could not find libcorvane_core.so. Run scripts/build-app.sh or set "
                             "CORVANE_CORE_PATH."));
}

// ---- The core calling back after the session is gone --------------------------------------

// The core's thread keeps streaming (and logging) while the session is destroyed; events
// already handed to the main thread must find nothing to call (ASan guards the rest).
enum class Moment { rightAfterConnect, whileStreaming, whileLogging, whileExporting };

inline void PrintTo(Moment moment, std::ostream* out) {
    constexpr const char* names[] = {"rightAfterConnect", "whileStreaming", "whileLogging",
                                     "whileExporting"};
    *out << names[int(moment)];
}

class LateCallbackTest : public LiveSessionTest, public ::testing::WithParamInterface<Moment> {};

TEST_P(LateCallbackTest, DestroyingTheSessionMidStreamIsSafe) {
    const Moment moment = GetParam();
    QString log;
    if (moment == Moment::whileExporting)
        log = writeDemoLog();
    BridgeClient& client = session();
    switch (moment) {
    case Moment::rightAfterConnect:
        client.connectTo(demoDevice());
        break;
    case Moment::whileStreaming:
        ASSERT_TRUE(connectDemo());
        client.setPlotWidthPixels(800);
        ASSERT_TRUE(waitFor([&] { return !client.plotFrames().paneFrames().empty(); }));
        break;
    case Moment::whileLogging:
        ASSERT_TRUE(connectDemo(dir.filePath(QStringLiteral("late.vyr"))));
        ASSERT_TRUE(waitFor([&] { return client.logPackets() > 0; }));
        break;
    case Moment::whileExporting:
        client.exportLog(log, dir.filePath(QStringLiteral("late.h5")), ExportFormat::hdf5);
        break;
    }
    // Let a few callbacks queue up on the main thread without handling them.
    QTest::qSleep(50);
    this->client.reset();
    // The queued events and anything the core still sends are dropped.
    QTest::qWait(200);
    // A new session in the same process still works.
    ASSERT_TRUE(connectDemo());
}

INSTANTIATE_TEST_SUITE_P(Faults, LateCallbackTest,
                         ::testing::Values(Moment::rightAfterConnect, Moment::whileStreaming,
                                           Moment::whileLogging, Moment::whileExporting),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// ---- A log cut off in the middle of a packet ------------------------------------------------

TEST_F(LiveSessionTest, TruncatedLogIsInspectedAsFarAsItReads) {
    const QString whole = writeDemoLog();
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    ASSERT_GT(bytes.size(), 1000);

    // The preview's parser reads every complete packet of the cut file and says it was cut.
    const QString cut = dir.filePath(QStringLiteral("cut.vyr"));
    {
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(bytes.size() - 3));
    }
    VYRLogPreviewParser wholeParser(whole.toStdString());
    wholeParser.parse();
    VYRLogPreviewParser cutParser(cut.toStdString());
    cutParser.parse();
    EXPECT_FALSE(wholeParser.parseMessage);
    ASSERT_TRUE(cutParser.parseMessage);
    EXPECT_EQ(cutParser.packetCount, wholeParser.packetCount - 1);
    EXPECT_FALSE(cutParser.devices.empty());

    // Inspection in the session: no crash, no hang, and what it could read (the simulated
    // core's reader, like the preview's, reads up to the last complete packet; an error that
    // names the file would also be acceptable to a session over another core).
    BridgeClient& client = session();
    client.openLogFile(cut);
    ASSERT_TRUE(waitFor([&] {
        return client.statusState() == u"error" || client.playbackEnd() > client.playbackStart();
    })) << describe(client).toStdString();
    if (client.statusState() == u"error") {
        EXPECT_TRUE(client.status().contains(QStringLiteral("cut.vyr")))
            << client.status().toStdString();
    } else {
        EXPECT_TRUE(client.isInspectionMode());
        EXPECT_FALSE(client.devices().empty());
    }
    // The session still works: the intact log opens.
    client.openLogFile(whole);
    EXPECT_TRUE(waitFor([&] {
        return client.statusState() == u"inspection" &&
               client.playbackEnd() > client.playbackStart();
    })) << describe(client).toStdString();
}

// A cut-off log inspected as far as its complete packets go, and the session says so.
TEST_F(LiveSessionTest, CutLogPlaysBackItsCompletePacketsAndSaysItWasCut) {
    const QString whole = writeDemoLog();
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.vyr"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() - 3));
    out.close();
    BridgeClient& client = session();
    client.openLogFile(cut);
    ASSERT_TRUE(waitFor([&] {
        return client.playbackEnd() > client.playbackStart() && client.statusState() == u"error";
    })) << describe(client).toStdString();
    EXPECT_TRUE(client.status().startsWith(QStringLiteral("The log cut.vyr was read only up to ")))
        << client.status().toStdString();
    EXPECT_TRUE(client.status().contains(
        QStringLiteral(" of %1 bytes): Cut off inside a packet at byte ").arg(bytes.size() - 3)))
        << client.status().toStdString();
    EXPECT_EQ(client.errors().last(), client.status());
    EXPECT_TRUE(client.isInspectionMode());
    EXPECT_FALSE(client.devices().empty());
}

// A log whose first record the format cannot read (a device record whose serial number runs
// past its end): the core skips it as the preview does, the rest of the log plays back, and
// the session says what was left out.
TEST_F(LiveSessionTest, LogWithAnUnreadableRecordOpensTheRestAndSaysWhatWasLeftOut) {
    const QString whole = writeDemoLog();
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Kind 1, L 9, name length 1, session 1, serial length 5, firmware length 0, 1 stream,
    // then only the name's byte.
    const QByteArray record("\x01\x00\x09\x01\x01\x00\x00\x00\x05\x00\x01X", 12);
    QByteArray bytes("\x0b\x00", 2);
    bytes.append(char(record.size())).append('\0').append(record).append(source.readAll());
    const QString damaged = dir.filePath(QStringLiteral("damaged.vyr"));
    {
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    VYRLogPreviewParser wholeParser(whole.toStdString());
    wholeParser.parse();
    VYRLogPreviewParser damagedParser(damaged.toStdString());
    damagedParser.parse();
    EXPECT_FALSE(damagedParser.parseMessage);
    EXPECT_EQ(damagedParser.packetCount, wholeParser.packetCount + 1);

    BridgeClient& client = session();
    const qsizetype errors = client.errors().size();
    client.openLogFile(damaged);
    ASSERT_TRUE(waitFor([&] {
        return client.statusState() == u"error" && client.playbackEnd() > client.playbackStart();
    })) << describe(client).toStdString();
    EXPECT_EQ(client.status(), QStringLiteral("The log damaged.vyr was read with 1 packet left "
                                              "out: Unreadable device record at byte 0"));
    EXPECT_TRUE(client.isInspectionMode());
    EXPECT_EQ(client.devices().size(), damagedParser.devices.size());
    EXPECT_EQ(client.errors().size(), errors + 1) << describe(client).toStdString();
}

// ---- A device that stops sending --------------------------------------------------------------

// The session's side of a silent device with a recording runtime standing in for the core
// (virtual time): the core announces streaming, then sends nothing until it reports the loss.
class SilentDeviceTest : public SessionTest {};

TEST_F(SilentDeviceTest, StatusShowsTheLossAndTheSessionKeepsResponding) {
    BridgeClient& client = started();
    client.connectTo(AvailableDevice{QStringLiteral("sim://a"), {}, {}, {}, {}});
    const auto json = [&](const char* line) { client.handleRustEvent(0, QByteArray(line)); };
    json(R"({"type":"status","state":"connecting","message":"Connecting to sim://a"})");
    json(R"({"type":"status","state":"streaming","message":"Streaming"})");
    json(
        R"({"type":"metadata","devices":[{"url":"sim://a","route":"/","meta":{"serialNumber":"s","firmwareHash":"f","nStreams":1,"sessionId":7,"name":"Hub"},"streams":[{"streamId":1,"name":"imu","nColumns":1,"sampleSize":4,"effectiveSamplingRate":100,"columns":[{"key":{"route":"/","streamId":1,"columnIndex":0},"name":"ax","units":"g","dataType":"f32","description":"","displayValue":null}]}],"rpcs":[{"route":"/","name":"gain","size":1,"permissions":"rw","argType":"u8","readable":true,"writable":true,"persistent":false,"unknown":false,"value":null}]}]})");
    ASSERT_EQ(client.statusState(), QStringLiteral("streaming"));

    // Silence: time passes, nothing arrives; every deferred rule runs and ends.
    scheduler.advance(std::chrono::seconds(30));
    EXPECT_EQ(client.statusState(), QStringLiteral("streaming"));
    // The session still takes work and passes it on.
    const auto gain = client.rpc(QStringLiteral("/"), QStringLiteral("gain"));
    ASSERT_TRUE(gain);
    client.callRpc(*gain, QStringLiteral("3"), true);
    client.addPlotPane();
    client.setPlotPaused(true);
    client.setPlotPaused(false);
    EXPECT_FALSE(runtime->rpcCalls.empty());
    EXPECT_GE(runtime->paneLists.size(), 2u);

    // The core reports the loss: the status says so in the words the core used.
    json(R"({"type":"error","message":"Device stopped sending: sim://a"})");
    EXPECT_EQ(client.statusState(), QStringLiteral("error"));
    EXPECT_EQ(client.status(), QStringLiteral("Device stopped sending: sim://a"));
    json(R"({"type":"status","state":"disconnected","message":"Disconnected"})");
    EXPECT_EQ(client.statusState(), QStringLiteral("disconnected"));

    // And a new connection can be made at once.
    client.disconnectDevice();
    client.connectTo(AvailableDevice{QStringLiteral("sim://b"), {}, {}, {}, {}});
    ASSERT_EQ(runtime->connects.size(), 2u);
    EXPECT_EQ(runtime->connects.back().url, QStringLiteral("sim://b"));
}

// The simulated core's silent sensor (reachable by URL only) streams for a second, then sends
// nothing: the core reports the loss by the device's URL as an error, the last word of the
// connection, and closes the log it was writing; the session keeps working.
TEST_F(LiveSessionTest, SilentDeviceIsReportedAndTheSessionKeepsResponding) {
    BridgeClient& client = session();
    client.listDevices(false);
    ASSERT_TRUE(waitFor([&] { return hasDemoDevice(client); })) << describe(client).toStdString();
    for (const auto& device : client.availableDevices())
        EXPECT_NE(device.url, QStringLiteral("sim://silent")) << "the picker does not offer it";

    QStringList states;
    const QObject receiver; // ends the recording with the test, before the session goes
    QObject::connect(&client, &BridgeClient::statusStateChanged, &receiver,
                     [&] { states << client.statusState(); });
    const QString log = dir.filePath(QStringLiteral("silent.vyr"));
    client.connectTo(AvailableDevice{QStringLiteral("sim://silent"),
                                     QStringLiteral("Silent"),
                                     QStringLiteral("sim"),
                                     {},
                                     {}},
                     log);
    ASSERT_TRUE(waitFor([&] { return client.statusState() == u"logging"; }))
        << describe(client).toStdString();
    EXPECT_FALSE(client.devices().empty());
    client.setPlotWidthPixels(800);
    ASSERT_TRUE(waitFor([&] { return !client.plotFrames().paneFrames().empty(); }));

    // The loss: an error naming the device, which stays the status (shown in red), and the
    // attempt fails.
    const QString loss = QStringLiteral("Device stopped sending: sim://silent");
    ASSERT_TRUE(waitFor([&] { return client.statusState() == u"error"; }))
        << describe(client).toStdString();
    EXPECT_EQ(client.status(), loss);
    EXPECT_TRUE(client.errors().contains(loss)) << describe(client).toStdString();
    EXPECT_EQ(client.connectionProgress().phase, ConnectionProgress::Phase::failed);
    // Nothing the core sends after the loss replaces it.
    QTest::qWait(1500);
    EXPECT_EQ(client.status(), loss);
    EXPECT_EQ(states.last(), QStringLiteral("error")) << states.join(u' ').toStdString();

    // The log holds the second that arrived and closes cleanly.
    VYRLogPreviewParser parser(log.toStdString());
    parser.parse();
    EXPECT_FALSE(parser.parseMessage) << *parser.parseMessage;
    EXPECT_GT(parser.sampleCount, 0);

    // The session still takes work: a pane, and a new connection that streams.
    const auto panes = client.plotPanes().size();
    EXPECT_TRUE(client.addPlotPane());
    EXPECT_EQ(client.plotPanes().size(), panes + 1);
    ASSERT_TRUE(connectDemo());
    QTest::qWait(2500); // past the silence limit: the demo hub keeps streaming
    EXPECT_TRUE(isStreaming(client)) << describe(client).toStdString();
    EXPECT_EQ(client.errors().count(loss), 1);
}

// Once the silent sensor stops, its read-outs settle on the values it last sent: the sample
// counter, which sent 0 to 49 in its one second at 50 Hz, reads 49, and the push button reads
// 0 or 1, as a bool column does.
TEST_F(LiveSessionTest, SilentSensorsReadoutsSettleOnTheLastValuesSent) {
    BridgeClient& client = session();
    client.connectTo(AvailableDevice{
        QStringLiteral("sim://silent"), QStringLiteral("Silent"), QStringLiteral("sim"), {}, {}});
    ASSERT_TRUE(waitFor([&] { return client.statusState() == u"error"; }))
        << describe(client).toStdString();
    const auto readout = [&](const QString& name) -> std::optional<double> {
        for (const DeviceInfo& device : client.devices())
            for (const StreamInfo& stream : device.streams)
                for (const ColumnInfo& column : stream.columns)
                    if (column.name == name)
                        return column.displayValue;
        return std::nullopt;
    };
    EXPECT_TRUE(waitFor([&] { return readout(QStringLiteral("ticks")) == 49.0; }))
        << readout(QStringLiteral("ticks")).value_or(-1);
    const std::optional<double> button = readout(QStringLiteral("button"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(*button == 0 || *button == 1) << *button;
}

// ---- An export into a folder that cannot be written -----------------------------------------

TEST_F(LiveSessionTest, ExportToReadOnlyFolderFailsClearlyAndKeepsTheSource) {
    const QString log = writeDemoLog();
    const QByteArray before = fileHash(log);
    ASSERT_FALSE(before.isEmpty());

    // A folder without write permission; where permissions do not bind (root), a folder of
    // the proc file system, where nothing can be created.
    QString target = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(target));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner);
    if (::access(QFile::encodeName(target).constData(), W_OK) == 0)
        target = QStringLiteral("/proc/self");

    BridgeClient& client = session();
    client.openLogFile(log);
    ASSERT_TRUE(waitFor([&] { return client.statusState() == u"inspection"; }))
        << describe(client).toStdString();
    for (const auto& [name, format] :
         {std::pair{"out.csv", ExportFormat::csv}, std::pair{"out.h5", ExportFormat::hdf5}}) {
        const QString output = target + u'/' + QString::fromUtf8(name);
        const qsizetype errors = client.errors().size();
        client.exportLog(log, output, format);
        ASSERT_TRUE(waitFor([&] { return client.statusState() != u"exporting"; }));
        EXPECT_EQ(client.statusState(), QStringLiteral("error")) << name;
        EXPECT_FALSE(client.status().isEmpty());
        EXPECT_FALSE(client.status().startsWith(QStringLiteral("Exported")));
        EXPECT_GT(client.errors().size(), errors);
        EXPECT_FALSE(QFileInfo::exists(output)) << name;
    }
    EXPECT_EQ(fileHash(log), before);
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
