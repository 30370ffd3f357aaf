#pragma once

#include "core/ColumnKey.h"
#include "core/RpcModel.h"
#include "core/UnicodeText.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What the core library reports about devices: connectable devices of a device list and,
// for every connected device, its metadata, streams and columns. Plain values compared by
// value (texts as Unicode text, see UnicodeText; floats numerically: a NaN equals nothing,
// 0 equals -0).

// One device behind a connectable device.
struct AvailableDeviceRoute {
    QString route;
    std::optional<QString> name;

    const QString& id() const { return route; }
    // Number of hops: "" and "/" are 0, "/0/3" is 2; empty pieces are not counted.
    std::int64_t depth() const;

    friend bool operator==(const AvailableDeviceRoute& a, const AvailableDeviceRoute& b) {
        return UnicodeText::equal(a.route, b.route) && UnicodeText::equal(a.name, b.name);
    }
};

// One connectable device: one row of the device picker.
struct AvailableDevice {
    QString url;
    QString label;
    QString kind;
    QString detail;
    std::vector<AvailableDeviceRoute> routes;

    const QString& id() const { return url; }

    friend bool operator==(const AvailableDevice& a, const AvailableDevice& b) {
        using UnicodeText::equal;
        return equal(a.url, b.url) && equal(a.label, b.label) && equal(a.kind, b.kind) &&
               equal(a.detail, b.detail) && a.routes == b.routes;
    }
};

struct DeviceMeta {
    QString serialNumber;
    QString firmwareHash;
    std::int64_t nStreams = 0;
    std::uint32_t sessionId = 0;
    QString name;

    friend bool operator==(const DeviceMeta& a, const DeviceMeta& b) {
        using UnicodeText::equal;
        return a.nStreams == b.nStreams && a.sessionId == b.sessionId &&
               equal(a.serialNumber, b.serialNumber) && equal(a.firmwareHash, b.firmwareHash) &&
               equal(a.name, b.name);
    }
};

struct ColumnInfo {
    ColumnKey key;
    QString name;
    QString units;
    QString dataType;
    QString description;
    std::optional<double> displayValue; // the smoothed live read-out, kept by the session

    const ColumnKey& id() const { return key; }

    friend bool operator==(const ColumnInfo& a, const ColumnInfo& b) {
        using UnicodeText::equal;
        return a.key == b.key && a.displayValue == b.displayValue && equal(a.name, b.name) &&
               equal(a.units, b.units) && equal(a.dataType, b.dataType) &&
               equal(a.description, b.description);
    }
};

struct StreamInfo {
    std::uint8_t streamId = 0;
    QString name;
    std::int64_t nColumns = 0; // as announced; may differ from columns.size()
    std::int64_t sampleSize = 0;
    double effectiveSamplingRate = 0;
    std::vector<ColumnInfo> columns;

    std::uint8_t id() const { return streamId; }

    friend bool operator==(const StreamInfo& a, const StreamInfo& b) {
        return a.streamId == b.streamId && a.nColumns == b.nColumns &&
               a.sampleSize == b.sampleSize && a.effectiveSamplingRate == b.effectiveSamplingRate &&
               UnicodeText::equal(a.name, b.name) && a.columns == b.columns;
    }
};

// One connected device as the metadata event describes it. Identified by url + "#" + route.
struct DeviceInfo {
    QString url;
    QString route;
    DeviceMeta meta;
    std::vector<StreamInfo> streams;
    std::vector<RpcInfo> rpcs;

    QString id() const { return url + u'#' + route; }

    friend bool operator==(const DeviceInfo& a, const DeviceInfo& b) {
        return UnicodeText::equal(a.url, b.url) && UnicodeText::equal(a.route, b.route) &&
               a.meta == b.meta && a.streams == b.streams && a.rpcs == b.rpcs;
    }
};

size_t qHash(const AvailableDeviceRoute& value, size_t seed = 0);
size_t qHash(const AvailableDevice& value, size_t seed = 0);
size_t qHash(const DeviceMeta& value, size_t seed = 0);
size_t qHash(const ColumnInfo& value, size_t seed = 0);
size_t qHash(const StreamInfo& value, size_t seed = 0);
size_t qHash(const DeviceInfo& value, size_t seed = 0);
