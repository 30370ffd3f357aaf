#pragma once

#include <cmath>

// Signals of 500 samples at 100 Hz whose spectrum passes the largest double, each with the
// frequency of its peak: a sine near the top of the range and the largest alternation.
namespace HugeSignals {

struct Signal {
    const char* name;
    double (*value)(int sample);
    double peakHz;
};

inline constexpr int sampleRate = 100;
inline constexpr int samples = 500;

inline const Signal all[] = {
    {"1.79e308 sin(i/10)", [](int i) { return 1.79e308 * std::sin(i / 10.0); }, 1.6},
    {"±1.7e308 alternating", [](int i) { return i % 2 ? 1.7e308 : -1.7e308; }, 50},
};

} // namespace HugeSignals
