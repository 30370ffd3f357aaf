// A simulated device holds a written value to its setting's type, as a device does: every typed
// kind takes what it can hold and refuses the rest with the device's error text.
#include "core/api/corvane_core.h"
#include "simcore/SimSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace simcore;

namespace {

// These build simcore::RpcArgument, the library's own argument type that convertArgument takes.
// Its string field takes ownership of the text through a move.
RpcArgument boolArg(bool v) {
    RpcArgument a;
    a.kind = CORVANE_RPC_ARG_BOOL;
    a.boolValue = v;
    return a;
}
RpcArgument textArg(std::string v) {
    RpcArgument a;
    a.kind = CORVANE_RPC_ARG_STRING;
    a.stringValue = std::move(v);
    return a;
}
RpcArgument doubleArg(double v) {
    RpcArgument a;
    a.kind = CORVANE_RPC_ARG_DOUBLE;
    a.doubleValue = v;
    return a;
}
RpcArgument i64Arg(int64_t v) {
    RpcArgument a;
    a.kind = CORVANE_RPC_ARG_I64;
    a.i64Value = v;
    return a;
}
RpcArgument u64Arg(uint64_t v) {
    RpcArgument a;
    a.kind = CORVANE_RPC_ARG_U64;
    a.u64Value = v;
    return a;
}

// Used for the bound cases of i64 and u64 and for the largest finite f32.
constexpr int64_t i64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t i64Max = std::numeric_limits<int64_t>::max();
constexpr uint64_t u64Max = std::numeric_limits<uint64_t>::max();
constexpr double f32Max = std::numeric_limits<float>::max();

// Every case converts into a fresh setting named "s", which is why each expected message says "for
// s".
TEST(SimWriteTypes, EveryTypedKindTakesWhatItHoldsAndRefusesTheRest) {
    struct Case {
        const char* type;
        RpcArgument argument;
        std::optional<double> number; // the stored number when taken
        const char* error;            // the start of the refusal otherwise
    };
    // A unit suffix such as "u16<Hz>" is checked against u16, and its message names only "u16".
    // The f32 case with 0.1 expects double(0.1f), so the stored value is the number after rounding
    // to a float. 18446744073709551615.0 rounds to 2^64 as a double, the same value u64Max
    // converts to.
    const Case cases[] = {
        // Unsigned integers: the bounds are taken, one past them is refused.
        {"u8", i64Arg(255), 255, nullptr},
        {"u8", i64Arg(329), {}, "Value 329 is out of range for s (u8: 0 to 255)"},
        {"u8", i64Arg(-1), {}, "Value -1 is out of range for s (u8: 0 to 255)"},
        {"u8", u64Arg(0), 0, nullptr},
        {"u16", u64Arg(65535), 65535, nullptr},
        {"u16", u64Arg(65536), {}, "Value 65536 is out of range"},
        {"u16<Hz>", i64Arg(70000), {}, "Value 70000 is out of range for s (u16: 0 to 65535)"},
        {"u32", u64Arg(4294967295u), 4294967295.0, nullptr},
        {"u32", u64Arg(4294967296u), {}, "Value 4294967296 is out of range"},
        {"u64", u64Arg(u64Max), 18446744073709551615.0, nullptr},
        {"u64", i64Arg(-1), {}, "Value -1 is out of range"},
        // Signed integers.
        {"i8", i64Arg(-128), -128, nullptr},
        {"i8", i64Arg(127), 127, nullptr},
        {"i8", i64Arg(300), {}, "Value 300 is out of range for s (i8: -128 to 127)"},
        {"i8", i64Arg(-129), {}, "Value -129 is out of range"},
        {"i16", i64Arg(-32768), -32768, nullptr},
        {"i16", i64Arg(32768), {}, "Value 32768 is out of range"},
        {"i32", i64Arg(-2147483648LL), -2147483648.0, nullptr},
        {"i32", i64Arg(2147483648LL), {}, "Value 2147483648 is out of range"},
        {"i64", i64Arg(i64Min), double(i64Min), nullptr},
        {"i64", i64Arg(i64Max), double(i64Max), nullptr},
        {"i64", u64Arg(uint64_t(i64Max) + 1), {}, "Value 9223372036854775808 is out of range"},
        // An integer takes a whole JSON number, refuses a fraction, text and a bool.
        {"i16", doubleArg(12.0), 12, nullptr},
        {"i16", doubleArg(-0.0), 0, nullptr},
        {"i16", doubleArg(12.5), {}, "Value 12.5 is not an integer for s (i16)"},
        {"u8", doubleArg(1e300), {}, "Value 1e+300 is out of range for s (u8: 0 to 255)"},
        {"u64", doubleArg(1e20), {}, "Value 1e+20 is out of range"},
        {"i64", doubleArg(-std::numeric_limits<double>::infinity()), {}, "Value -inf is out of"},
        {"u8", doubleArg(std::nan("")), {}, "Value nan is not an integer"},
        {"u8", textArg("12"), {}, "Expected a number for s (u8), got text"},
        {"i32", boolArg(true), {}, "Expected a number for s (i32), got a bool"},
        // Floating point: finite numbers within the type; f32 keeps what a float holds.
        {"f32", doubleArg(1.5), 1.5, nullptr},
        {"f32", doubleArg(0.1), double(0.1f), nullptr},
        {"f32", i64Arg(-3), -3, nullptr},
        {"f32", doubleArg(f32Max), f32Max, nullptr},
        {"f32", doubleArg(1e39), {}, "Value 1e+39 is out of range for s (f32)"},
        {"f32", doubleArg(std::numeric_limits<double>::infinity()), {}, "Value inf is out of"},
        {"f32", textArg("1.5"), {}, "Expected a number for s (f32), got text"},
        {"f64", doubleArg(1e300), 1e300, nullptr},
        {"f64", doubleArg(-std::numeric_limits<double>::infinity()), {}, "Value -inf is out of"},
        {"f64", doubleArg(std::nan("")), {}, "Value nan is out of range"},
        {"f64", boolArg(false), {}, "Expected a number for s (f64), got a bool"},
    };
    // Each case builds its own SimSetting, so nothing carries over from one case to the next.
    for (const Case& c : cases) {
        SimSetting setting;
        setting.name = "s";
        setting.argType = c.type;
        std::string error;
        // An empty result means the value was refused, and error then holds the message.
        const auto value = convertArgument(setting, c.argument, error);
        // &c - cases is the case's index in the array, so a failure reads as, for example, "u8 /
        // 1".
        const std::string what = std::string(c.type) + " / " + std::to_string(&c - cases);
        if (c.number) {
            ASSERT_TRUE(value) << what << ": " << error;
            EXPECT_EQ(value->kind, SimValue::Kind::Number) << what;
            EXPECT_EQ(value->number, *c.number) << what;
        } else {
            EXPECT_FALSE(value) << what;
            // rfind(c.error, 0) finds a match only at position 0, so a result of 0 means the error
            // begins with c.error.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << what << ": " << error;
        }
    }
}

// Unlike the typed numbers, these cases compare the whole error text with EXPECT_EQ, not just its
// start.
TEST(SimWriteTypes, BoolAndStringSettingsTakeOnlyTheirOwnJsonType) {
    struct Case {
        const char* type;
        RpcArgument argument;
        bool taken;
        const char* error;
    };
    const Case cases[] = {
        {"bool", boolArg(true), true, nullptr},
        {"bool", i64Arg(1), false, "Expected a bool for s, got a number"},
        {"bool", textArg("on"), false, "Expected a bool for s, got text"},
        {"string", textArg("rear"), true, nullptr},
        {"string", textArg(""), true, nullptr},
        {"string", doubleArg(2.5), false, "Expected a string for s, got a number"},
        {"string", boolArg(false), false, "Expected a string for s, got a bool"},
    };
    for (const Case& c : cases) {
        SimSetting setting;
        setting.name = "s";
        setting.argType = c.type;
        std::string error;
        const auto value = convertArgument(setting, c.argument, error);
        EXPECT_EQ(bool(value), c.taken) << c.type << " " << error;
        if (c.error) {
            EXPECT_EQ(error, c.error);
        }
    }
    // A setting without a type keeps what it is given.
    SimSetting untyped;
    untyped.name = "legacy";
    untyped.argType = "missing";
    std::string error;
    const auto kept = convertArgument(untyped, textArg("abc"), error);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text, "abc");
}

} // namespace
