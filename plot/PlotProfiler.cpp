/*
 * Times plot work and writes throttled lines to stderr. start() returns a clock reading only while
 * profiling is on, and finish() turns it into a line through lineFor. lineFor keeps, behind one
 * mutex, the time each name last wrote a line. Whether profiling is on is worked out on the first
 * call to enabled() and then fixed.
 */
#include "plot/PlotProfiler.h"

#include "core/UserDefaults.h"
#include "plot/NumericDisplayPolicy.h"

#include <QByteArray>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>

namespace PlotProfiler {
namespace {

std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::uint64_t>& lastLogByName() {
    static std::map<std::string, std::uint64_t> table;
    return table;
}

} // namespace

bool decideEnabled(const std::optional<QByteArray>& environmentValue, bool userDefault) {
    if (environmentValue) {
        const QByteArray value = environmentValue->toLower();
        // Any other value, such as "0" or "false", leaves the decision to the user default; it
        // does not force profiling off.
        if (value == "1" || value == "true" || value == "yes")
            return true;
    }
    return userDefault;
}

bool enabled() {
    // The initializer of a function-local static runs once even when several threads call it at
    // the same time; later changes to the environment or the default are not seen.
    static const bool on = [] {
        std::optional<QByteArray> env;
        if (qEnvironmentVariableIsSet("CORVANE_PLOT_PROFILE"))
            env = qgetenv("CORVANE_PLOT_PROFILE");
        return decideEnabled(env, UserDefaults::shared().boolValue("PlotProfilingEnabled", false));
    }();
    return on;
}

std::uint64_t now() {
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

std::optional<std::uint64_t> start() {
    if (!enabled())
        return std::nullopt;
    return now();
}

std::optional<std::string> lineFor(const std::string& name, std::uint64_t start, std::uint64_t end,
                                   const std::function<std::string()>& details) {
    // The clock runs in nanoseconds, so dividing by a million gives milliseconds; for example, 2
    // 500 000 ns gives 2.5 ms.
    const double elapsed = double(end - start) / 1'000'000.0;
    {
        std::lock_guard guard(lock());
        auto& table = lastLogByName();
        const auto found = table.find(name);
        const std::uint64_t last = found == table.end() ? 0 : found->second;
        // A run of 2.5 ms that comes 0.3 s after the name's last line is dropped, while any run of
        // 4 ms or more is always written. A name that has never been logged counts its last line
        // at clock zero.
        if (elapsed < 4 && end - last < 500'000'000)
            return std::nullopt;
        // The time is recorded only when a line is written, so a dropped run does not push the
        // next line back.
        table[name] = end;
    }
    // Worked example of a line: "profile name: 2.50 ms " followed by the details text. The details
    // are built only for lines that are actually written.
    return "[Corvane] profile " + name + ": " + NumericDisplayPolicy::cFixed(elapsed, 2) + " ms " +
           (details ? details() : std::string()) + "\n";
}

void finish(const char* name, std::optional<std::uint64_t> start,
            const std::function<std::string()>& details) {
    if (!start || !enabled())
        return;
    if (const auto line = lineFor(name, *start, now(), details)) {
        std::fwrite(line->data(), 1, line->size(), stderr);
        // Flushing puts the line out at once, even though stderr may be buffered.
        std::fflush(stderr);
    }
}

} // namespace PlotProfiler
