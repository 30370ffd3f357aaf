#include "SessionTestSupport.h"

namespace {

class SettingCalls : public SessionTest {
protected:
    RpcInfo gain = setting("/", "gain", "i16", true, true);
    RpcInfo rate = setting("/", "rate", "f32", true, true);
    RpcInfo enabled = setting("/", "enabled", "bool", true, true);
    RpcInfo reset = setting("/", "reset", "unit", false, true);

    void connectDevice() {
        started();
        client->handleMetadataDevices(
            MetadataEvent{{device("/", "Board", {}, {gain, rate, enabled, reset})}});
        runtime->rpcCalls.clear();
    }
    // A connect to sim://test, its devices come with gain at 0 beside `others`.
    void connectWithGainAtZero(std::vector<RpcInfo> others = {}) {
        started();
        client->connectTo(AvailableDevice{QStringLiteral("sim://test"), {}, {}, {}, {}});
        client->handleStatusEvent(StatusEvent{QStringLiteral("metadata"), QString()});
        RpcInfo atZero = gain;
        atZero.value = JSONValue::number(0);
        others.insert(others.begin(), atZero);
        client->handleMetadataDevices(MetadataEvent{{device("/", "Board", {}, others)}});
    }
    void answer(const QString& requestId, const RpcInfo& info, std::optional<JSONValue> value,
                bool ok = true) {
        client->handleRpcResult(RpcResultEvent{requestId, ok, info.route, info.name, value, {}});
    }
    std::optional<JSONValue> cached(const QString& name) const {
        return client->rpc(QStringLiteral("/"), name)->value;
    }
};

} // namespace

TEST_F(SettingCalls, RequestIdsAreUpperCaseUuids) {
    connectDevice();
    const QString id = client->callRpc(gain, QStringLiteral("1"), false);
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    ASSERT_EQ(runtime->rpcCalls.size(), 1u);
    EXPECT_EQ(runtime->rpcCalls[0].requestId, id);
}

TEST_F(SettingCalls, WritesReadsAndActions) {
    connectDevice();
    client->callRpc(gain, QStringLiteral(" 42 "), false);
    client->callRpc(gain, QStringLiteral("4.2"), false);
    client->callRpc(reset, QStringLiteral("1"), true);
    ASSERT_EQ(runtime->rpcCalls.size(), 3u);
    EXPECT_EQ(runtime->rpcCalls[0].argument, RpcArgument(std::int64_t(42)));
    EXPECT_FALSE(runtime->rpcCalls[1].argument.has_value());
    EXPECT_FALSE(runtime->rpcCalls[2].argument.has_value());
    EXPECT_EQ(runtime->rpcCalls[2].name, QStringLiteral("reset"));
}

TEST_F(SettingCalls, OptimisticValuesArriveOnTheNextTurnCoalesced) {
    connectDevice();
    const quint64 token = client->rpcValueChangeToken();
    for (int step = 1; step <= 5; ++step)
        client->enqueueRPCPreviewValue(QStringLiteral("/"), QStringLiteral("rate"),
                                       JSONValue::number(step));
    EXPECT_FALSE(cached(QStringLiteral("rate")).has_value()) << "not before the next turn";
    QSignalSpy devicesChanged(client.get(), &BridgeClient::devicesChanged);
    scheduler.runPending();
    EXPECT_EQ(devicesChanged.count(), 1);
    EXPECT_EQ(cached(QStringLiteral("rate")), JSONValue::number(5));
    EXPECT_EQ(client->rpcValueChangeToken(), token + 1);
    EXPECT_EQ(client->rpcValueRevision(QStringLiteral("/#rate")), 1u);

    // A bool write previews nothing.
    client->callRpc(enabled, QStringLiteral("on"), true);
    scheduler.runPending();
    EXPECT_FALSE(cached(QStringLiteral("enabled")).has_value());
}

