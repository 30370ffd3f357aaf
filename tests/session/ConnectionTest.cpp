/*
 * Tests how the session tracks one connection attempt: what connectTo sends to the runtime, the
 * phase each status word from the core leads to, cancelling, errors, the metadata and reply
 * counters, and what a disconnect resets. Tests feed events straight into the client's handle*
 * methods, as the core would send them, and read connectionProgress() back. The fixture's status()
 * helper wraps handleStatusEvent so that sending a status word takes one line. Most tests call
 * connectTo first, because with no attempt under way the progress stays at rest and ignores these
 * events.
 */
#include "SessionTestSupport.h"

namespace {

using Phase = ConnectionProgress::Phase;

class Connection : public SessionTest {
protected:
    // The device each test connects to; its url is what the runtime's connect record and the
    // progress message are checked against.
    AvailableDevice target{QStringLiteral("sim://hub"),
                           QStringLiteral("Hub"),
                           QStringLiteral("sim"),
                           QStringLiteral("d"),
                           {}};

    // Sends a status event. The message defaults to "m" for tests that only watch the phase, while
    // PhaseTable passes the word itself to check that the progress message follows each event.
    void status(const char* state, const char* message = "m") {
        client->handleStatusEvent(
            StatusEvent{QString::fromUtf8(state), QString::fromUtf8(message)});
    }
    Phase phase() const { return client->connectionProgress().phase; }
};

} // namespace

TEST_F(Connection, ConnectSendsTheUrlAndOneEmptyPane) {
    BridgeClient& s = session();
    // With a log path, one connect reaches the runtime carrying the url, route "/" and the path,
    // together with one pane list holding a single pane whose id is 0.
    s.connectTo(target, QStringLiteral("/tmp/x.vyr"));
    ASSERT_NE(runtime, nullptr);
    ASSERT_EQ(runtime->connects.size(), 1u);
    EXPECT_EQ(runtime->connects[0].url, QStringLiteral("sim://hub"));
    EXPECT_EQ(runtime->connects[0].route, QStringLiteral("/"));
    EXPECT_EQ(runtime->connects[0].logPath, QStringLiteral("/tmp/x.vyr"));
    ASSERT_EQ(runtime->paneLists.size(), 1u);
    ASSERT_EQ(runtime->paneLists[0].size(), 1u);
    EXPECT_EQ(runtime->paneLists[0][0].id, 0);
    // attemptID counts connectTo calls: 1 after this one, 2 after the next.
    EXPECT_EQ(s.connectionProgress().attemptID, 1u);
    EXPECT_EQ(s.connectionProgress().message, QStringLiteral("Connecting to sim://hub"));
    // No log path here, so the second connect record has no logPath at all.
    s.connectTo(target);
    EXPECT_EQ(s.connectionProgress().attemptID, 2u);
    EXPECT_FALSE(runtime->connects[1].logPath.has_value());
}

TEST_F(Connection, ConnectWithoutCoreFails) {
    // failLoad makes loading the core fail, so connectTo fails the attempt at once and the
    // progress message repeats the status text.
    failLoad = true;
    BridgeClient& s = session();
    s.connectTo(target);
    EXPECT_EQ(phase(), Phase::failed);
    EXPECT_EQ(s.connectionProgress().message, s.status());
    EXPECT_TRUE(s.status().startsWith(QStringLiteral("Could not find")));
    EXPECT_EQ(s.statusState(), QStringLiteral("error"));
}

TEST_F(Connection, PhaseTable) {
    session().connectTo(target);
    struct Step {
        const char* state;
        Phase expected;
        bool link;
    };
    // Rows run in order, each starting from the phase the row before left, and didEstablishLink
    // stays true from "connected" on. "logging" right after "metadata" keeps metadata, and
    // "disconnected" after "streaming" keeps streaming because the attempt is no longer under way.
    const std::vector<Step> steps = {
        {"connected", Phase::connected, true},    {"discovering", Phase::discovering, true},
        {"connecting", Phase::connecting, true},  {"metadata", Phase::metadata, true},
        {"logging", Phase::metadata, true},       {"streaming", Phase::streaming, true},
        {"disconnected", Phase::streaming, true}, {"Streaming", Phase::streaming, true},
    };
    for (const Step& step : steps) {
        status(step.state, step.state);
        EXPECT_EQ(phase(), step.expected) << step.state;
        EXPECT_EQ(client->connectionProgress().didEstablishLink, step.link) << step.state;
        EXPECT_EQ(client->connectionProgress().message, QString::fromUtf8(step.state));
    }
    // "disconnected" cancels only an attempt under way.
    status("metadata");
    // Back at metadata the attempt is under way again, so the same word now cancels it.
    status("disconnected");
    EXPECT_EQ(phase(), Phase::cancelled);
    // A status word moves the phase out of cancelled again.
    status("streaming");
    EXPECT_EQ(phase(), Phase::streaming);
}

