#include "settings/SliderRules.h"

#include "core/RpcModel.h"
#include "settings/CNumberText.h"
#include "settings/RpcSettingTerms.h"

#include <algorithm>
#include <cmath>

namespace SliderRules {

namespace {

double uncappedMaximum(const RPCSliderConfiguration& c, std::optional<double> companionValue) {
    if (!c.maximumEdited && c.maximumRPCName && companionValue && std::isfinite(*companionValue) &&
        *companionValue > c.minimum)
        return *companionValue;
    if (std::isfinite(c.maximum) && c.maximum > c.minimum)
        return c.maximum;
    return c.minimum + 1;
}

} // namespace

double effectiveMaximum(const RPCSliderConfiguration& c, std::optional<double> companionValue,
                        const SliderValueLimits& limits) {
    // A minimum at the type's largest value leaves an empty range rather than one past it.
    return std::max(c.minimum, std::min(uncappedMaximum(c, companionValue), limits.largest));
}

void applyTypedMinimum(RPCSliderConfiguration& c, double typed,
                       std::optional<double> companionValue, const SliderValueLimits& limits) {
    if (!std::isfinite(typed))
        typed = c.minimum;
    typed = limits.clamped(typed);
    c.minimum = typed;
    if (!(uncappedMaximum(c, companionValue) > typed)) {
        c.maximum = limits.clamped(typed + 1);
        c.maximumEdited = true;
    }
}

void applyTypedMaximum(RPCSliderConfiguration& c, double typed,
                       std::optional<double> companionValue, const SliderValueLimits& limits) {
    if (!std::isfinite(typed))
        typed = effectiveMaximum(c, companionValue, limits);
    c.maximum = limits.clamped(typed);
    c.maximumEdited = true;
}

double clampToRange(double value, double lower, double upper) {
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
