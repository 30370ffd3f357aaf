/*
 * Provides route depth and the qHash overloads that let the device records act as keys in Qt
 * hashed containers. Each overload threads one seed through exactly the fields its operator==
 * compares, with texts going through UnicodeText::hashTexts, so records that compare equal also
 * hash equally.
 */
#include "core/DeviceModel.h"

#include <QStringList>

// Counts the non-empty pieces between slashes: "/0//3/" splits into "0" and "3", giving 2.
std::int64_t AvailableDeviceRoute::depth() const {
    if (route.isEmpty() || route == u"/")
        return 0;
    return route.split(u'/', Qt::SkipEmptyParts).size();
}

namespace {

// Hashes presence before the value, so an empty optional and one holding a number feed different
// inputs into the seed.
size_t hashOptional(const std::optional<double>& number, size_t seed) {
    seed = qHash(number.has_value(), seed);
    return number ? qHashNumber(*number, seed) : seed;
}

// Hashes the length first, so moving an element from one chained list to the next, as between
// streams and rpcs, changes what is hashed.
template <typename T> size_t hashList(const std::vector<T>& items, size_t seed) {
    seed = qHash(items.size(), seed);
    for (const T& item : items)
        seed = qHash(item, seed);
    return seed;
}

// Texts hash by their composed form, so canonically equivalent texts hash equally.
using UnicodeText::hashTexts;

} // namespace

size_t qHash(const AvailableDeviceRoute& value, size_t seed) {
    return hashTexts(seed, value.route, value.name);
}

size_t qHash(const AvailableDevice& value, size_t seed) {
    return hashList(value.routes,
                    hashTexts(seed, value.url, value.label, value.kind, value.detail));
}

size_t qHash(const DeviceMeta& value, size_t seed) {
    return qHashMulti(hashTexts(seed, value.serialNumber, value.firmwareHash, value.name),
                      value.nStreams, value.sessionId);
}

size_t qHash(const ColumnInfo& value, size_t seed) {
    seed = hashTexts(qHash(value.key, seed), value.name, value.units, value.dataType,
                     value.description);
    return hashOptional(value.displayValue, seed);
}

size_t qHash(const StreamInfo& value, size_t seed) {
    seed =
        hashTexts(qHashMulti(seed, value.streamId, value.nColumns, value.sampleSize), value.name);
    return hashList(value.columns, qHashNumber(value.effectiveSamplingRate, seed));
}

size_t qHash(const DeviceInfo& value, size_t seed) {
    seed = qHash(value.meta, hashTexts(seed, value.url, value.route));
    return hashList(value.rpcs, hashList(value.streams, seed));
}
