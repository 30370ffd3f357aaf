/*
 * Tests the session's log handling: logging switched on and off, the fields a log progress event
 * fills in, and opening a saved log. It also covers the playback slider's range and clamping, the
 * status texts of exports and view-data copies, the trimming and limit of log messages, and when a
 * core error ends logging. Events are built by hand and passed to the handle* methods. The
 * runtime's recorded calls (loggingCalls, openedLogs, playbackPositions, exports, viewDataCalls)
 * show what the session sent. Paths come from the fixture's file() helper, which can also create a
 * file of a given size, since the session takes an existing log's size as its starting byte count.
 */
#include "SessionTestSupport.h"

#include <QFile>

#include <limits>

namespace {

class Logging : public SessionTest {
protected:
    // Returns the path of name in the test directory. When bytes is not negative the file is first
    // written with that many bytes; otherwise nothing is created, so calling it again for the same
    // name only gives the path back.
    QString file(const char* name, qsizetype bytes = -1) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        if (bytes >= 0) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(bytes, 'x'));
        }
        return path;
    }
};

} // namespace

TEST_F(Logging, SwitchingOnAndOff) {
    BridgeClient& s = session();
    // An existing file of 1234 bytes sets logBytes to 1234 as logging starts.
    s.setLogging(true, file("old.vyr", 1234));
    EXPECT_EQ(s.logBytes(), 1234u);
    ASSERT_EQ(runtime->loggingCalls.size(), 1u);
    EXPECT_TRUE(runtime->loggingCalls[0].first);
    s.handleLogProgressEvent(LogProgressEvent{7, 99, {}, 1.0, 2.0, 3.0, 4});
    // Asking for logging with no path sends a call with false and no path. It also clears the
    // byte, packet and start counts that the progress event above set.
    s.setLogging(true, std::nullopt);
    EXPECT_FALSE(runtime->loggingCalls.back().first);
    EXPECT_FALSE(runtime->loggingCalls.back().second);
    EXPECT_EQ(s.logBytes(), 0u);
    EXPECT_EQ(s.logPackets(), 0u);
    EXPECT_FALSE(s.logStartSeconds());
    // A path with no file yet starts at 0 bytes.
    s.setLogging(true, file("new.vyr"));
    EXPECT_EQ(s.logBytes(), 0u);
}

