// Fuzz entry for the per-device board layouts kept as JSON text in the user defaults (any
// text can be there: edited by hand, written by another version): any text must give a
// store, and a store that decodes must encode and decode back to itself.
#include "sidebar/BoardViewLayouts.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const BoardViewLayoutStore store = BoardViewLayoutStore::fromRawValue(text);
    const bool decodes = BoardViewLayoutStore::decodes(text);
    if (!decodes && !store.boards.empty())
        __builtin_trap();
    if (const auto raw = store.rawValue()) {
        if (!store.boards.empty() && !(BoardViewLayoutStore::fromRawValue(*raw) == store))
            __builtin_trap();
    }
    return 0;
}
