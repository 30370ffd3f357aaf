/*
 * Number rules for a setting slider's range, texts and send spacing. effectiveMaximum and
 * applyTypedMinimum pick the upper end through the same chosenMaximum, so the maximum shown and
 * the one that guards a typed minimum agree. The typing functions change the configuration in
 * place and keep its numbers finite.
 */
#include "settings/SliderRules.h"

#include "core/RpcModel.h"
#include "settings/CNumberText.h"
#include "settings/RpcSettingTerms.h"

#include <algorithm>
#include <cmath>

namespace SliderRules {

namespace {

// The companion's live value or the stored maximum, when one of them lies above the minimum.
std::optional<double> chosenMaximum(const RPCSliderConfiguration& c,
                                    std::optional<double> companionValue) {
    // The companion's value counts only while the maximum was never typed, a companion setting is
    // named, and its value is finite and above the minimum.
    if (!c.maximumEdited && c.maximumRPCName && companionValue && std::isfinite(*companionValue) &&
        *companionValue > c.minimum)
        return *companionValue;
    if (std::isfinite(c.maximum) && c.maximum > c.minimum)
        return c.maximum;
    return std::nullopt;
}

double uncappedMaximum(const RPCSliderConfiguration& c, std::optional<double> companionValue,
                       const SliderValueLimits& limits) {
    return chosenMaximum(c, companionValue).value_or(limits.above(c.minimum));
}

} // namespace

// Example: a minimum at limits.largest makes the inner min give largest and the outer max give the
// minimum, an empty range.
double effectiveMaximum(const RPCSliderConfiguration& c, std::optional<double> companionValue,
                        const SliderValueLimits& limits) {
    // A minimum at the type's largest value leaves an empty range rather than one past it.
    return std::max(c.minimum,
                    std::min(uncappedMaximum(c, companionValue, limits), limits.largest));
}

void applyTypedMinimum(RPCSliderConfiguration& c, double typed,
                       std::optional<double> companionValue, const SliderValueLimits& limits) {
    // A non-finite typed minimum keeps the current one, which then passes through the same clamp.
    if (!std::isfinite(typed))
        typed = c.minimum;
    // Below the type's top, so that Max stays above Min.
    typed = limits.clampedMinimum(typed);
    c.minimum = typed;
    // Where adding 1 no longer changes the number, the next value up is stored as typed.
    if (!chosenMaximum(c, companionValue) && !(typed + 1 > typed)) {
        c.maximum = limits.above(typed);
        c.maximumEdited = true;
    }
}

void applyTypedMaximum(RPCSliderConfiguration& c, double typed,
                       std::optional<double> companionValue, const SliderValueLimits& limits) {
    // A non-finite typed maximum keeps the maximum currently in effect; storing it as typed stops
    // the companion's value from taking over.
    if (!std::isfinite(typed))
        typed = effectiveMaximum(c, companionValue, limits);
    c.maximum = limits.clamped(typed);
    c.maximumEdited = true;
}

double clampToRange(double value, double lower, double upper) {
    // std::clamp would pass a NaN through, so it is mapped to lower; raising upper to lower keeps
    // std::clamp's lower ≤ upper precondition and collapses a reversed range to lower.
    if (std::isnan(value))
        return lower;
    return std::clamp(value, lower, std::max(lower, upper));
}

double quantized(double value, const RpcInfo& rpc) {
    if (rpc.isUnsignedIntegerRPC())
        return std::max(0.0, std::round(value));
    if (rpc.isIntegerRPC())
        return std::round(value);
    return value;
}

double tolerance(double lower, double upper) {
    // Example: a range of 0 to 1000 gives 1e-9; an empty range gives 1e-12.
    return std::max(1e-12 * std::fabs(upper - lower), 1e-12);
}

QString valueText(double value, const RpcInfo& rpc) {
    if (rpc.isIntegerRPC())
        return roundedIntegerText(value);
    return fixedRPCFloatText(value);
}

QString argumentText(double value, const RpcInfo& rpc) {
    if (rpc.isUnsignedIntegerRPC())
        return roundedIntegerText(std::max(0.0, std::round(value)));
    if (rpc.isIntegerRPC())
        return roundedIntegerText(value);
    return CNumberText::general(value, 17);
}

// Example: 10 Hz gives 100 ms; a non-finite rate also gives 100 ms; 1 Hz or below gives one
// second; above 120 Hz the spacing stays at 120 Hz, about 8.33 ms.
std::chrono::nanoseconds sendInterval(double rateHz) {
    using std::chrono::nanoseconds;
    if (!std::isfinite(rateHz))
        return nanoseconds(100'000'000);
    if (rateHz <= 1)
        return nanoseconds(1'000'000'000);
    if (rateHz > 120)
        return nanoseconds(std::llround(1e9 / 120.0));
    return nanoseconds(std::llround(1e9 / rateHz));
}

} // namespace SliderRules
