// The device log messages the simulated devices send while streaming: ordinary lines, blank
// ones, padded ones, long multi-line ones and bursts, in a fixed cycle.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace simcore {

// Seconds between two steps of the script.
inline constexpr double logScriptInterval = 1.7;

// The (route, message) lines of one step; routes are taken from `sensorRoute` and "/".
std::vector<std::pair<std::string, std::string>>
scriptedLogMessages(uint64_t step, const std::string& hubRoute, const std::string& sensorRoute);

} // namespace simcore
