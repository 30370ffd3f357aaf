#pragma once

#include "settings/RPCSliderConfiguration.h"

#include <QString>

#include <chrono>
#include <optional>

struct RpcInfo;

// The number rules of a setting slider row: range, value texts and send spacing.
namespace SliderRules {

// The upper end: the companion's live value while the maximum was never typed (when it is a
// finite number above minimum), else the stored maximum when finite and above minimum, else
// minimum + 1 (the next value the type holds where adding 1 no longer changes the number);
// never above the largest value of the setting's type.
double effectiveMaximum(const RPCSliderConfiguration& configuration,
                        std::optional<double> companionValue, const SliderValueLimits& limits = {});

// Typing into the minimum and maximum fields; both keep the stored numbers finite and inside
// what the setting's type can hold.
void applyTypedMinimum(RPCSliderConfiguration& configuration, double typed,
                       std::optional<double> companionValue, const SliderValueLimits& limits = {});
void applyTypedMaximum(RPCSliderConfiguration& configuration, double typed,
                       std::optional<double> companionValue, const SliderValueLimits& limits = {});

// Clamps into lower...upper; a NaN gives lower.
double clampToRange(double value, double lower, double upper);
// Rounds a moved value for integer settings (unsigned ones to at least 0).
double quantized(double value, const RpcInfo& rpc);
// Changes at or below this do not count as moves.
double tolerance(double lower, double upper);

QString valueText(double value, const RpcInfo& rpc);    // the value field
QString argumentText(double value, const RpcInfo& rpc); // what the slider sends

// The spacing of slider sends for "view.rpcSliderRateLimitHz".
std::chrono::nanoseconds sendInterval(double rateHz);

inline constexpr const char* rateLimitKey = "view.rpcSliderRateLimitHz";
inline constexpr double defaultRateLimitHz = 10;

} // namespace SliderRules
