// Everything the simulated core sends decodes cleanly with the application's own decoders,
// in each event encoding: a whole session (discovery, connection with logging, settings,
// frames, view data, playback, export) replayed through dispatchRuntimeEvent.
#include "SimCoreHarness.h"

#include "core/RuntimeEvents.h"
#include "session/PlotFrameDecoder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Records what dispatchRuntimeEvent delivers. States and error messages are kept in arrival order,
// and a per-type tally uses the names the test checks. The last device list and metadata devices
// are stored, along with running totals of stream values and decoded plot points. Anything that
// fails to decode goes to failures.
class RecordingHandler : public RuntimeEventHandler {
public:
    void handleStatusEvent(const StatusEvent& e) override { states.push_back(e.state); }
    void handleErrorEvent(const ErrorEvent& e) override { errors.push_back(e.message); }
    void handleDeviceList(const DeviceListEvent& e) override {
        ++count["deviceList"];
        listed = e.devices;
    }
    void handleMetadataDevices(const MetadataEvent& e) override {
        ++count["metadata"];
        devices = e.devices;
    }
    void handlePlaybackEvent(const PlaybackEvent&) override { ++count["playback"]; }
    void handleLogProgressEvent(const LogProgressEvent&) override { ++count["logProgress"]; }
    void handleStreamValuesEvent(const StreamValuesEvent& e, const RuntimeEventReceipt&) override {
        ++count["streamValues"];
        values += e.values.size();
    }
    // Counts only successful view data, and below only successful csv exports, so a failed result
    // leaves the count at zero.
    void handleViewDataEvent(const ViewDataEvent& e) override { count["viewData"] += e.ok; }
    void handleExportResult(const ExportResultEvent& e) override {
        count["exportResult"] += e.ok && e.format == ExportFormat::csv;
    }
    void handleLogMessage(const VyrLogMessageEvent&) override { ++count["logMessage"]; }
    void handleRpcResult(const RpcResultEvent& e) override {
        ++count["rpcResult"];
        // rpcValue counts only results that carry a value, apart from the tally of all results.
        if (e.value)
            ++count["rpcValue"];
    }
    void handleRpcInvalidated(const RpcInvalidatedEvent&) override { ++count["rpcInvalidated"]; }
    void handleDeviceEvent(const DeviceEventEvent&) override { ++count["deviceEvent"]; }
    void handleActiveColumns(const std::set<ColumnKey>&) override { ++count["activeColumns"]; }
    // Decodes each binary frame with the application's plot frame decoder. An error is added to
    // failures with a "frame: " prefix; otherwise the frame's points are added to the total.
    void handleBinaryPlotFrame(const QByteArray& frame) override {
        auto result =
            decodeBinaryPlotFrame(reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                  static_cast<std::size_t>(frame.size()));
        if (result.error)
            failures.push_back("frame: " + result.error->text());
        else
            points += result.frame->pointCount();
        ++count["frame"];
    }
    void handleDecodeFailure(const QString& line) override { failures.push_back(line); }

    std::vector<QString> states, errors, failures;
    std::map<std::string, int> count;
    std::vector<AvailableDevice> listed;
    std::vector<DeviceInfo> devices;
    size_t values = 0, points = 0;
};

// Kind 0 is JSON and matches on type "status" and its state field. Otherwise only typed code 1
// qualifies, and its leading u16 is read and discarded before the state string.
bool isStatusInEitherEncoding(const ReceivedEvent& e, const char* state) {
    if (e.kind == 0)
        return e.json().value("type") == "status" && e.json().value("state") == state;
    if (e.typedCode() != 1)
        return false;
    TypedReader r(e.bytes);
    r.u16();
    return r.string() == state;
}

// Matches a typed event code or a JSON type name, so the same wait works in every encoding.
bool isCode(const ReceivedEvent& e, uint16_t code, const char* jsonType) {
    return e.typedCode() == code || (e.kind == 0 && e.json().value("type") == jsonType);
}

