/*
 * Builds the process-wide profiler and keeps per-name timing tallies in one-second windows.
 * shared() reads the switch once, from two environment variables and then a user default, and
 * sends finished lines to standard error. Callers take startTime() before the work and pass it to
 * record() afterwards. recordEvent adds each call to its name's Cadence until a second has passed
 * since the window opened. It then writes one summary line through sink_ and starts a new window
 * at that moment.
 */
#include "session/BridgeEventProfiler.h"

#include "core/UserDefaults.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace {

// C "%.<precision>f" without the process locale.
std::string fixed(double value, int precision) {
    // In fixed notation the largest finite double has 309 integer digits, so with the precisions
    // used here (at most 6) the text fits.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    // to_chars writes no terminator, so result.ptr marks where the text ends.
    return std::string(buffer, result.ptr);
}

std::optional<QString> environment(const char* name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

// A variable set to anything not accepted by isEnabled, such as "0", does not turn profiling off;
// it only falls through to the next source.
bool computeEnabled() {
    if (BridgeEventProfiler::isEnabled(environment("CORVANE_PLOT_PROFILE")))
        return true;
    if (BridgeEventProfiler::isEnabled(environment("CORVANE_STREAM_PROFILE")))
        return true;
    return UserDefaults::shared().boolValue(QStringLiteral("PlotProfilingEnabled"), false);
}

} // namespace

BridgeEventProfiler& BridgeEventProfiler::shared() {
    // As a function-local static, computeEnabled runs once, at the first call; later changes to
    // the environment or the default are not seen.
    static BridgeEventProfiler profiler(
        computeEnabled(), &BridgeEventProfiler::monotonicNanoseconds,
        [](const std::string& line) { std::fputs(line.c_str(), stderr); });
    return profiler;
}

std::uint64_t BridgeEventProfiler::monotonicNanoseconds() {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

std::uint64_t BridgeEventProfiler::startTime() {
    // 0 is what recordEvent treats as "no start", so events timed while profiling is off are
    // dropped there.
    return enabled() ? monotonicNanoseconds() : 0;
}

bool BridgeEventProfiler::isEnabled(const std::optional<QString>& value) {
    if (!value)
        return false;
    const QString lowered = value->toLower();
    return lowered == u"1" || lowered == u"true" || lowered == u"yes" || lowered == u"on";
}

BridgeEventProfiler::BridgeEventProfiler(bool on, std::function<std::uint64_t()> clock,
                                         std::function<void(const std::string&)> sink)
    : on_(on), clock_(std::move(clock)), sink_(std::move(sink)) {}

void BridgeEventProfiler::recordEvent(const std::string& name, std::uint64_t start,
                                      std::optional<std::int64_t> bytes, std::int64_t seriesCount,
                                      std::int64_t pointCount, std::optional<double> viewportEnd) {
    if (start == 0 || !on_)
        return;
    const std::uint64_t now = clock_();
    auto it = cadenceByName_.find(name);
    if (it == cadenceByName_.end())
        it = cadenceByName_.emplace(name, Cadence{now, 0, 0, 0, 0, 0, 0, std::nullopt}).first;
    Cadence& c = it->second;
    const std::int64_t count = c.count + 1;
    // If the clock reads earlier than start, that event adds no time instead of wrapping the
    // unsigned difference.
    const std::uint64_t micros = c.totalMicros + (now >= start ? (now - start) / 1000 : 0);
    const std::int64_t totalBytes = c.totalBytes + bytes.value_or(0);
    const std::int64_t totalPoints = c.totalPoints + pointCount;
    const std::uint64_t elapsed = now >= c.windowStart ? now - c.windowStart : 0;
    // Within the window the tallies grow and the window start is kept; the last-event fields are
    // overwritten by every call.
    if (elapsed < 1'000'000'000ULL) {
        c = Cadence{c.windowStart, count,       micros,     totalBytes,
                    totalPoints,   seriesCount, pointCount, viewportEnd};
        return;
    }
    // For example, 30 events over 1.5 s (elapsed 1.5e9 ns) with 4500 µs in total give 20.0/s and
    // avg=0.15 ms.
    const double rate = double(count) / (double(elapsed) / 1e9);
    const double avgMs = double(micros) / double(count) / 1000.0;
    const double avgKB = double(totalBytes) / double(count) / 1024.0;
    const double avgPoints = double(totalPoints) / double(count);
    std::string line =
        "[Corvane] profile " + name + ": " + fixed(rate, 1) + "/s avg=" + fixed(avgMs, 2) +
        " ms avgKB=" + fixed(avgKB, 1) + " avgPoints=" + fixed(avgPoints, 0) +
        " lastSeries=" + std::to_string(seriesCount) + " lastPoints=" + std::to_string(pointCount) +
        " lastViewport=" + (viewportEnd ? fixed(*viewportEnd, 6) : std::string("none")) + "\n";
    sink_(line);
    // The event that closed the window is counted in the line just written, so the new window
    // starts empty at now.
    c = Cadence{now, 0, 0, 0, 0, 0, 0, std::nullopt};
}
