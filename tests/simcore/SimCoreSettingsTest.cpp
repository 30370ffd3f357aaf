// Setting calls answered like a device: reads, writes held to their types, read-only and unknown
// names, actions with their invalidation event, and captures whose data change.
#include "SimCoreHarness.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// Each builder sets kind and the one field that kind reads; the `{}` value-initializes the struct,
// so every other field starts zeroed.
CorvaneRpcArgument doubleArg(double v) {
    CorvaneRpcArgument a{};
    a.kind = CORVANE_RPC_ARG_DOUBLE;
    a.doubleValue = v;
    return a;
}

CorvaneRpcArgument i64Arg(int64_t v) {
    CorvaneRpcArgument a{};
    a.kind = CORVANE_RPC_ARG_I64;
    a.i64Value = v;
    return a;
}

CorvaneRpcArgument boolArg(bool v) {
    CorvaneRpcArgument a{};
    a.kind = CORVANE_RPC_ARG_BOOL;
    a.boolValue = v;
    return a;
}

CorvaneRpcArgument stringArg(const char* v) {
    CorvaneRpcArgument a{};
    a.kind = CORVANE_RPC_ARG_STRING;
    a.stringValue = v;
    return a;
}

// Each test gets its own SimCore, connected to the demo device by SetUp before the body runs, so
// no test sees another test's writes.
class SimCoreSettings : public ::testing::Test {
protected:
    void SetUp() override { core.connectDemo(); }
    SimCore core;
};

} // namespace

// All cases run in order on one connected core, so a case sees what earlier cases wrote. The fifth
// case reads led.brightness back as 200, which shows that the refused writes of 329 and -4 changed
// nothing.
TEST_F(SimCoreSettings, AnswersReadsWritesAndFailuresLikeADevice) {
    struct Case {
        const char* route;
        const char* name;
        // Empty means a read; a value means a write of that argument.
        std::optional<CorvaneRpcArgument> argument;
        bool ok;
        // An answer with ok false may still carry a value; Undefined skips the check for it.
        QJsonValue value; // Undefined: not checked
        // When null, the answer must have no "error" key at all; otherwise the error text must
        // begin with this text.
        const char* errorStart;
    };
    const Case cases[] = {
        {"/1/0", "gain", std::nullopt, true, 1.5, nullptr},
        {"/", "led.brightness", i64Arg(200), true, 200, nullptr},
        {"/", "led.brightness", i64Arg(329), false, QJsonValue::Undefined,
         "Value 329 is out of range for led.brightness (u8: 0 to 255)"},
        {"/", "led.brightness", i64Arg(-4), false, QJsonValue::Undefined, "Value -4 is out of"},
        {"/", "led.brightness", std::nullopt, true, 200, nullptr}, // refused writes kept nothing
        {"/1/0", "offset", doubleArg(12.0), true, 12, nullptr},
        {"/1/0", "offset", doubleArg(12.6), false, QJsonValue::Undefined,
         "Value 12.6 is not an integer for offset (i16)"},
        {"/1/0", "offset", stringArg("12"), false, QJsonValue::Undefined,
         "Expected a number for offset (i16), got text"},
        {"/1/0", "enabled", boolArg(false), true, false, nullptr},
        {"/1/0", "enabled", stringArg("off"), false, QJsonValue::Undefined,
         "Expected a bool for enabled, got text"},
        {"/1/0", "label", stringArg("rear"), true, "rear", nullptr},
        {"/1/0", "label", i64Arg(3), false, QJsonValue::Undefined,
         "Expected a string for label, got a number"},
        {"/1/0", "samplerate", i64Arg(70000), false, QJsonValue::Undefined,
         "Value 70000 is out of range for samplerate (u16: 0 to 65535)"}, // "u16<Hz>"
        {"/1/0", "serial", stringArg("x"), false, QJsonValue::Undefined,
         "Setting serial is read-only"},
        {"/1/0", "no.such.setting", std::nullopt, false, QJsonValue::Undefined, "Unknown setting"},
        {"/7", "gain", std::nullopt, false, QJsonValue::Undefined, "No device at route"},
        {"/1/0", "debug.level", std::nullopt, false, QJsonValue::Undefined,
         "Setting debug.level is write-only"},
        {"/", "legacy.flags", stringArg("abc"), true, "abc",
         nullptr}, // missing metadata: kept as given
        {"/1/0", "calibrate", std::nullopt, true, QJsonValue::Undefined, nullptr},
        {"/1/0", "broken.capture", std::nullopt, false, QJsonValue::Undefined, "Capture failed"},
    };
    // n numbers the request ids as REQ-0, REQ-1 and so on, one per case, so no two calls share an
    // id.
    int n = 0;
    for (const Case& c : cases) {
        const std::string id = "REQ-" + std::to_string(n++);
        // &*c.argument points into the case's own optional, which lives as long as the cases
        // array; nullptr makes the call a read.
        auto result = core.callRpc(id, c.route, c.name, c.argument ? &*c.argument : nullptr);
        // The following lines dereference result, so a missing answer stops the test here rather
        // than crashing it.
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->value("ok").toBool(), c.ok) << c.name;
        EXPECT_EQ(result->value("route").toString().toStdString(), c.route);
        EXPECT_EQ(result->value("name").toString().toStdString(), c.name);
        // Failing cases skip this check, and so does the calibrate action, whose answer value is
        // not pinned down.
        if (!c.value.isUndefined()) {
            EXPECT_EQ(result->value("value"), c.value) << c.name;
        }
        // Matching only the start lets a case give a prefix of a long message, for example "Value
        // -4 is out of".
        if (c.errorStart)
            EXPECT_TRUE(result->value("error").toString().startsWith(c.errorStart))
                << c.name << ": " << result->value("error").toString().toStdString();
        else
            EXPECT_FALSE(result->contains("error")) << c.name;
    }
}