// started() with no connectTo means no attempt: a status word and an error change status,
// statusState and errors, while the progress still equals ConnectionProgress::resting().
TEST_F(Connection, EventsAtRestLeaveTheProgressAlone) {
    BridgeClient& s = started();
    status("streaming", "Streaming");
    EXPECT_EQ(s.connectionProgress(), ConnectionProgress::resting());
    EXPECT_EQ(s.status(), QStringLiteral("Streaming"));
    EXPECT_EQ(s.statusState(), QStringLiteral("streaming"));
    s.handleErrorEvent(ErrorEvent{QStringLiteral("bad")});
    EXPECT_EQ(s.connectionProgress(), ConnectionProgress::resting());
    EXPECT_EQ(s.errors(), QStringList{QStringLiteral("bad")});
    EXPECT_EQ(s.statusState(), QStringLiteral("error"));
}

TEST_F(Connection, CancelOnlyWhileUnderWay) {
    BridgeClient& s = session();
    s.connectTo(target);
    status("streaming");
    // Once streaming, cancelling sends no disconnect and keeps both the phase and statusState.
    s.cancelConnection();
    EXPECT_EQ(runtime->disconnects, 0);
    EXPECT_EQ(phase(), Phase::streaming);
    EXPECT_EQ(s.statusState(), QStringLiteral("streaming"));

    s.connectTo(target);
    status("discovering");
    // During discovering, cancelling sends one disconnect, sets phase cancelled with "Connection
    // canceled" as both message and status, and sets statusState to "disconnected".
    // clearConnectionProgress then brings back the resting progress.
    s.cancelConnection();
    EXPECT_EQ(runtime->disconnects, 1);
    EXPECT_EQ(phase(), Phase::cancelled);
    EXPECT_EQ(s.connectionProgress().message, QStringLiteral("Connection canceled"));
    EXPECT_EQ(s.status(), QStringLiteral("Connection canceled"));
    EXPECT_EQ(s.statusState(), QStringLiteral("disconnected"));
    s.clearConnectionProgress();
    EXPECT_EQ(s.connectionProgress(), ConnectionProgress::resting());
}

TEST_F(Connection, ErrorFailsAnyPhaseButRest) {
    session().connectTo(target);
    status("streaming");
    // An error fails the attempt even after streaming, and its text becomes the progress message;
    // clearing afterwards reads as idle.
    client->handleErrorEvent(ErrorEvent{QStringLiteral("link lost")});
    EXPECT_EQ(phase(), Phase::failed);
    EXPECT_EQ(client->connectionProgress().message, QStringLiteral("link lost"));
    client->clearConnectionProgress();
    EXPECT_EQ(phase(), Phase::idle);
}

TEST_F(Connection, MetadataCounts) {
    session().connectTo(target);
    status("streaming");
    std::vector<ColumnInfo> four = {column("/", 1, 0, "a"), column("/", 1, 1, "b"),
                                    column("/", 1, 2, "c"), column("/", 1, 3, "d")};
    std::vector<ColumnInfo> three = {column("/", 2, 0, "e"), column("/", 2, 1, "f"),
                                     column("/", 2, 2, "g")};
    std::vector<ColumnInfo> more = {column("/", 3, 0, "h"), column("/", 3, 1, "i"),
                                    column("/", 3, 2, "j")};
    std::vector<RpcInfo> rpcs = {
        setting("/", "a", "f32", true, true),          setting("/", "b", "u8", true, false),
        setting("/", "s.capture", "f32", true, false), setting("/", "go", "unit", true, true),
        setting("/", "w1", "f32", false, true),        setting("/", "w2", "f32", false, true),
        setting("/", "w3", "bool", false, true),
    };
    // Hub has 3 streams of 4, 3 and 3 columns and all 7 settings, while Empty adds a device but
    // nothing else. So deviceCount is 2, streamCount 3, streamColumnCount 4 + 3 + 3 = 10 and
    // rpcCount 7, of which 2 count as readable.
    const MetadataEvent event{
        {device("/", "Hub", {stream(1, "s1", four), stream(2, "s2", three), stream(3, "s3", more)},
                rpcs),
         device("/0", "Empty", {})}};
    client->handleMetadataDevices(event);
    const ConnectionProgress& p = client->connectionProgress();
    EXPECT_EQ(p.phase, Phase::metadata) << "metadata after streaming moves back";
    EXPECT_TRUE(p.didLoadMetadata);
    EXPECT_EQ(p.deviceCount, 2);
    EXPECT_EQ(p.streamCount, 3);
    EXPECT_EQ(p.streamColumnCount, 10);
    EXPECT_EQ(p.rpcCount, 7);
    EXPECT_EQ(p.readableRPCCount, 2);
    EXPECT_EQ(p.message, QStringLiteral("Loaded 2 device(s), 3 stream(s), 7 setting(s)"));
    // devices() holds the event's devices as they came, the empty one included.
    EXPECT_EQ(client->devices(), event.devices);
}

