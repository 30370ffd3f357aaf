#include "SessionTestSupport.h"

namespace {

using SessionState = SessionTest;

} // namespace

// The list keeps the newest 500 lines; a line of more than 2048 bytes (outside input echoed)
// keeps its first 2048 bytes, never half a character, and says how long it was.
TEST_F(SessionState, ErrorsKeepTheNewestLinesAndCutLongOnes) {
    BridgeClient& s = session();
    for (std::uint32_t kind = 7; kind < 7 + 520; ++kind)
        s.handleRustEvent(kind, {});
    ASSERT_EQ(s.errors().size(), 500);
    EXPECT_EQ(s.errors().front(), QStringLiteral("Unknown Rust event kind 27"));
    EXPECT_EQ(s.errors().back(), QStringLiteral("Unknown Rust event kind 526"));

    s.handleErrorEvent(ErrorEvent{QString(10000, u'x')});
    EXPECT_EQ(s.errors().size(), 500);
    EXPECT_EQ(s.errors().front(), QStringLiteral("Unknown Rust event kind 28"));
    EXPECT_EQ(s.errors().back(), QString(2048, u'x') + QStringLiteral("… (10000 bytes)"));
    EXPECT_EQ(s.status().size(), 10000) << "the status keeps the message";

    // Byte 2048 is the first of a two-byte letter: the cut line ends before that letter.
    s.handleErrorEvent(ErrorEvent{QStringLiteral("x") + QString(2000, u'é')});
    EXPECT_EQ(s.errors().back(),
              QStringLiteral("x") + QString(1023, u'é') + QStringLiteral("… (4001 bytes)"));

    // A line of exactly 2048 bytes stays whole.
    s.handleErrorEvent(ErrorEvent{QString(2048, u'y')});
    EXPECT_EQ(s.errors().back(), QString(2048, u'y'));
}

TEST_F(SessionState, StatusWordsWithEffects) {
    BridgeClient& s = session();
    s.handleRustEvent(0, QByteArray(R"({"type":"status","state":"loading","message":"Loading"})"));
    EXPECT_TRUE(s.isInspectionMode());
    EXPECT_TRUE(s.isPlotPaused());
    EXPECT_EQ(s.statusState(), QStringLiteral("loading"));
    s.handleRustEvent(0, QByteArray(R"({"type":"status","state":"logging","message":"a"})"));
    s.handleRustEvent(0, QByteArray(R"({"type":"status","state":"logging","message":"b"})"));
    EXPECT_EQ(s.logRevision(), 2u);
    s.handleRustEvent(0, QByteArray(R"({"type":"status","state":"streaming"})"));
    EXPECT_EQ(s.statusState(), QStringLiteral("logging")) << "a line without message fails";
    EXPECT_EQ(s.errors().size(), 1);
}

TEST_F(SessionState, InvalidationAndActiveColumns) {
    BridgeClient& s = session();
    s.handleDeviceEvent(DeviceEventEvent{QStringLiteral("/"), QStringLiteral("rpcInvalidated(x)")});
    EXPECT_FALSE(s.rpcCacheNeedsReload());
    s.handleDeviceEvent(DeviceEventEvent{QStringLiteral("/"), QStringLiteral("RpcInvalidated(7)")});
    EXPECT_TRUE(s.rpcCacheNeedsReload());
    s.handleMetadataDevices(MetadataEvent{});
    EXPECT_FALSE(s.rpcCacheNeedsReload());
    s.handleRpcInvalidated(RpcInvalidatedEvent{QStringLiteral("/"), {}, {}});
    EXPECT_TRUE(s.rpcCacheNeedsReload());

    s.handleActiveColumns({key("/", 1, 2), key("/", 1, 2)});
    EXPECT_EQ(s.activeColumns(), (std::set<ColumnKey>{key("/", 1, 2)}));
}
