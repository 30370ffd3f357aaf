/*
 * Decides how a simulated device answers one setting call. answerRpc picks the path from the
 * setting's behaviour: actions succeed with a follow-up, captures build a fresh data set from the
 * capture number, reads return the stored value, and writes go through convertArgument.
 * convertArgument holds the argument to the setting's base type before it replaces the stored
 * value. The RpcContext counters are the only source of variation, so equal counters give equal
 * delays, data sets and null echoes. The setting passed in is changed in place on successful
 * writes and on uptime reads.
 */
#include "simcore/SimSettings.h"

#include "core/api/corvane_core.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

namespace simcore {
namespace {

// A whole number as a call carries it: a sign and a magnitude, so every 64-bit value fits.
struct WholeNumber {
    // Set when the argument was negative; magnitude then holds its absolute value, which for
    // -9223372036854775808 is 9223372036854775808 and still fits in 64 bits.
    bool negative = false;
    uint64_t magnitude = 0;
    // When set, magnitude is left 0 and holds() refuses the number for every integer type.
    bool beyond64Bits = false; // a JSON number too large for any integer type

    // Called only after holds() passed; above 2^53 the double keeps a rounded value.
    double asDouble() const {
        return negative ? -static_cast<double>(magnitude) : static_cast<double>(magnitude);
    }
};

// The accepted span of one integer setting type, kept as magnitudes so both signs compare without
// signed overflow; bounds is the text quoted in the range error.
struct IntegerRange {
    uint64_t lowestMagnitude; // of the most negative value
    uint64_t highest;
    const char* bounds;