// Drives one session in order: list devices, connect with a log file, set panes, wait for logging,
// call RPCs, copy view data, disconnect, reopen the log, wait for inspection, set playback, then
// export and wait for its result.
void runSession(SimCore& core, const QTemporaryDir& dir) {
    const std::string log = dir.filePath("session.vyr").toStdString();
    core.listDevices(core.runtime(), 1);
    core.connect(core.runtime(), "sim://demo", "/", log.c_str());
    core.setPanes({0, 1}, {0, 1}, {2, 2}, {400, 400}, {1, 1}, {3, 2}, {0, 0, 1},
                  {"/1/0", "/1/0", "/"}, {1, 2, 1}, {0, 3, 1});
    ASSERT_TRUE(core.waitFor(
        [](const ReceivedEvent& e) { return isStatusInEitherEncoding(e, "logging"); }));
    CorvaneRpcArgument arg{};
    arg.kind = CORVANE_RPC_ARG_U64;
    arg.u64Value = 77;
    // Each RPC call carries its own id, "A" to "E"; only the first passes an argument, the u64
    // value 77.
    core.callRpcValue(core.runtime(), "A", "/", "led.brightness", &arg);
    core.callRpcValue(core.runtime(), "B", "/1/0", "waveform.capture", nullptr);
    core.callRpcValue(core.runtime(), "C", "/", "settings.reload", nullptr);
    core.callRpcValue(core.runtime(), "D", "/", "reboot", nullptr);
    core.callRpcValue(core.runtime(), "E", "/", "nope", nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(1800)); // log messages start after 1 s
    core.copyViewData(core.runtime(), "V1", 0, 0, 0);
    core.disconnect(core.runtime());
    // The log written while connected is opened again, which sends a second metadata event.
    core.openLog(core.runtime(), log.c_str());
    ASSERT_TRUE(core.waitFor(
        [](const ReceivedEvent& e) { return isStatusInEitherEncoding(e, "inspection"); }));
    core.setPlayback(core.runtime(), 1.5);
    core.exportLog(core.runtime(), "X", log.c_str(), dir.filePath("s.csv").toUtf8().constData(), 0);
    // Code 10 is the typed counterpart of the JSON "exportResult" event.
    ASSERT_TRUE(core.waitFor([](const ReceivedEvent& e) { return isCode(e, 10, "exportResult"); }));
}

} // namespace

class SimCoreDecode : public ::testing::TestWithParam<const char*> {};

TEST_P(SimCoreDecode, AWholeSessionDecodesWithoutAFailure) {
    QTemporaryDir dir;
    // The parameter picks the event encoding the core sends.
    SimCore core(GetParam());
    runSession(core, dir);
    // Destroys the core before its recorded events are replayed, so the snapshot covers the
    // finished session.
    core.destroy();

    RecordingHandler handler;
    // Replays every recorded event with its kind and bytes through the application's own
    // dispatcher.
    for (const auto& e : core.snapshot())
        dispatchRuntimeEvent(e.kind,
                             QByteArray(reinterpret_cast<const char*>(e.bytes.data()),
                                        static_cast<qsizetype>(e.bytes.size())),
                             handler);
    EXPECT_TRUE(handler.failures.empty()) << handler.failures.front().toStdString();
    EXPECT_TRUE(handler.errors.empty());
    // The first six states must follow the connection sequence in this order.
    const std::vector<QString> start(handler.states.begin(), handler.states.begin() + 6);
    EXPECT_EQ(start, (std::vector<QString>{"connecting", "connected", "discovering", "metadata",
                                           "streaming", "logging"}));
    for (const char* type : {"deviceList", "metadata", "streamValues", "rpcResult", "rpcValue",
                             "rpcInvalidated", "deviceEvent", "logMessage", "logProgress",
                             "playback", "viewData", "exportResult", "frame"})
        EXPECT_GT(handler.count[type], 0) << type;
    EXPECT_EQ(handler.count["metadata"], 2); // live, then the opened log
    ASSERT_EQ(handler.devices.size(), 2u);
    EXPECT_EQ(handler.devices[1].id(),
              QString::fromStdString("file://" + dir.filePath("session.vyr").toStdString()) +
                  "#/1/0");
    EXPECT_GT(handler.points, 0u);
}

// Runs the whole session once per encoding: json, typed and alternate.
INSTANTIATE_TEST_SUITE_P(Encodings, SimCoreDecode, ::testing::Values("json", "typed", "alternate"));
