#pragma once

#include "core/ColumnKey.h"
#include "core/RpcModel.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What the core library reports about devices: connectable devices of a device list and,
// for every connected device, its metadata, streams and columns. Plain values compared by
// value (floats numerically: a NaN equals nothing, 0 equals -0).

// One device behind a connectable device.
struct AvailableDeviceRoute {
    QString route;
    std::optional<QString> name;

    const QString& id() const { return route; }
    // Number of hops: "" and "/" are 0, "/0/3" is 2; empty pieces are not counted.
    std::int64_t depth() const;

    friend bool operator==(const AvailableDeviceRoute&, const AvailableDeviceRoute&) = default;
};

// One connectable device: one row of the device picker.
struct AvailableDevice {
    QString url;
    QString label;
    QString kind;
    QString detail;
    std::vector<AvailableDeviceRoute> routes;

    const QString& id() const { return url; }

    friend bool operator==(const AvailableDevice&, const AvailableDevice&) = default;
};

struct DeviceMeta {
    QString serialNumber;
    QString firmwareHash;
    std::int64_t nStreams = 0;
    std::uint32_t sessionId = 0;
    QString name;

    friend bool operator==(const DeviceMeta&, const DeviceMeta&) = default;
};

struct ColumnInfo {
    ColumnKey key;
    QString name;
    QString units;
    QString dataType;
    QString description;
    std::optional<double> displayValue; // the smoothed live read-out, kept by the session

    const ColumnKey& id() const { return key; }

    friend bool operator==(const ColumnInfo&, const ColumnInfo&) = default;
};

struct StreamInfo {
    std::uint8_t streamId = 0;
    QString name;
    std::int64_t nColumns = 0; // as announced; may differ from columns.size()
    std::int64_t sampleSize = 0;
    double effectiveSamplingRate = 0;
    std::vector<ColumnInfo> columns;

    std::uint8_t id() const { return streamId; }

    friend bool operator==(const StreamInfo&, const StreamInfo&) = default;
};

// One connected device as the metadata event describes it. Identified by url + "#" + route.
struct DeviceInfo {
    QString url;
    QString route;
    DeviceMeta meta;
    std::vector<StreamInfo> streams;
    std::vector<RpcInfo> rpcs;

    QString id() const { return url + u'#' + route; }

    friend bool operator==(const DeviceInfo&, const DeviceInfo&) = default;
};

size_t qHash(const AvailableDeviceRoute& value, size_t seed = 0);
size_t qHash(const AvailableDevice& value, size_t seed = 0);
size_t qHash(const DeviceMeta& value, size_t seed = 0);
size_t qHash(const ColumnInfo& value, size_t seed = 0);
size_t qHash(const StreamInfo& value, size_t seed = 0);
size_t qHash(const DeviceInfo& value, size_t seed = 0);
