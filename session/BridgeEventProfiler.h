#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

// Opt-in timing of the event path: once per second and per event name, one line
// "[Corvane] profile <name>: ..." on standard error. Process-wide and main-thread only.
class BridgeEventProfiler {
public:
    struct Cadence {
        std::uint64_t windowStart = 0;
        std::int64_t count = 0;
        std::uint64_t totalMicros = 0;
        std::int64_t totalBytes = 0;
        std::int64_t totalPoints = 0;
        std::int64_t lastSeriesCount = 0;
        std::int64_t lastPointCount = 0;
        std::optional<double> lastViewportEnd;
    };

    // The process-wide profiler; enabled is fixed at its first use from the environment
    // ("CORVANE_PLOT_PROFILE", then "CORVANE_STREAM_PROFILE") or the "PlotProfilingEnabled"
    // user default.
    static BridgeEventProfiler& shared();
    static bool enabled() { return shared().isOn(); }
    // Monotonic nanoseconds when profiling is on, else 0 (the "no start" value).
    static std::uint64_t startTime();
    static void record(const char* name, std::uint64_t start, std::optional<std::int64_t> bytes,
                       std::int64_t seriesCount, std::int64_t pointCount,
                       std::optional<double> viewportEnd) {
        shared().recordEvent(name, start, bytes, seriesCount, pointCount, viewportEnd);
    }

    // "1", "true", "yes", "on" in any letter case, not trimmed.
    static bool isEnabled(const std::optional<QString>& value);
    static std::uint64_t monotonicNanoseconds();

    // A profiler of its own (tests): fixed switch, clock and line sink.
    BridgeEventProfiler(bool on, std::function<std::uint64_t()> clock,
                        std::function<void(const std::string&)> sink);

    bool isOn() const { return on_; }
    void recordEvent(const std::string& name, std::uint64_t start,
                     std::optional<std::int64_t> bytes, std::int64_t seriesCount,
                     std::int64_t pointCount, std::optional<double> viewportEnd);
    const std::map<std::string, Cadence>& cadences() const { return cadenceByName_; }

private:
    bool on_;
    std::function<std::uint64_t()> clock_;
    std::function<void(const std::string&)> sink_;
    std::map<std::string, Cadence> cadenceByName_;
};
