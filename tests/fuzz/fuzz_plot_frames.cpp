// Fuzz entry for the binary plot frame decoder: any bytes must decode or fail cleanly,
// without reading past the input or allocating beyond what it can hold.
#include "session/PlotFrameDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PlotSeriesNamer namer = [](const ColumnKey& key) {
        return std::make_pair(fallbackPlotLabel(key), QString());
    };
    const PlotFrameDecodeResult result =
        decodeBinaryPlotFrame(data, size, size % 2 ? namer : PlotSeriesNamer{});
    if (result.frame) {
        std::size_t points = result.frame->pointCount();
        // A decoded frame never holds more points than its bytes could carry.
        if (points * 16 > size)
            __builtin_trap();
    } else if (!result.error) {
        __builtin_trap();
    }
    return 0;
}
