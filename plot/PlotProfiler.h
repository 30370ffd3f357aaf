#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Opt-in timing lines for the cursor search and the axes and trace drawing. Switched on by
// "CORVANE_PLOT_PROFILE" (1/true/yes, any case) or else by the user default
// "PlotProfilingEnabled"; decided once per process. Runs faster than 4 ms are written at most
// once per half second per name.
namespace PlotProfiler {

bool enabled();
// Monotonic clock in nanoseconds.
std::uint64_t now();
// The start time of a timed operation: present only while profiling is on.
std::optional<std::uint64_t> start();
void finish(const char* name, std::optional<std::uint64_t> start,
            const std::function<std::string()>& details);

// The decision behind enabled(): the environment value (absent when unset) and the default.
bool decideEnabled(const std::optional<QByteArray>& environmentValue, bool userDefault);
// The throttle and the line text: the line to write for a run that started and ended at the
// given clock readings, or nothing. Updates the per-name time of the last written line.
std::optional<std::string> lineFor(const std::string& name, std::uint64_t start, std::uint64_t end,
                                   const std::function<std::string()>& details);

} // namespace PlotProfiler
