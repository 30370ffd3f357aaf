#include "simcore/SimSettings.h"

#include "core/api/corvane_core.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

namespace simcore {
namespace {

struct IntegerRange {
    double lo, hi;
};

std::optional<IntegerRange> integerRange(const std::string& base) {
    if (base == "u8")
        return IntegerRange{0, 255};
    if (base == "i8")
        return IntegerRange{-128, 127};
    if (base == "u16")
        return IntegerRange{0, 65535};
    if (base == "i16")
        return IntegerRange{-32768, 32767};
    if (base == "u32")
        return IntegerRange{0, 4294967295.0};
    if (base == "i32")
        return IntegerRange{-2147483648.0, 2147483647.0};
    if (base == "u64")
        return IntegerRange{0, 18446744073709551615.0};
    if (base == "i64")
        return IntegerRange{-9223372036854775808.0, 9223372036854775807.0};
    return std::nullopt;
}

std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

std::optional<double> parseNumber(const std::string& text) {
    const std::string t = trimmed(text);
    double value = 0;
    const char* begin = t.data();
    if (!t.empty() && t[0] == '+')
        ++begin;
    auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size() || t.empty())
        return std::nullopt;
    return value;
}

std::optional<bool> parseBool(const std::string& text) {
    std::string t = trimmed(text);
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    if (t == "true" || t == "yes" || t == "on" || t == "1")
        return true;
    if (t == "false" || t == "no" || t == "off" || t == "0")
        return false;
    return std::nullopt;
}

// The argument as a number, or nothing for text that does not read as one.
std::optional<double> numberOf(const RpcArgument& a) {
    switch (a.kind) {
    case CORVANE_RPC_ARG_BOOL:
        return a.boolValue ? 1.0 : 0.0;
    case CORVANE_RPC_ARG_STRING:
        return parseNumber(a.stringValue);
    case CORVANE_RPC_ARG_DOUBLE:
        return a.doubleValue;
    case CORVANE_RPC_ARG_I64:
        return static_cast<double>(a.i64Value);
    case CORVANE_RPC_ARG_U64:
        return static_cast<double>(a.u64Value);
    default:
        return std::nullopt;
    }
}

std::string numberText(double v) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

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
    const double peak = 100.0 + 25.0 * static_cast<double>(n % 5);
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
        const double y =
            std::sqrt(static_cast<double>(i)) * (1.0 + 0.1 * static_cast<double>(n % 4));
        points.push_back(SimValue::array({SimValue::fromNumber(i), SimValue::fromNumber(y)}));
    }
    return SimValue::object(
        {{"points", SimValue::array(std::move(points))},
         {"metadata", SimValue::object({{"name", SimValue::fromString("Slow sweep")}})}});
}

bool hasMetadata(const SimSetting& s) {
    const std::string t = trimmed(s.argType);
    return !s.unknown && !t.empty() && t != "missing";
}

} // namespace

std::string baseType(const std::string& argType) {
    return argType.substr(0, argType.find('<'));
}

std::optional<SimValue> convertArgument(const SimSetting& setting, const RpcArgument& argument,
                                        std::string& error) {
    if (!hasMetadata(setting))
        return plainValue(argument); // no type to hold it to
    const std::string base = baseType(setting.argType);
    if (base == "bool") {
        if (argument.kind == CORVANE_RPC_ARG_STRING) {
            if (auto b = parseBool(argument.stringValue))
                return SimValue::fromBool(*b);
            error = "Cannot read \"" + argument.stringValue + "\" as bool";
            return std::nullopt;
        }
        auto n = numberOf(argument);
        if (!n || std::isnan(*n)) {
            error = "Expected a bool";
            return std::nullopt;
        }
        return SimValue::fromBool(*n != 0);
    }
    if (base == "string") {
        switch (argument.kind) {
        case CORVANE_RPC_ARG_STRING:
            return SimValue::fromString(argument.stringValue);
        case CORVANE_RPC_ARG_BOOL:
            return SimValue::fromString(argument.boolValue ? "true" : "false");
        case CORVANE_RPC_ARG_I64:
            return SimValue::fromString(std::to_string(argument.i64Value));
        case CORVANE_RPC_ARG_U64:
            return SimValue::fromString(std::to_string(argument.u64Value));
        default:
            return SimValue::fromString(numberText(argument.doubleValue));
        }
    }
    auto n = numberOf(argument);
    if (!n) {
        error = "Cannot read \"" + argument.stringValue + "\" as " + base;
        return std::nullopt;
    }
    if (std::isnan(*n)) {
        error = "Not a number";
        return std::nullopt;
    }
    if (auto range = integerRange(base))
        return SimValue::fromNumber(std::clamp(std::round(*n), range->lo, range->hi));
    if (base == "f32") {
        const double limit = std::numeric_limits<float>::max();
        return SimValue::fromNumber(static_cast<float>(std::clamp(*n, -limit, limit)));
    }
    if (base == "f64") {
        if (!std::isfinite(*n)) {
            error = "Value is not finite";
            return std::nullopt;
        }
        return SimValue::fromNumber(*n);
    }
    error = "Setting type " + base + " cannot be written";
    return std::nullopt;
}

RpcAnswer answerRpc(SimSetting& setting, const std::optional<RpcArgument>& argument,
                    const RpcContext& context) {
    using B = SimSetting::Behaviour;
    RpcAnswer answer;
    answer.delaySeconds = 0.04 + 0.02 * static_cast<double>(context.callNumber % 4);
    auto fail = [&](std::string message) {
        answer.ok = false;
        answer.error = std::move(message);
        return answer;
    };

    switch (setting.behaviour) {
    case B::Action:
    case B::InvalidatingAction:
        answer.ok = true;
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
    if (!setting.writable)
        return fail("Setting " + setting.name + " is read-only");
    std::string error;
    auto value = convertArgument(setting, *argument, error);
    if (!value)
        return fail(error);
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