TEST_F(SettingCalls, TheOlderOfTwoOverlappingWritesIsDropped) {
    connectDevice();
    const QString first = client->callRpc(gain, QStringLiteral("1"), false);
    const QString second = client->callRpc(gain, QStringLiteral("2"), false);
    answer(first, gain, JSONValue::number(1));
    EXPECT_EQ(client->rpcReplyRevision(QStringLiteral("/#gain")), 0u);
    EXPECT_FALSE(cached(QStringLiteral("gain")).has_value());

    answer(second, gain, JSONValue::number(2));
    EXPECT_EQ(client->rpcReplyRevision(QStringLiteral("/#gain")), 1u);
    EXPECT_EQ(cached(QStringLiteral("gain")), JSONValue::number(2));
    // One readback follows, on the next turns (never read back before).
    scheduler.runPending();
    ASSERT_EQ(runtime->rpcCalls.size(), 3u);
    EXPECT_EQ(runtime->rpcCalls[2].name, QStringLiteral("gain"));
    EXPECT_FALSE(runtime->rpcCalls[2].argument.has_value());
}

TEST_F(SettingCalls, NullAnswerToTheNewestWriteKeepsTheCachedValue) {
    connectDevice();
    answer(client->callRpc(gain, std::nullopt, true), gain, JSONValue::number(7));
    const QString write = client->callRpc(gain, QStringLiteral("9"), false);
    answer(write, gain, JSONValue::null());
    EXPECT_EQ(cached(QStringLiteral("gain")), JSONValue::number(7));
    // A read answered with null does store it.
    answer(client->callRpc(gain, std::nullopt, true), gain, JSONValue::null());
    EXPECT_EQ(cached(QStringLiteral("gain")), JSONValue::null());
}

TEST_F(SettingCalls, ReadbackIsSpacedTwoSecondsPerSetting) {
    connectDevice();
    // First write: never read back before, so the readback goes on the next turns.
    answer(client->callRpc(gain, QStringLiteral("1"), false), gain, JSONValue::number(1));
    scheduler.runPending();
    ASSERT_EQ(runtime->rpcCalls.size(), 2u);

    // 0.5 s later another write is answered: its readback waits 1.5 s more.
    scheduler.advanceSeconds(0.5);
    answer(client->callRpc(gain, QStringLiteral("2"), false), gain, JSONValue::number(2));
    scheduler.advanceSeconds(1.49);
    EXPECT_EQ(runtime->rpcCalls.size(), 3u);
    scheduler.advanceSeconds(0.02);
    EXPECT_EQ(runtime->rpcCalls.size(), 4u);

    // A burst of answers leaves one pending readback; another setting is not held back.
    for (int i = 0; i < 3; ++i)
        answer(client->callRpc(gain, QString::number(i), false), gain, JSONValue::number(i));
    answer(client->callRpc(rate, QStringLiteral("1.5"), false), rate, JSONValue::number(1.5));
    scheduler.runPending();
    EXPECT_EQ(runtime->rpcCalls.size(), 4u + 4u + 1u) << "rate is read back at once";
    scheduler.advanceSeconds(2.5);
    EXPECT_EQ(runtime->rpcCalls.size(), 4u + 4u + 2u) << "one readback of gain for the burst";
}

TEST_F(SettingCalls, ActionsAreNeverReadBackAndOpeningALogCancelsReadback) {
    connectDevice();
    answer(client->callRpc(reset, std::nullopt, false), reset, std::nullopt);
    scheduler.advanceSeconds(5);
    EXPECT_EQ(runtime->rpcCalls.size(), 1u);

    answer(client->callRpc(gain, QStringLiteral("1"), false), gain, JSONValue::number(1));
    client->openLogFile(dir.filePath(QStringLiteral("missing.vyr")));
    scheduler.advanceSeconds(5);
    EXPECT_EQ(runtime->rpcCalls.size(), 2u);
}

TEST_F(SettingCalls, FailuresGoToErrorsAndBumpTheReply) {
    connectDevice();
    client->handleStatusEvent(StatusEvent{QStringLiteral("idle"), QStringLiteral("unchanged")});
    client->handleRpcResult(RpcResultEvent{QStringLiteral("X"), false, QStringLiteral("/"),
                                           QStringLiteral("gain"), std::nullopt, std::nullopt});
    client->handleRpcResult(RpcResultEvent{QStringLiteral("Y"), false, std::nullopt, std::nullopt,
                                           std::nullopt, QStringLiteral("boom")});
    EXPECT_EQ(client->errors(),
              (QStringList{QStringLiteral("/ gain: RPC failed"), QStringLiteral("boom")}));
    EXPECT_EQ(client->rpcReplyRevision(QStringLiteral("/#gain")), 1u);
    EXPECT_EQ(client->status(), QStringLiteral("unchanged"));
}