TEST_F(Connection, StreamValueAndReplyCounters) {
    session().connectTo(target);
    const ColumnKey k = key("/", 1, 0);
    // Sends one batch of n values for the single column k.
    auto values = [&](int n) {
        StreamValuesEvent event;
        for (int i = 0; i < n; ++i)
            event.values.push_back(StreamValueEvent{k, double(i)});
        client->handleStreamValuesEvent(event, {});
    };
    values(5);
    values(0);
    values(3);
    // 5 + 0 + 3 = 8 values arrive before "streaming"; the batch of 2 after it is not counted.
    status("streaming");
    values(2);
    EXPECT_EQ(client->connectionProgress().streamValueCount, 8) << "counting stops once streaming";
    EXPECT_TRUE(client->connectionProgress().didReceiveStreamValues);

    // Replies to the reads started while the attempt was under way count, failures too.
    client->connectTo(target);
    status("metadata");
    // A new attempt whose metadata holds two readable settings makes the client send one rpc call
    // for each.
    client->handleMetadataDevices(MetadataEvent{
        {device("/", "Board", {},
                {setting("/", "a", "f32", true, false), setting("/", "b", "f32", true, false)})}});
    ASSERT_EQ(runtime->rpcCalls.size(), 2u);
    // A failure and a success make two replies with one failure. The repeated reply to the second
    // request adds nothing, so each request counts once.
    client->handleRpcResult(RpcResultEvent{runtime->rpcCalls[0].requestId, false, {}, {}, {}, {}});
    client->handleRpcResult(RpcResultEvent{runtime->rpcCalls[1].requestId, true, {}, {}, {}, {}});
    client->handleRpcResult(RpcResultEvent{runtime->rpcCalls[1].requestId, true, {}, {}, {}, {}});
    EXPECT_EQ(client->connectionProgress().rpcReplyCount, 2);
    EXPECT_EQ(client->connectionProgress().rpcFailureCount, 1);
    EXPECT_TRUE(client->connectionProgress().didReceiveRPCReply);

    // In the streaming phase the bulk read records nothing.
    status("streaming");
    // The third rpcCalls entry is the bulk read's request.
    client->loadReadableRPCs();
    client->handleRpcResult(RpcResultEvent{runtime->rpcCalls[2].requestId, true, {}, {}, {}, {}});
    EXPECT_EQ(client->connectionProgress().rpcReplyCount, 2);
}

TEST_F(Connection, DisconnectResetsButKeepsDevicesAndStatus) {
    BridgeClient& s = session();
    s.connectTo(target);
    status("streaming", "Streaming");
    s.handleMetadataDevices(
        MetadataEvent{{device("/", "Board", {stream(1, "s", {column("/", 1, 0, "x")})})}});
    ASSERT_FALSE(s.activeColumns().empty());
    s.setPlotPaused(true);
    // Disconnecting sends one disconnect and resets the progress, the pane's columns, the active
    // columns and the paused flag. It keeps the last status text and the device list.
    s.disconnectDevice();
    EXPECT_EQ(runtime->disconnects, 1);
    EXPECT_EQ(s.connectionProgress(), ConnectionProgress::resting());
    EXPECT_EQ(s.status(), QStringLiteral("Streaming"));
    EXPECT_EQ(s.devices().size(), 1u);
    ASSERT_EQ(s.plotPanes().size(), 1u);
    EXPECT_TRUE(s.plotPanes()[0].columns.empty());
    EXPECT_TRUE(s.activeColumns().empty());
    EXPECT_FALSE(s.isPlotPaused());
}
