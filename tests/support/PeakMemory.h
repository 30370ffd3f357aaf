// The most memory this process held resident since the last restart(), less what it held at
// that moment: how much a piece of work needed at its peak. Linux only (/proc/self).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

class PeakMemory {
public:
    PeakMemory() { restart(); }

    void restart() {
        std::ofstream("/proc/self/clear_refs") << "5"; // resets the resident peak
        base_ = field("VmRSS:");
    }
    // Bytes above the resident size at restart(); 0 when /proc cannot tell.
    std::uint64_t growth() const {
        const std::uint64_t peak = field("VmHWM:");
        return peak > base_ ? peak - base_ : 0;
    }

private:
    static std::uint64_t field(const std::string& name) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(name, 0) == 0)
                return std::stoull(line.substr(name.size())) * 1024; // kB
        return 0;
    }

    std::uint64_t base_ = 0;
};
