#include "core/DeviceModel.h"

#include <QStringList>

std::int64_t AvailableDeviceRoute::depth() const {
    if (route.isEmpty() || route == u"/")
        return 0;
    return route.split(u'/', Qt::SkipEmptyParts).size();
}

namespace {

size_t hashOptional(const std::optional<QString>& text, size_t seed) {
    seed = qHash(text.has_value(), seed);
    return text ? qHash(*text, seed) : seed;
}

size_t hashOptional(const std::optional<double>& number, size_t seed) {
    seed = qHash(number.has_value(), seed);
    return number ? qHashNumber(*number, seed) : seed;
}

template <typename T> size_t hashList(const std::vector<T>& items, size_t seed) {
    seed = qHash(items.size(), seed);
    for (const T& item : items)
        seed = qHash(item, seed);
    return seed;
}

} // namespace

size_t qHash(const AvailableDeviceRoute& value, size_t seed) {
    return hashOptional(value.name, qHash(value.route, seed));
}

size_t qHash(const AvailableDevice& value, size_t seed) {
    return hashList(value.routes,
                    qHashMulti(seed, value.url, value.label, value.kind, value.detail));
}

size_t qHash(const DeviceMeta& value, size_t seed) {
    return qHashMulti(seed, value.serialNumber, value.firmwareHash, value.nStreams, value.sessionId,
                      value.name);
}

size_t qHash(const ColumnInfo& value, size_t seed) {
    return hashOptional(value.displayValue, qHashMulti(seed, value.key, value.name, value.units,
                                                       value.dataType, value.description));
}

size_t qHash(const StreamInfo& value, size_t seed) {
    seed = qHashMulti(seed, value.streamId, value.name, value.nColumns, value.sampleSize);
    return hashList(value.columns, qHashNumber(value.effectiveSamplingRate, seed));
}

size_t qHash(const DeviceInfo& value, size_t seed) {
    seed = qHashMulti(seed, value.url, value.route, value.meta);
    return hashList(value.rpcs, hashList(value.streams, seed));
}
