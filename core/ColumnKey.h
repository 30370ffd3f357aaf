#pragma once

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

    friend bool operator==(const ColumnKey&, const ColumnKey&) = default;
    // Routes are ASCII in practice; QString compares by UTF-16 unit, which is byte order there.
    friend std::strong_ordering operator<=>(const ColumnKey& a, const ColumnKey& b) {
        if (const int c = QString::compare(a.route, b.route, Qt::CaseSensitive); c != 0)
            return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        if (auto c = a.streamId <=> b.streamId; c != 0)
            return c;
        return a.columnIndex <=> b.columnIndex;
    }
};

inline size_t qHash(const ColumnKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.route, key.streamId, key.columnIndex);
}

template <> struct std::hash<ColumnKey> {
    size_t operator()(const ColumnKey& key) const noexcept { return qHash(key); }
};
