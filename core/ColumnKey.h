#pragma once

#include "core/UnicodeText.h"

#include <QHashFunctions>
#include <QString>

#include <compare>
#include <cstdint>
#include <functional>

// One data column: the column of a stream of one device. Ordered by route, stream id,
// column index, so every list made from a set of keys comes out in one fixed order.
struct ColumnKey {
    QString route;
    std::uint8_t streamId = 0;
    std::int64_t columnIndex = 0;

    // Routes compare as Unicode text: canonically equivalent routes name the same device.
    friend bool operator==(const ColumnKey& a, const ColumnKey& b) {
        return a.streamId == b.streamId && a.columnIndex == b.columnIndex &&
               UnicodeText::equal(a.route, b.route);
    }
    // Routes order by Unicode scalar value (byte order for the ASCII routes in use).
    friend std::weak_ordering operator<=>(const ColumnKey& a, const ColumnKey& b) {
        if (const int c = UnicodeText::compare(a.route, b.route); c != 0)
            return c < 0 ? std::weak_ordering::less : std::weak_ordering::greater;
        if (auto c = a.streamId <=> b.streamId; c != 0)
            return c;
        return a.columnIndex <=> b.columnIndex;
    }
};

inline size_t qHash(const ColumnKey& key, size_t seed = 0) {
    return qHashMulti(UnicodeText::hash(key.route, seed), key.streamId, key.columnIndex);
}

template <> struct std::hash<ColumnKey> {
    size_t operator()(const ColumnKey& key) const noexcept { return qHash(key); }
};
