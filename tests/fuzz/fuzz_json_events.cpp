// Fuzz entry point for the JSON event line decoder: any bytes must decode or fail cleanly.
#include "FuzzEventHandler.h"
#include "core/JsonEventDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NullHandler handler;
    handleJsonEventLine(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)),
                        handler);
    return 0;
}