// The second write is answered with ok true and a null value. The read that follows returns 3.25,
// so the null echo does not mean the write was dropped.
TEST_F(SimCoreSettings, EverySecondGainWriteEchoesNullWhileTheValueIsStored) {
    const auto first = doubleArg(2.5), second = doubleArg(3.25);
    auto a = core.callRpc("W1", "/1/0", "gain", &first);
    auto b = core.callRpc("W2", "/1/0", "gain", &second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->value("value").toDouble(), 2.5);
    EXPECT_TRUE(b->value("value").isNull());
    EXPECT_TRUE(b->value("ok").toBool());
    auto read = core.callRpc("R", "/1/0", "gain", nullptr);
    EXPECT_EQ(read->value("value").toDouble(), 3.25);
}

// settings.reload is answered and then followed by an rpcInvalidated event for route "/". reboot
// is checked the other way: through a deviceEvent whose text starts with "RpcInvalidated(".
TEST_F(SimCoreSettings, ReloadActionInvalidatesTheSettings) {
    auto result = core.callRpc("A", "/", "settings.reload", nullptr);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->value("ok").toBool());
    auto invalidated = core.waitForJson("rpcInvalidated");
    ASSERT_TRUE(invalidated);
    EXPECT_EQ(invalidated->value("route").toString(), "/");
    auto reboot = core.callRpc("B", "/", "reboot", nullptr);
    ASSERT_TRUE(reboot);
    // waitFor keeps taking received events until the predicate accepts one; here it matches on the
    // type and on the text at the start of the event.
    auto event = core.waitFor([](const ReceivedEvent& e) {
        return e.json().value("type") == "deviceEvent" &&
               e.json().value("event").toString().startsWith("RpcInvalidated(");
    });
    EXPECT_TRUE(event);
}

TEST_F(SimCoreSettings, CapturesAnswerWithDataThatChangesEachTime) {
    auto first = core.callRpc("C1", "/1/0", "waveform.capture", nullptr);
    auto second = core.callRpc("C2", "/1/0", "waveform.capture", nullptr);
    ASSERT_TRUE(first && second);
    const QJsonObject a = first->value("value").toObject(), b = second->value("value").toObject();
    // 256 points, each a two-element array, so each point is an [x, y] pair.
    ASSERT_EQ(a.value("points").toArray().size(), 256);
    EXPECT_EQ(a.value("points").toArray().at(0).toArray().size(), 2);
    EXPECT_EQ(a.value("metadata").toObject().value("name").toString(), "Waveform");
    EXPECT_EQ(a.value("metadata").toObject().value("xUnits").toString(), "ms");
    // The points of two back-to-back captures must differ, so the capture data are not a fixed
    // table.
    EXPECT_NE(a.value("points"), b.value("points"));

    auto table = core.callRpc("T1", "/1/0", "table.capture", nullptr);
    ASSERT_TRUE(table);
    const QString text = table->value("value").toObject().value("text").toString();
    EXPECT_TRUE(text.startsWith("# frequency amplitude\n"));
    // Counting '\n' counts lines: more than 40 newlines means more than 40 table lines after the
    // header.
    EXPECT_GT(text.count('\n'), 40);

    // The slow capture answers after the others.
    core.markNow();
    // The answer to the slow call is not taken here. The first rpcResult seen afterwards must be
    // FAST's, which proves the slow capture answered later.
    core.callRpcValue(core.runtime(), "SLOW", "/1/0", "slow.capture", nullptr);
    auto fast = core.callRpc("FAST", "/1/0", "gain", nullptr);
    ASSERT_TRUE(fast);
    auto slow = core.waitForJson("rpcResult");
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->value("requestId").toString(), "FAST");
    // The late answer is picked out by its requestId, because other events may arrive in between.
    auto late =
        core.waitFor([](const ReceivedEvent& e) { return e.json().value("requestId") == "SLOW"; });
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->json().value("value").toObject().value("points").isArray());
}

// A plain TEST without the fixture, so this core never calls connectDemo.
TEST(SimCoreSettingsOffline, CallsWithoutAConnectionFail) {
    SimCore core;
    auto result = core.callRpc("X", "/", "name", nullptr);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->value("ok").toBool());
    EXPECT_EQ(result->value("error").toString(), "Not connected to a device");
}