TEST_F(Logging, ProgressFields) {
    BridgeClient& s = session();
    // With the third field empty, logBytes takes the second, 100; a time reference of 0 sets none.
    s.handleLogProgressEvent(LogProgressEvent{5, 100, std::nullopt, 1.5, 2.5, 0.0, std::nullopt});
    EXPECT_EQ(s.logBytes(), 100u);
    EXPECT_EQ(s.logPackets(), 5u);
    EXPECT_EQ(s.logSerializeErrors(), 0u);
    EXPECT_EQ(s.logStartSeconds(), 1.5);
    EXPECT_EQ(s.logElapsedSeconds(), 2.5);
    EXPECT_FALSE(s.logTimeReferenceStartSeconds());
    EXPECT_EQ(s.logRevision(), 1u);
    // A negative, infinite or NaN time reference is not taken either. Meanwhile a third field of
    // 300 replaces the byte count and an empty start clears logStartSeconds; logRevision counts
    // events, 1 + 3 = 4.
    for (double bad : {-1.0, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        s.handleLogProgressEvent(LogProgressEvent{5, 100, 300, {}, {}, bad, 2});
        EXPECT_FALSE(s.logTimeReferenceStartSeconds()) << bad;
    }
    EXPECT_EQ(s.logBytes(), 300u);
    EXPECT_EQ(s.logSerializeErrors(), 2u);
    EXPECT_FALSE(s.logStartSeconds());
    EXPECT_EQ(s.logRevision(), 4u);
    // A finite positive reference, 12, is kept.
    s.handleLogProgressEvent(LogProgressEvent{5, 100, 300, {}, {}, 12.0, 2});
    EXPECT_EQ(s.logTimeReferenceStartSeconds(), 12.0);
}

TEST_F(Logging, OpeningALogResetsBeforeTheCoreAnswers) {
    BridgeClient& s = session();
    s.handleMetadataDevices(MetadataEvent{{device("/", "Board", {})}});
    s.appendLogMessage(QStringLiteral("/"), 1, QStringLiteral("hello"));
    // Opening clears devices and messages, enters inspection with plots paused, takes the file's
    // 10 bytes as logBytes, and sends one open request and one pane list. All of this happens
    // before any answer from the core.
    s.openLogFile(file("saved.vyr", 10));
    EXPECT_TRUE(s.devices().empty());
    EXPECT_TRUE(s.logMessages().empty());
    EXPECT_TRUE(s.isInspectionMode());
    EXPECT_TRUE(s.isPlotPaused());
    EXPECT_EQ(s.logBytes(), 10u);
    EXPECT_EQ(s.status(), QStringLiteral("Loading saved.vyr"));
    EXPECT_EQ(s.statusState(), QStringLiteral("loading"));
    EXPECT_EQ(runtime->openedLogs, std::vector<QString>{file("saved.vyr")});
    EXPECT_EQ(runtime->paneLists.size(), 1u);
}

TEST_F(Logging, PlaybackEvent) {
    BridgeClient& s = session();
    s.handleLogProgressEvent(LogProgressEvent{0, 0, {}, {}, 77.0, {}, {}});
    // An infinite first field leaves logElapsedSeconds at 77, while a finite 0 below replaces it.
    // The event alone turns on inspection mode, and its third field, 20, becomes the latest
    // viewport end.
    s.handlePlaybackEvent(PlaybackEvent{std::numeric_limits<double>::infinity(), 50, 20, {}, {}});
    EXPECT_FALSE(s.logStartSeconds());
    EXPECT_EQ(s.logElapsedSeconds(), 77.0);
    EXPECT_TRUE(s.isInspectionMode());
    EXPECT_EQ(s.plotFrames().latestViewportEnd(), 20.0);
    s.handlePlaybackEvent(PlaybackEvent{0, 4, 2, 10.0, 5.0});
    EXPECT_EQ(s.logStartSeconds(), 10.0);
    EXPECT_EQ(s.logElapsedSeconds(), 0.0);
    EXPECT_EQ(s.logTimeReferenceStartSeconds(), 5.0);
}

TEST_F(Logging, SliderRangeAndClamp) {
    BridgeClient& s = started();
    s.openLogFile(file("a.vyr"));
    ViewConfig tenSeconds, thirtySeconds;
    thirtySeconds.windowSeconds = 30;
    s.replacePlotPanes({{tenSeconds, {}}, {thirtySeconds, {}}});
    // With the log running 0 to 100 and the widest pane window at 30 seconds, the lower end is 0 +
    // 30 = 30. Positions clamp into [30, 100], and the clamped value is what the runtime gets.
    s.handlePlaybackEvent(PlaybackEvent{0, 100, 50, {}, {}});
    EXPECT_EQ(s.playbackSliderRange(), std::make_pair(30.0, 100.0));
    s.setPlaybackPosition(5);
    EXPECT_EQ(s.playbackPosition(), 30);
    s.setPlaybackPosition(150);
    EXPECT_EQ(s.playbackPosition(), 100);
    EXPECT_EQ(runtime->playbackPositions.back(), 100);

    // A log of 20 seconds is shorter than the 30-second window, so both ends sit at 20; an empty
    // log gives (0, 0).
    s.handlePlaybackEvent(PlaybackEvent{0, 20, 10, {}, {}});
    EXPECT_EQ(s.playbackSliderRange(), std::make_pair(20.0, 20.0));
    s.handlePlaybackEvent(PlaybackEvent{0, 0, 0, {}, {}});
    EXPECT_EQ(s.playbackSliderRange(), std::make_pair(0.0, 0.0));

    // Once disconnected, a new position is not sent to the runtime.
    s.disconnectDevice();
    const auto sent = runtime->playbackPositions.size();
    s.setPlaybackPosition(40);
    EXPECT_EQ(runtime->playbackPositions.size(), sent);
}

TEST_F(Logging, ExportTexts) {
    BridgeClient& s = session();
    // The status names only the log's file name and the format.
    s.exportLog(file("run.vyr"), file("out.h5"), ExportFormat::hdf5);
    EXPECT_EQ(s.status(), QStringLiteral("Exporting run.vyr as HDF5"));
    EXPECT_EQ(s.statusState(), QStringLiteral("exporting"));
    ASSERT_EQ(runtime->exports.size(), 1u);
    EXPECT_EQ(runtime->exports[0].format, ExportFormat::hdf5);

    // No format reads as rows, and the status uses only the file name. Outside inspection the
    // state goes back to "streaming".
    s.handleExportResult(ExportResultEvent{{}, true, QStringLiteral("/tmp/a.csv"), {}, 0, {}, {}});
    EXPECT_EQ(s.status(), QStringLiteral("Exported 0 row(s) to a.csv"));
    EXPECT_EQ(s.statusState(), QStringLiteral("streaming"));
    // Each format says what it counts: CSV rows are instants, HDF5 counts every stream's samples.
    s.handleExportResult(
        ExportResultEvent{{}, true, QStringLiteral("/tmp/b.csv"), ExportFormat::csv, 12, {}, {}});
    EXPECT_EQ(s.status(), QStringLiteral("Exported 12 row(s) to b.csv"));
    s.handleExportResult(
        ExportResultEvent{{}, true, QStringLiteral("/tmp/b.h5"), ExportFormat::hdf5, 20, {}, {}});
    EXPECT_EQ(s.status(), QStringLiteral("Exported 20 sample(s) to b.h5"));
    // With no path the status names "export"; a failed result sets "error" and is also added to
    // errors.
    s.handleExportResult(ExportResultEvent{{}, true, {}, {}, {}, {}, {}});
    EXPECT_EQ(s.status(), QStringLiteral("Exported data to export"));
    s.handleExportResult(ExportResultEvent{{}, false, {}, {}, {}, {}, {}});
    EXPECT_EQ(s.status(), QStringLiteral("Export failed"));
    EXPECT_EQ(s.statusState(), QStringLiteral("error"));
    EXPECT_EQ(s.errors().back(), QStringLiteral("Export failed"));
}

// The core exported what it could read of a damaged log and says what it could not: the
// status names the export, says it holds only part of the log and why (naming the user's
// file, not the temporary copy), in red, and the errors keep it.
TEST_F(Logging, ExportOfAPartlyReadLogSaysSo) {
    BridgeClient& s = session();
    const QString copy = file("Corvane-1234.vyr");
    // The alias maps the temporary copy's path to the user's file name, which replaces the copy's
    // name inside the core's reason in the status.
    s.setLogFileAlias(copy, QStringLiteral("d_mid.vyr"));
    s.openLogFile(copy);
    s.exportLog(copy, file("d_mid.csv"), ExportFormat::csv);
    const QString why = QStringLiteral("The log Corvane-1234.vyr was read only up to 2:54 (20576 "
                                       "of 41310 bytes): Bad packet type 0 at byte 20576");
    s.handleExportResult(
        ExportResultEvent{{}, true, file("d_mid.csv"), ExportFormat::csv, 34796, 1000, why});
    const QString expected =
        QStringLiteral("Exported 34796 row(s) to d_mid.csv, only part of the log. The log "
                       "d_mid.vyr was read only up to 2:54 (20576 of 41310 bytes): Bad packet "
                       "type 0 at byte 20576");
    EXPECT_EQ(s.status(), expected);
    EXPECT_EQ(s.statusState(), QStringLiteral("error"));
    EXPECT_EQ(s.errors().back(), expected);
    // A whole export afterwards reads as whole again.
    s.handleExportResult(
        ExportResultEvent{{}, true, file("d.h5"), ExportFormat::hdf5, 20, 1000, {}});
    EXPECT_EQ(s.status(), QStringLiteral("Exported 20 sample(s) to d.h5"));
    EXPECT_EQ(s.statusState(), QStringLiteral("inspection"));
}

TEST_F(Logging, ViewDataTexts) {
    BridgeClient& s = started();
    s.copyViewData(3);
    ASSERT_EQ(runtime->viewDataCalls.size(), 1u);
    EXPECT_EQ(runtime->viewDataCalls[0].paneId, 3);
    // With text but no count, the text goes to the clipboard and the count reads 0. A success with
    // no text is reported as a failure and copies nothing.
    s.handleViewDataEvent(ViewDataEvent{{}, true, QStringLiteral("t\tv\n"), {}, {}});
    EXPECT_EQ(clipboard, std::vector<QString>{QStringLiteral("t\tv\n")});
    EXPECT_EQ(s.status(), QStringLiteral("Copied 0 data row(s) to clipboard"));
    s.handleViewDataEvent(ViewDataEvent{{}, true, {}, 4, {}});
    EXPECT_EQ(s.status(), QStringLiteral("Failed to copy view data"));
    EXPECT_EQ(s.statusState(), QStringLiteral("error"));
    EXPECT_EQ(clipboard.size(), 1u);
    // After opening a log, a successful copy leaves the state at "inspection".
    s.openLogFile(file("x.vyr"));
    s.handleViewDataEvent(ViewDataEvent{{}, true, QStringLiteral("x"), 12, {}});
    EXPECT_EQ(s.status(), QStringLiteral("Copied 12 data row(s) to clipboard"));
    EXPECT_EQ(s.statusState(), QStringLiteral("inspection"));
}

TEST_F(Logging, MessagesAreTrimmedAndLimited) {
    BridgeClient& s = session();
    // A message that is empty after dropping whitespace, control and zero-width characters is not
    // kept; otherwise the trimmed text is stored with its route.
    s.appendLogMessage(QStringLiteral("/"), 1, QStringLiteral(" \t\x01\u200B\n "));
    EXPECT_TRUE(s.logMessages().empty());
    s.appendLogMessage(QStringLiteral("/0"), 1, QStringLiteral("\x02 hello \r\n"));
    ASSERT_EQ(s.logMessages().size(), 1u);
    EXPECT_EQ(s.logMessages()[0].message, QStringLiteral("hello"));
    EXPECT_EQ(s.latestLogMessage()->route, QStringLiteral("/0"));

    // hello plus these 100 make 101, so the oldest, hello, goes and 100 remain, starting at "0".
    for (int i = 0; i < 100; ++i)
        s.appendLogMessage(QStringLiteral("/"), i, QString::number(i));
    EXPECT_EQ(s.logMessages().size(), 100u);
    EXPECT_EQ(s.logMessages().front().message, QStringLiteral("0"));

    UserDefaults::shared().setValue(QStringLiteral("view.logMessageLineLimit"), 10);
    QSignalSpy spy(&s, &BridgeClient::logMessagesChanged);
    // Trimming to 10 keeps the newest ten, 90 to 99, with one logMessagesChanged. The next append
    // then holds to the limit of 10 from the default.
    s.trimLogMessages(10);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(s.logMessages().size(), 10u);
    EXPECT_EQ(s.logMessages().front().message, QStringLiteral("90"));
    s.appendLogMessage(QStringLiteral("/"), 1, QStringLiteral("next"));
    EXPECT_EQ(s.logMessages().size(), 10u);
    // A limit of 0 still leaves one message.
    s.trimLogMessages(0);
    EXPECT_EQ(s.logMessages().size(), 1u);
    UserDefaults::shared().setValue(QStringLiteral("view.logMessageLineLimit"),
                                    QStringLiteral("5"));
    for (int i = 0; i < 150; ++i)
        s.appendLogMessage(QStringLiteral("/"), i, QStringLiteral("m"));
    EXPECT_EQ(s.logMessages().size(), 100u) << "a limit that is not an integer counts as 100";
}

// The core says "logging" once a log it was asked for has started. A failure while it streams
// before saying so means the log did not start, and the session tells the window that logging
// ended; a failure of the connection before it streams leaves the wish to log for the next
// connect, and a failure of a log that had started ends it through its own "streaming" word.
TEST_F(Logging, ALogTheCoreCouldNotStartEndsLogging) {
    struct Case {
        const char* what;
        bool connectWithLog; // else logging switched on once streaming
        const char* reached; // the last status before the failure
        bool disconnected;   // the user disconnected before the failure arrived
        int endedSignals;
    };
    const Case cases[] = {
        {"a connect with a log file, failing as it streams", true, "streaming", false, 1},
        {"logging switched on while streaming", false, "streaming", false, 1},
        {"a connect with a log file that fails to connect", true, "connecting", false, 0},
        {"a log that started, then failed", true, "logging", false, 0},
        {"a failure the ended connection sent before a Disconnect", true, "streaming", true, 0},
    };
    const AvailableDevice demo{QStringLiteral("sim://demo"), {}, {}, {}, {}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        client.reset();
        BridgeClient& s = started();
        QSignalSpy ended(&s, &BridgeClient::loggingEndedByCore);
        // Sends the status as JSON through handleRustEvent, so the decoding of the event is part
        // of each case.
        const auto status = [&](const char* state) {
            s.handleRustEvent(0, QByteArray(R"({"type":"status","state":")") + state +
                                     R"(","message":")" + state + R"("})");
        };
        // The wish to log comes from the connect's path or, in the second case, from setLogging
        // once streaming.
        s.connectTo(demo, c.connectWithLog ? std::optional(file("run.vyr")) : std::nullopt);
        // Steps up the status words until c.reached, then streams unless the case stops at
        // "connecting".
        for (const char* state : {"connecting", "connected", "discovering", "metadata"}) {
            status(state);
            if (std::string_view(state) == c.reached)
                break;
        }
        if (std::string_view(c.reached) != "connecting")
            status("streaming");
        if (!c.connectWithLog)
            s.setLogging(true, file("run.vyr"));
        if (std::string_view(c.reached) == "logging")
            status("logging");
        if (c.disconnected)
            s.disconnectDevice();
        // Every case ends on the same error, and the status shows its text each time; only whether
        // loggingEndedByCore fires differs.
        s.handleRustEvent(0, R"({"type":"error","message":"Could not write run.vyr"})");
        EXPECT_EQ(ended.count(), c.endedSignals);
        EXPECT_EQ(s.status(), QStringLiteral("Could not write run.vyr"));
    }
}
