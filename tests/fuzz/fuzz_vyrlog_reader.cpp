// Fuzz entry for the simulated core's log reader (playback and export read logs through it):
// any file content must open or fail with a message, and an opened log must answer every
// query over what its index claims without reading past the file.
#include "simcore/vyrlog/VyrLogReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The reader opens files by path: hand it an in-memory file through /proc.
    static const int fd = ::memfd_create("fuzz.vyr", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ::ftruncate(fd, 0) != 0)
        return 0;
    if (size > 0 && ::pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    VyrLogReader reader;
    if (!reader.open(path)) {
        if (reader.error().empty() || reader.isOpen())
            __builtin_trap();
        return 0;
    }
    if (reader.fileBytes() != size)
        __builtin_trap();
    const double inf = std::numeric_limits<double>::infinity();
    std::uint64_t records = 0;
    std::vector<VyrSample> samples;
    for (const VyrDeviceInfo& device : reader.devices()) {
        for (const VyrStreamInfo& stream : device.streams) {
            reader.forEachRecord(device.route, stream.id, -inf, inf,
                                 [&](double, const std::uint8_t*) {
                                     ++records;
                                     return true;
                                 });
            auto cursor = reader.openCursor(device.route, stream.id);
            double time = 0;
            const std::uint8_t* record = nullptr;
            while (cursor && cursor->next(time, record))
                ;
            for (const VyrColumnInfo& column : stream.columns) {
                samples.clear();
                reader.readColumn(VyrColumnRef{device.route, stream.id, column.index}, -inf, inf,
                                  samples);
                for (const VyrSample& sample : samples)
                    if (!std::isfinite(sample.value))
                        __builtin_trap();
            }
        }
    }
    // The index never claims more records than the file's bytes could hold.
    if (reader.sampleCount() > size)
        __builtin_trap();
    return 0;
}
