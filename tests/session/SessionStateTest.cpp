#include "SessionTestSupport.h"

namespace {

using SessionState = SessionTest;

} // namespace

TEST_F(SessionState, ErrorsKeepTheNewestLinesAndCutLongOnes) {
    BridgeClient& s = session();
    for (int i = 0; i < BridgeClient::maxErrorLines + 20; ++i)
        s.handleRustEvent(7 + std::uint32_t(i), {});
    ASSERT_EQ(s.errors().size(), BridgeClient::maxErrorLines);
    EXPECT_EQ(s.errors().front(), QStringLiteral("Unknown Rust event kind 27"));
    EXPECT_EQ(s.errors().back(), QStringLiteral("Unknown Rust event kind ") +
                                     QString::number(7 + BridgeClient::maxErrorLines + 19));

    s.handleErrorEvent(ErrorEvent{QString(10000, u'x')});
    EXPECT_LT(s.errors().back().toUtf8().size(), BridgeClient::maxErrorLineBytes + 64);
    EXPECT_TRUE(s.errors().back().startsWith(QString(100, u'x')));
    EXPECT_EQ(s.status().size(), 10000) << "the status keeps the message";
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
