#pragma once

#include "core/RuntimeEvents.h"

#include <cstdint>

// The core's log progress with only the packet and byte counts.
inline LogProgressEvent logProgress(std::uint64_t packets, std::uint64_t bytes) {
    LogProgressEvent progress;
    progress.packets = packets;
    progress.bytes = bytes;
    return progress;
}