    bool holds(const WholeNumber& n) const {
        if (n.beyond64Bits)
            return false;
        // Example for i8: -128 has magnitude 128 <= 128 and passes, while 128 is positive and 128
        // > 127 fails; for u8, -1 has magnitude 1 > 0 and fails.
        return n.negative ? n.magnitude <= lowestMagnitude : n.magnitude <= highest;
    }
    std::string text() const { return bounds; }
};

// Only these eight names are integer types; any other base gives nothing, and convertArgument then
// accepts it only as f32 or f64.
std::optional<IntegerRange> integerRange(const std::string& base) {
    if (base == "u8")
        return IntegerRange{0, 255, "0 to 255"};
    if (base == "i8")
        return IntegerRange{128, 127, "-128 to 127"};
    if (base == "u16")
        return IntegerRange{0, 65535, "0 to 65535"};
    if (base == "i16")
        return IntegerRange{32768, 32767, "-32768 to 32767"};
    if (base == "u32")
        return IntegerRange{0, 4294967295u, "0 to 4294967295"};
    if (base == "i32")
        return IntegerRange{2147483648u, 2147483647u, "-2147483648 to 2147483647"};
    if (base == "u64")
        return IntegerRange{0, std::numeric_limits<uint64_t>::max(), "0 to 18446744073709551615"};
    if (base == "i64")
        return IntegerRange{9223372036854775808u, 9223372036854775807u,
                            "-9223372036854775808 to 9223372036854775807"};
    return std::nullopt;
}

// The cast to unsigned char keeps std::isspace defined for bytes above 0x7F; an all-space string
// gives an empty result.
std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// The argument as a number; nothing for a bool or text.
std::optional<double> numberOf(const RpcArgument& a) {
    switch (a.kind) {
    case CORVANE_RPC_ARG_DOUBLE:
        return a.doubleValue;
    case CORVANE_RPC_ARG_I64:
        // An i64 or u64 beyond 2^53 loses precision here; integer range checks use wholeNumber,
        // which keeps the exact value.
        return static_cast<double>(a.i64Value);
    case CORVANE_RPC_ARG_U64:
        return static_cast<double>(a.u64Value);
    default:
        return std::nullopt;
    }
}

// A numeric argument as a whole number; nothing for a fraction or NaN.
std::optional<WholeNumber> wholeNumber(const RpcArgument& a) {
    switch (a.kind) {
    case CORVANE_RPC_ARG_I64:
        // 0 - static_cast<uint64_t>(v) negates in unsigned arithmetic, so even the lowest int64
        // becomes 9223372036854775808 without overflow.
        return WholeNumber{a.i64Value < 0, a.i64Value < 0 ? 0 - static_cast<uint64_t>(a.i64Value)
                                                          : static_cast<uint64_t>(a.i64Value)};
    case CORVANE_RPC_ARG_U64:
        return WholeNumber{false, a.u64Value};
    case CORVANE_RPC_ARG_DOUBLE: {
        const double d = a.doubleValue;
        // 2.5 is refused here since trunc gives 2; infinities skip the fraction test and go on to
        // the size test.
        if (std::isnan(d) || (std::isfinite(d) && std::trunc(d) != d))
            return std::nullopt;
        // 2^64 is the first value no uint64_t holds, so anything at or above it is marked
        // beyond64Bits instead of cast; 1e20 lands here.
        if (std::fabs(d) >= 18446744073709551616.0) // also the infinities
            return WholeNumber{d < 0, 0, true};
        // Below 2^64 the absolute value converts exactly, since it is already whole.
        return WholeNumber{d < 0, static_cast<uint64_t>(std::fabs(d))};
    }
    default:
        return std::nullopt;
    }
}

// Names the JSON type of an argument for error texts; the three numeric kinds all read as a
// number.
const char* kindName(uint8_t kind) {
    switch (kind) {
    case CORVANE_RPC_ARG_BOOL:
        return "a bool";
    case CORVANE_RPC_ARG_STRING:
        return "text";
    case CORVANE_RPC_ARG_DOUBLE:
    case CORVANE_RPC_ARG_I64:
    case CORVANE_RPC_ARG_U64:
        return "a number";
    default:
        return "no value";
    }
}

// Stores the message for the caller and returns nothing, so each refusal is one return statement.
std::optional<SimValue> refuse(std::string& error, std::string message) {
    error = std::move(message);
    return std::nullopt;
}

// std::to_chars writes the shortest text that reads back to the same double, without the process
// locale: 0.5 gives 0.5.
std::string numberText(double v) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// The written value as the device's error message quotes it.
std::string argumentText(const RpcArgument& a) {
    switch (a.kind) {
    case CORVANE_RPC_ARG_BOOL:
        return a.boolValue ? "true" : "false";
    case CORVANE_RPC_ARG_STRING:
        return "\"" + a.stringValue + "\"";
    case CORVANE_RPC_ARG_I64:
        return std::to_string(a.i64Value);
    case CORVANE_RPC_ARG_U64:
        return std::to_string(a.u64Value);
    // Any other kind quotes doubleValue, which is where a double argument is carried.
    default:
        return numberText(a.doubleValue);
    }
}

// Used for settings without type metadata: the argument is kept as given, and a kind that is
// neither bool, text nor a number becomes the number 0.
SimValue plainValue(const RpcArgument& a) {
    switch (a.kind) {
    case CORVANE_RPC_ARG_BOOL:
        return SimValue::fromBool(a.boolValue);
    case CORVANE_RPC_ARG_STRING:
        return SimValue::fromString(a.stringValue);
    default:
        return SimValue::fromNumber(numberOf(a).value_or(0));
    }
}

SimValue pointsCapture(uint64_t n) {
    // A damped oscillation whose frequency and phase move from capture to capture.
    const double frequency = 40.0 + 7.0 * static_cast<double>(n % 9);
    const double phase = 0.37 * static_cast<double>(n);
    std::vector<SimValue> points;
    // 256 points 0.25 ms apart cover 0 to 63.75 ms; the 800 amplitude falls by a factor e every 30
    // ms.
    for (int i = 0; i < 256; ++i) {
        const double ms = i * 0.25;
        const double y = 800.0 * std::exp(-ms / 30.0) *
                         std::sin(2 * std::numbers::pi * frequency * ms / 1000.0 + phase);
        points.push_back(SimValue::array({SimValue::fromNumber(ms), SimValue::fromNumber(y)}));
    }
    return SimValue::object({
        {"points", SimValue::array(std::move(points))},
        {"metadata", SimValue::object({{"name", SimValue::fromString("Waveform")},
                                       {"units", SimValue::fromString("mV")},
                                       {"xName", SimValue::fromString("time")},
                                       {"xUnits", SimValue::fromString("ms")},
                                       {"capture", SimValue::fromNumber(static_cast<double>(n))}})},
    });
}

SimValue textCapture(uint64_t n) {
    std::string text = "# frequency amplitude\n# capture " + std::to_string(n) + "\n";
    // The peak cycles through 100, 125, 150, 175 and 200 Hz; capture 2 peaks at 150 Hz.
    const double peak = 100.0 + 25.0 * static_cast<double>(n % 5);
    // 41 rows from 0 to 400 Hz in 10 Hz steps; the level sits near -60 dB away from the peak,
    // reaches -10 dB at it, and is rounded to two decimals.
    for (int i = 0; i <= 40; ++i) {
        const double hz = i * 10.0;
        const double db = -60.0 + 50.0 * std::exp(-std::pow((hz - peak) / 30.0, 2));
        text += numberText(hz) + "\t" + numberText(std::round(db * 100) / 100) + "\n";
    }
    return SimValue::object({
        {"text", SimValue::fromString(text)},
        {"metadata", SimValue::object({{"name", SimValue::fromString("Spectrum table")},
                                       {"units", SimValue::fromString("dB")},
                                       {"xName", SimValue::fromString("frequency")},
                                       {"xUnits", SimValue::fromString("Hz")}})},
    });
}

SimValue slowCapture(uint64_t n) {
    std::vector<SimValue> points;
    for (int i = 0; i < 32; ++i) {
        // Capture 3 scales the square-root curve by 1.3; the scale repeats every four captures.
        const double y =
            std::sqrt(static_cast<double>(i)) * (1.0 + 0.1 * static_cast<double>(n % 4));
        points.push_back(SimValue::array({SimValue::fromNumber(i), SimValue::fromNumber(y)}));
    }
    return SimValue::object(
        {{"points", SimValue::array(std::move(points))},
         {"metadata", SimValue::object({{"name", SimValue::fromString("Slow sweep")}})}});
}

// A setting flagged unknown, or whose type text is blank or "missing", has no type to hold a
// written value to.
bool hasMetadata(const SimSetting& s) {
    const std::string t = trimmed(s.argType);
    return !s.unknown && !t.empty() && t != "missing";
}

} // namespace

// Without a '<', find returns npos and the whole text is the base.
std::string baseType(const std::string& argType) {
    return argType.substr(0, argType.find('<'));
}

std::optional<SimValue> convertArgument(const SimSetting& setting, const RpcArgument& argument,
                                        std::string& error) {
    if (!hasMetadata(setting))
        return plainValue(argument); // no type to hold it to
    const std::string base = baseType(setting.argType);
    // A device holds a written value in the setting's own type and refuses what that type
    // cannot hold: another JSON type, a number out of the type's range, a fraction for an
    // integer, a number that is not finite.
    if (base == "bool") {
        if (argument.kind != CORVANE_RPC_ARG_BOOL)
            return refuse(error, "Expected a bool for " + setting.name + ", got " +
                                     kindName(argument.kind));
        return SimValue::fromBool(argument.boolValue);
    }
    if (base == "string") {
        if (argument.kind != CORVANE_RPC_ARG_STRING)
            return refuse(error, "Expected a string for " + setting.name + ", got " +
                                     kindName(argument.kind));
        return SimValue::fromString(argument.stringValue);
    }
    const auto range = integerRange(base);
    if (!range && base != "f32" && base != "f64")
        return refuse(error, "Setting type " + base + " cannot be written");
    // numberOf gives nothing for a bool or text, so those are refused before any range test.
    const auto n = numberOf(argument);
    if (!n)
        return refuse(error, "Expected a number for " + setting.name + " (" + base + "), got " +
                                 kindName(argument.kind));
    if (range) {
        // Integer types take whole numbers only: 3.0 as a double passes, 3.5 is refused as not an
        // integer, and 300 for a u8 is refused as out of range with 0 to 255 quoted.
        const auto whole = wholeNumber(argument);
        if (!whole)
            return refuse(error, "Value " + argumentText(argument) + " is not an integer for " +
                                     setting.name + " (" + base + ")");
        if (!range->holds(*whole))
            return refuse(error, "Value " + argumentText(argument) + " is out of range for " +
                                     setting.name + " (" + base + ": " + range->text() + ")");
        // The value is stored as a double, so an integer above 2^53 keeps only its rounded value.
        return SimValue::fromNumber(whole->asDouble());
    }
    // For f32 the limit is the largest float, so 1e39 is refused for an f32 but accepted for an
    // f64.
    const double limit = base == "f32" ? double(std::numeric_limits<float>::max())
                                       : std::numeric_limits<double>::max();
    if (!std::isfinite(*n) || std::fabs(*n) > limit)
        return refuse(error, "Value " + argumentText(argument) + " is out of range for " +
                                 setting.name + " (" + base + ")");
    // An f32 value is rounded to float precision before it is stored: a written 0.1 reads back as
    // 0.100000001490116...
    return SimValue::fromNumber(base == "f32" ? double(static_cast<float>(*n)) : *n);
}

RpcAnswer answerRpc(SimSetting& setting, const std::optional<RpcArgument>& argument,
                    const RpcContext& context) {
    using B = SimSetting::Behaviour;
    RpcAnswer answer;
    // Answers come after 40, 60, 80 or 100 ms by call number modulo 4; call 5 waits 60 ms.
    answer.delaySeconds = 0.04 + 0.02 * static_cast<double>(context.callNumber % 4);
    // Each failure returns the answer built so far with ok cleared, so the computed delay still
    // applies.
    auto fail = [&](std::string message) {
        answer.ok = false;
        answer.error = std::move(message);
        return answer;
    };

    switch (setting.behaviour) {
    // Actions succeed on every call; whether an argument was given is not checked.
    case B::Action:
    case B::InvalidatingAction:
        answer.ok = true;
        // An invalidating action asks for Invalidate; reboot reports RpcInvalidated(reboot) as a
        // device event; any other action reports ActionComplete with its name.
        if (setting.behaviour == B::InvalidatingAction) {
            answer.followUp = RpcAnswer::FollowUp::Invalidate;
        } else if (setting.name == "reboot") {
            answer.followUp = RpcAnswer::FollowUp::DeviceEvent;
            answer.deviceEvent = "RpcInvalidated(reboot)";
        } else {
            answer.followUp = RpcAnswer::FollowUp::DeviceEvent;
            answer.deviceEvent = "ActionComplete(" + setting.name + ")";
        }
        return answer;
    case B::PointsCapture:
    case B::TextCapture:
    case B::FailingCapture:
    case B::SlowCapture:
        // Captures refuse any argument first, so a failing capture given an argument reports
        // read-only rather than the busy sensor.
        if (argument)
            return fail("Setting " + setting.name + " is read-only");
        if (setting.behaviour == B::FailingCapture)
            return fail("Capture failed: sensor busy");
        answer.ok = true;
        if (setting.behaviour == B::PointsCapture)
            answer.value = pointsCapture(context.captureNumber);
        else if (setting.behaviour == B::TextCapture)
            answer.value = textCapture(context.captureNumber);
        else {
            answer.value = slowCapture(context.captureNumber);
            // The slow capture answers after 2.5 s instead of the call-based delay.
            answer.delaySeconds = 2.5;
        }
        return answer;
    default:
        break;
    }

    if (!argument) {
        if (!setting.readable)
            return fail("Setting " + setting.name + " is write-only");
        if (setting.behaviour == B::Uptime)
            setting.value = SimValue::fromNumber(std::floor(context.elapsedSeconds));
        answer.ok = true;
        answer.value = setting.value;
        return answer;
    }
    // Writability is checked before the value's type, so a read-only setting reports read-only
    // even for a badly typed value.
    if (!setting.writable)
        return fail("Setting " + setting.name + " is read-only");
    std::string error;
    auto value = convertArgument(setting, *argument, error);
    if (!value)
        return fail(error);
    // The stored value changes only after conversion succeeded; a refused write leaves the old
    // value.
    setting.value = *value;
    answer.ok = true;
    // Every second write of such a setting echoes null, as some firmware does; the session
    // then reads the value back.
    if (setting.behaviour == B::NullEchoOnWrite && context.writeNumber % 2 == 0)
        answer.value = SimValue::null();
    else
        answer.value = setting.value;
    return answer;
}

} // namespace simcore
