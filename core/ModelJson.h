#pragma once

#include "core/ColumnKey.h"
#include "core/DeviceModel.h"
#include "core/PlotModel.h"
#include "core/RpcModel.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <stdexcept>

// JSON forms of the shared records: an object whose keys are the field names; unlisted keys
// are ignored; an optional field may be absent or null; a missing required field, a wrong
// JSON type or a number that does not fit an integer field fails the whole record.

// A decoding failure; what() is a readable description naming the failing field's path.
class JsonDecodeError : public std::runtime_error {
public:
    explicit JsonDecodeError(const QString& description);
    QString description() const { return QString::fromUtf8(what()); }
};

// decodeJson<T>(value) for ColumnKey, ViewConfig, PlotPoint, PlotSeries, AvailableDeviceRoute,
// AvailableDevice, DeviceMeta, ColumnInfo, StreamInfo, DeviceInfo, RpcInfo and JSONValue.
// JSONValue never fails on well-formed JSON. Throws JsonDecodeError.
template <typename T> T decodeJson(const QJsonValue& value);
template <> ColumnKey decodeJson<ColumnKey>(const QJsonValue& value);
template <> ViewConfig decodeJson<ViewConfig>(const QJsonValue& value);
template <> PlotPoint decodeJson<PlotPoint>(const QJsonValue& value);
template <> PlotSeries decodeJson<PlotSeries>(const QJsonValue& value);
template <> AvailableDeviceRoute decodeJson<AvailableDeviceRoute>(const QJsonValue& value);
template <> AvailableDevice decodeJson<AvailableDevice>(const QJsonValue& value);
template <> DeviceMeta decodeJson<DeviceMeta>(const QJsonValue& value);
template <> ColumnInfo decodeJson<ColumnInfo>(const QJsonValue& value);
template <> StreamInfo decodeJson<StreamInfo>(const QJsonValue& value);
template <> DeviceInfo decodeJson<DeviceInfo>(const QJsonValue& value);
template <> RpcInfo decodeJson<RpcInfo>(const QJsonValue& value);
template <> JSONValue decodeJson<JSONValue>(const QJsonValue& value);
// Parses the bytes first; malformed JSON also throws JsonDecodeError.
template <typename T> T decodeJsonBytes(QByteArrayView bytes);

// The written forms: every field under its key; absent optional fields are left out.
QJsonObject toJson(const ColumnKey& key);
QJsonObject toJson(const ViewConfig& config);
QJsonObject toJson(const PlotPoint& point);
QJsonObject toJson(const PlotSeries& series);
QJsonObject toJson(const AvailableDeviceRoute& route);
QJsonObject toJson(const AvailableDevice& device);
QJsonObject toJson(const DeviceMeta& meta);
QJsonObject toJson(const ColumnInfo& column);
QJsonObject toJson(const StreamInfo& stream);
QJsonObject toJson(const DeviceInfo& device);
QJsonObject toJson(const RpcInfo& rpc);
QJsonValue toJson(const JSONValue& value);