TEST_F(SettingCalls, LoadReadableSettingsSkipsCapturesActionsAndUnknowns) {
    started();
    RpcInfo unknown = setting("/", "u", "f32", true, false);
    unknown.unknown = true;
    const std::vector<RpcInfo> rpcs = {
        setting("/", "value", "f32", true, true),
        setting("/", "snap.capture", "f32", true, false),
        setting("/", "cap", "capture<x>", true, false),
        setting("/", "run", "unit", true, true),
        setting("/", "missing", " missing ", true, false),
        unknown,
        setting("/", "tick", "unit", true, false),
        setting("/", "wo", "f32", false, true),
    };
    client->handleMetadataDevices(MetadataEvent{{device("/", "Board", {}, rpcs)}});
    std::vector<QString> names;
    for (const auto& call : runtime->rpcCalls)
        names.push_back(call.name);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("value"), QStringLiteral("tick")}));
}

// A value the device did not take is said where failures show: a text that is no value of the
// setting's type (sent as a read) and the device's refusal of the newest write set the status to
// the setting and the reason; a refused value does not stay in the cache; the status from before
// comes back once a write of that setting is taken. Failed reads and replaced writes stay quiet.
TEST_F(SettingCalls, ValuesTheDeviceDidNotTakeAreSaidInTheStatus) {
    connectDevice();
    answer(client->callRpc(rate, std::nullopt, true), rate, JSONValue::number(1.5));
    client->handleStatusEvent(
        StatusEvent{QStringLiteral("streaming"), QStringLiteral("Streaming")});

    client->callRpc(gain, QStringLiteral("4.2"), true);
    ASSERT_EQ(runtime->rpcCalls.size(), 2u);
    EXPECT_FALSE(runtime->rpcCalls.back().argument.has_value());
    EXPECT_EQ(client->status(), QStringLiteral("gain was not set: \"4.2\" is not a whole number"));
    EXPECT_EQ(client->statusState(), QStringLiteral("error"));
    EXPECT_EQ(client->errors().last(), QStringLiteral("/ gain: \"4.2\" is not a whole number"));

    // A refused write of another setting; the cached value is the device's again.
    const QString refused = client->callRpc(rate, QStringLiteral("1e39"), true);
    scheduler.runPending();
    EXPECT_EQ(cached(QStringLiteral("rate")), JSONValue::number(1e39));
    client->handleRpcResult(RpcResultEvent{refused, false, rate.route, rate.name, std::nullopt,
                                           QStringLiteral("Value 1e+39 is out of range")});
    EXPECT_EQ(cached(QStringLiteral("rate")), JSONValue::number(1.5));
    EXPECT_EQ(client->status(), QStringLiteral("rate was not set: Value 1e+39 is out of range"));

    // A taken write of a setting whose message no longer shows leaves the status alone; the
    // one whose message shows brings back the status from before both.
    answer(client->callRpc(gain, QStringLiteral("3"), true), gain, JSONValue::number(3));
    EXPECT_EQ(client->statusState(), QStringLiteral("error"));
    answer(client->callRpc(rate, QStringLiteral("2"), true), rate, JSONValue::number(2));
    EXPECT_EQ(client->status(), QStringLiteral("Streaming"));
    EXPECT_EQ(client->statusState(), QStringLiteral("streaming"));

    // A failed read, and the failure of a write that a newer one replaced, change no status.
    client->handleRpcResult(RpcResultEvent{
        client->callRpc(rate, std::nullopt, true), false, rate.route, rate.name, std::nullopt, {}});
    const QString older = client->callRpc(rate, QStringLiteral("5"), true);
    const QString newer = client->callRpc(rate, QStringLiteral("6"), true);
    client->handleRpcResult(
        RpcResultEvent{older, false, rate.route, rate.name, std::nullopt, QStringLiteral("busy")});
    EXPECT_EQ(client->status(), QStringLiteral("Streaming"));
    answer(newer, rate, JSONValue::number(6));
    EXPECT_EQ(cached(QStringLiteral("rate")), JSONValue::number(6));
}

