// Fuzz entry point for the typed binary event decoder: any bytes must decode or fail cleanly.
#include "FuzzEventHandler.h"
#include "core/RuntimeEventReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NullHandler handler;
    handleTypedEvent(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), handler);
    return 0;
}
