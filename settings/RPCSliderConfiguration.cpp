/*
 * Works out the range of doubles a setting's numeric type can hold, and builds a new slider's
 * range from the setting and an optional companion setting. SliderValueLimits::ofType looks the
 * type name up in a fixed table. clamped, clampedMinimum and above then keep bounds inside that
 * range, stepping by whole units or by the next representable value. make picks the first maximum
 * and passes it through the same limits.
 */
#include "settings/RPCSliderConfiguration.h"

#include "core/RpcModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

SliderValueLimits SliderValueLimits::ofType(const QString& baseType) {
    struct Limit {
        const char* type;
        double lowest;
        double largest; // the largest double not above the type's largest value
    };
    // The tops of u64 and i64 cannot be held exactly as doubles, so their entries use the largest
    // double below 2^64 or 2^63. Only f32 is marked single precision.
    static const Limit limits[] = {
        {"u8", 0.0, 255.0},
        {"u16", 0.0, 65535.0},
        {"u32", 0.0, 4294967295.0},
        {"u64", 0.0, std::nextafter(0x1p64, 0.0)},
        {"i8", -128.0, 127.0},
        {"i16", -32768.0, 32767.0},
        {"i32", -2147483648.0, 2147483647.0},
        {"i64", -0x1p63, std::nextafter(0x1p63, 0.0)},
        {"f32", -double(FLT_MAX), double(FLT_MAX)},
        {"f64", -DBL_MAX, DBL_MAX},
    };
    for (const Limit& limit : limits)
        if (baseType == QLatin1StringView(limit.type))
            return {limit.lowest, limit.largest, baseType == QLatin1StringView("f32")};
    // An unknown type name gets the default, unbounded limits.
    return {};
}

SliderValueLimits SliderValueLimits::of(const RpcInfo& rpc) {
    return ofType(rpc.baseArgType());
}

double SliderValueLimits::clamped(double value) const {
    // A NaN is handed back before std::clamp, so it is never moved to a bound.
    if (std::isnan(value))
        return value;
    return std::clamp(value, lowest, largest);
}

namespace {

// The next number after value towards `towards` that the type holds: one whole step where that
// still changes the number, else the next float or double.
double nextValue(double value, double towards, bool singlePrecision) {
    // Adding ±1 stops changing a double once the gap between neighbouring doubles exceeds 1, as
    // near the top of u64; there the next representable value is used. For 255 towards 0 the
    // result is 254.
    const double step = towards > value ? value + 1 : value - 1;
    if (step != value)
        return step;
    if (singlePrecision)
        return double(std::nextafter(float(value), float(towards)));
    return std::nextafter(value, towards);
}

} // namespace

double SliderValueLimits::clampedMinimum(double value) const {
    if (std::isnan(value))
        return value;
    // For u8 the top is 254, so a minimum is kept within 0...254; unbounded limits keep infinity.
    // max(lowest, top) keeps std::clamp's lower bound from exceeding its upper one.
    const double top = std::isfinite(largest) ? nextValue(largest, lowest, singlePrecision)
                                              : largest;
    return std::clamp(value, lowest, std::max(lowest, top));
}

double SliderValueLimits::above(double value) const {
    if (!std::isfinite(value))
        return value;
    // For u8, above(255) computes 256 and clamps it back to 255; an infinite or NaN value is
    // returned as it is.
    return clamped(nextValue(value, std::numeric_limits<double>::infinity(), singlePrecision));
}

RPCSliderConfiguration RPCSliderConfiguration::make(const RpcInfo& rpc, const RpcInfo* companion) {
    RPCSliderConfiguration configuration;
    configuration.route = rpc.route;
    configuration.name = rpc.name;
    configuration.minimum = 0;
    std::optional<double> companionValue;
    if (companion && companion->value)
        companionValue = companion->value->numberValue();
    std::optional<double> current;
    if (rpc.value)
        current = rpc.value->numberValue();
    if (companionValue && std::isfinite(*companionValue) && *companionValue > 0) {
        configuration.maximum = *companionValue;
    } else if (current && std::isfinite(*current) && *current != 0) {
        // Rounds the magnitude up to a power of ten: 37 or -37 gives 100, 0.02 gives 0.1, and 100
        // stays 100. For a u8 setting holding 200, the 1000 found here is clamped below to 255.
        const double power = std::pow(10.0, std::ceil(std::log10(std::fabs(*current))));
        configuration.maximum = std::isfinite(power) ? power : std::numeric_limits<double>::max();
    } else {
        configuration.maximum = 1;
    }
    // A range past what the setting can hold would only offer values the device refuses.
    configuration.maximum = SliderValueLimits::of(rpc).clamped(configuration.maximum);
    if (companion && companion->isNumericRPC())
        configuration.maximumRPCName = companion->name;
    configuration.maximumEdited = false;
    configuration.isExpanded = true;
    return configuration;
}

size_t qHash(const RPCSliderConfiguration& c, size_t seed) {
    seed = qHashMulti(seed, c.route, c.name, qHashNumber(c.minimum), qHashNumber(c.maximum));
    // The 1 or 0 tag separates a present companion name from an absent one before the name is
    // mixed in.
    seed = c.maximumRPCName ? qHashMulti(seed, 1, *c.maximumRPCName) : qHashMulti(seed, 0);
    return qHashMulti(seed, c.maximumEdited, c.isExpanded);
}