// However the link ends, each setting shows the value the device last confirmed: a write the
// device took (its answer carrying no value) stands, a write never answered and a value shown
// early but not yet flushed go.
TEST_F(SettingCalls, EveryWayTheLinkEndsShowsTheValuesTheDeviceConfirmed) {
    struct Case {
        const char* what;
        std::function<void()> linkEnds;
    };
    const Case cases[] = {
        {"Disconnect", [&] { client->disconnectDevice(); }},
        {"the core lost the device",
         [&] {
             client->handleStatusEvent(
                 StatusEvent{QStringLiteral("disconnected"), QStringLiteral("Disconnected")});
         }},
        {"an attempt cancelled after its metadata", [&] { client->cancelConnection(); }},
        // The core ends a stopped device's link with its error alone, no "disconnected" after.
        {"the device stopped sending",
         [&] {
             client->handleStatusEvent(
                 StatusEvent{QStringLiteral("streaming"), QStringLiteral("Streaming")});
             client->handleErrorEvent(ErrorEvent{QStringLiteral("Device stopped sending: sim://test")});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RpcInfo held = rate;
        held.value = JSONValue::number(1.5);
        connectWithGainAtZero({held, enabled, reset});
        scheduler.runPending();

        answer(client->callRpc(rate, QStringLiteral("2"), true), rate, JSONValue::null());
        client->callRpc(rate, QStringLiteral("3"), true);
        client->callRpc(gain, QStringLiteral("40000"), true);
        scheduler.runPending();
        ASSERT_EQ(cached(QStringLiteral("rate")), JSONValue::number(3));
        ASSERT_EQ(cached(QStringLiteral("gain")), JSONValue::number(40000));
        client->callRpc(rate, QStringLiteral("4"), true); // shown on the next turn

        c.linkEnds();
        EXPECT_EQ(cached(QStringLiteral("rate")), JSONValue::number(2));
        EXPECT_EQ(cached(QStringLiteral("gain")), JSONValue::number(0));
        scheduler.runPending();
        EXPECT_EQ(cached(QStringLiteral("rate")), JSONValue::number(2));
        EXPECT_EQ(cached(QStringLiteral("gain")), JSONValue::number(0));
        EXPECT_TRUE(client->isDeviceLinkClosed());
        EXPECT_FALSE(client->canReachSetting(QStringLiteral("/#gain")));
        // Nothing more goes to the device, and no wait for an answer runs out later.
        runtime->rpcCalls.clear();
        client->callRpc(gain, QStringLiteral("40000"), true);
        EXPECT_TRUE(runtime->rpcCalls.empty());
        const QString status = client->status();
        scheduler.advanceSeconds(6);
        EXPECT_EQ(client->status(), status);
        EXPECT_EQ(cached(QStringLiteral("gain")), JSONValue::number(0));
    }
}

// A failure of the core ends the link only when it is the link's: one of the log the core was
// asked to write leaves the device streaming, its settings within reach.
TEST_F(SettingCalls, OnlyAFailureOfTheLinkEndsIt) {
    const auto streaming = [&] {
        client->handleStatusEvent(StatusEvent{QStringLiteral("streaming"), QStringLiteral("On")});
    };
    const auto fails = [&](const char* message) {
        client->handleErrorEvent(ErrorEvent{QString::fromUtf8(message)});
    };
    struct Case {
        const char* what;
        std::function<void()> happens;
        bool linkEnds;
    };
    const Case cases[] = {
        {"the device stopped sending",
         [&] {
             streaming();
             fails("Device stopped sending: sim://test");
         },
         true},
        {"the device stopped sending while logging",
         [&] {
             client->setLogging(true, QStringLiteral("/tmp/log.vyr"));
             streaming();
             client->handleStatusEvent(StatusEvent{QStringLiteral("logging"), QString()});
             fails("Device stopped sending: sim://test");
         },
         true},
        {"the attempt failed",
         [&] {
             client->handleStatusEvent(StatusEvent{QStringLiteral("connecting"), QString()});
             fails("No simulated device answers on /dev/ttyS0");
         },
         true},
        {"the core stopped the log it could not write",
         [&] {
             client->setLogging(true, QStringLiteral("/tmp/log.vyr"));
             streaming();
             client->handleStatusEvent(StatusEvent{QStringLiteral("logging"), QString()});
             client->handleStatusEvent(
                 StatusEvent{QStringLiteral("streaming"), QStringLiteral("Logging stopped")});
             fails("Logging failed: No space left on device");
         },
         false},
        {"the log asked for could not start",
         [&] {
             streaming();
             client->setLogging(true, QStringLiteral("/tmp/log.vyr"));
             fails("Could not start logging to log.vyr: Permission denied");
         },
         false},
        {"logging is not available",
         [&] {
             streaming();
             client->setLogging(true, QStringLiteral("/tmp/log.vyr"));
             fails("Logging is not available");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectWithGainAtZero();
        scheduler.runPending();
        client->callRpc(gain, QStringLiteral("40000"), true);
        scheduler.runPending();
        ASSERT_EQ(cached(QStringLiteral("gain")), JSONValue::number(40000));

        c.happens();
        EXPECT_EQ(client->isDeviceLinkClosed(), c.linkEnds);
        EXPECT_EQ(cached(QStringLiteral("gain")), JSONValue::number(c.linkEnds ? 0 : 40000));
        runtime->rpcCalls.clear();
        client->callRpc(gain, QStringLiteral("7"), true);
        EXPECT_EQ(runtime->rpcCalls.size(), c.linkEnds ? 0u : 1u);
        client->setLogging(false);
    }
}

// A write the device never answers falls back, after a wait that is no answer's, to the value
// the device confirmed, and the user is told; an answer that still comes shows what the device
// took.
TEST_F(SettingCalls, AWriteTheDeviceNeverAnswersFallsBackToTheConfirmedValue) {
    connectWithGainAtZero();
    client->handleStatusEvent(StatusEvent{QStringLiteral("streaming"), QStringLiteral("On")});
    scheduler.runPending();
    const QString status = client->status();

    const QString write = client->callRpc(gain, QStringLiteral("40000"), true);
    scheduler.advanceSeconds(4.9);
    EXPECT_EQ(cached(QStringLiteral("gain")), JSONValue::number(40000));
    EXPECT_FALSE(client->rpcReplyError(QStringLiteral("/#gain")));
    scheduler.advanceSeconds(0.2);
    EXPECT_EQ(cached(QStringLiteral("gain")), JSONValue::number(0));
    EXPECT_EQ(client->status(), QStringLiteral("gain: the device did not answer"));
    EXPECT_EQ(client->statusState(), QStringLiteral("error"));
    EXPECT_EQ(client->errors().back(), QStringLiteral("/ gain: the device did not answer"));
    EXPECT_EQ(client->rpcReplyError(QStringLiteral("/#gain")),
              QStringLiteral("the device did not answer"));

    // The answer comes after all: the device took it.
    answer(write, gain, JSONValue::number(40000));
    EXPECT_EQ(cached(QStringLiteral("gain")), JSONValue::number(40000));
    EXPECT_EQ(client->status(), status);
    EXPECT_FALSE(client->rpcReplyError(QStringLiteral("/#gain")));

    // A write answered in time, or replaced by a newer one, never says so.
    const QString taken = client->callRpc(gain, QStringLiteral("5"), true);
    scheduler.advanceSeconds(1);
    answer(taken, gain, JSONValue::number(5));
    client->callRpc(gain, QStringLiteral("6"), true);
    scheduler.advanceSeconds(3);
    const QString newest = client->callRpc(gain, QStringLiteral("8"), true);
    scheduler.advanceSeconds(3);
    EXPECT_EQ(client->status(), status);
    answer(newest, gain, JSONValue::number(8));
    scheduler.advanceSeconds(6);
    EXPECT_EQ(client->status(), status);
    EXPECT_EQ(cached(QStringLiteral("gain")), JSONValue::number(8));
}
