/*
 * Implements strict JSON reading and writing for the model records. JsonFieldReader wraps one
 * object and its dotted path; each accessor fetches a member through required or optional, checks
 * its JSON type and range, and throws JsonDecodeError with a message naming the full path. Record
 * readers nest readers and pass paths like "streams[0].columns[3].key", while decodeJson and
 * decodeJsonBytes expose them with an empty top path. The toJson overloads write the same key
 * names and omit optional members that are empty, which the readers take back as absent.
 */
#include "core/ModelJson.h"

#include "core/JsonFieldReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

JsonDecodeError::JsonDecodeError(const QString& description)
    : std::runtime_error(description.toStdString()) {}

// Always throws, which is why it is [[noreturn]] and callers need no return after it.
void failJson(const QString& description) {
    throw JsonDecodeError(description);
}

// Only JSON numbers qualify; strings holding digits and booleans yield none.
std::optional<std::int64_t> exactJsonInteger(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    // toInteger gives its fallback unless the number is exactly a 64-bit integer; two
    // different fallbacks tell a real value from the fallback.
    const qint64 a = value.toInteger(1);
    const qint64 b = value.toInteger(2);
    // Example: 3.0 gives 3 for both fallbacks, so 3 is returned; 3.5 gives 1 and 2, which differ,
    // so none is returned.
    if (a != b)
        return std::nullopt;
    return a;
}

std::optional<std::uint64_t> exactJsonUnsigned(const QJsonValue& value) {
    // A negative exact integer is rejected outright rather than falling through to the double
    // check below.
    if (const auto integer = exactJsonInteger(value))
        return *integer >= 0 ? std::optional<std::uint64_t>(std::uint64_t(*integer)) : std::nullopt;
    if (!value.isDouble())
        return std::nullopt;
    // Above the signed range the parser keeps only a double.
    const double number = value.toDouble();
    // Accepts whole numbers from 2^63 up to but not including 2^64, the range above what
    // exactJsonInteger can hold; 2^64 and above fail.
    if (std::trunc(number) == number && number >= 9223372036854775808.0 &&
        number < 18446744073709551616.0)
        return std::uint64_t(number);
    return std::nullopt;
}

// The error names the path when there is one, so a nested reader reports "Expected an object at
// "devices[0].meta"" while the top level says only "Expected an object".
JsonFieldReader::JsonFieldReader(const QJsonValue& value, QString path) : path_(std::move(path)) {
    if (!value.isObject())
        failJson(path_.isEmpty() ? QStringLiteral("Expected an object")
                                 : QStringLiteral("Expected an object at \"%1\"").arg(path_));
    object_ = value.toObject();
}

// Keys join the reader's path with a dot: path "devices[0]" and key "url" give "devices[0].url";
// at the top the key stands alone.
QString JsonFieldReader::pathOf(const char* key) const {
    const QString name = QString::fromLatin1(key);
    return path_.isEmpty() ? name : path_ + u'.' + name;
}

QJsonValue JsonFieldReader::required(const char* key) const {
    const auto it = object_.constFind(QLatin1StringView(key));
    if (it == object_.constEnd())
        failJson(QStringLiteral("Missing key \"%1\"").arg(pathOf(key)));
    // An explicit null fails a required member like a missing key but with its own message, so
    // "x": null and no "x" are reported differently.
    if (it->isNull())
        failJson(QStringLiteral("Expected a value at \"%1\" but found null").arg(pathOf(key)));
    return *it;
}

std::optional<QJsonValue> JsonFieldReader::optional(const char* key) const {
    const auto it = object_.constFind(QLatin1StringView(key));
    // Absent and null both become none, so the optional accessors treat them alike.
    if (it == object_.constEnd() || it->isNull())
        return std::nullopt;
    return *it;
}

namespace {

QString expectString(const QJsonValue& value, const QString& path) {
    if (!value.isString())
        failJson(QStringLiteral("Expected a string at \"%1\"").arg(path));
    return value.toString();
}

// QJsonValue keeps every JSON number as Double, so integers pass this check too; wholeness and
// range are left to the callers.
double expectNumber(const QJsonValue& value, const QString& path) {
    if (!value.isDouble())
        failJson(QStringLiteral("Expected a number at \"%1\"").arg(path));
    return value.toDouble();
}

std::int64_t expectInteger(const QJsonValue& value, const QString& path, std::int64_t min,
                           std::int64_t max) {
    // The number check runs first so that a string or boolean reports "Expected a number" instead
    // of the integer range message.
    expectNumber(value, path);
    const auto integer = exactJsonInteger(value);
    // Fractions, values beyond 64 bits and values outside [min, max] share one message; for
    // streamId (0 to 255) the value 256 reads "does not fit an integer from 0 to 255".
    if (!integer || *integer < min || *integer > max)
        failJson(QStringLiteral("Number at \"%1\" does not fit an integer from %2 to %3")
                     .arg(path)
                     .arg(min)
                     .arg(max));
    return *integer;
}

// Rejects negatives, fractions and anything from 2^64 upward, all with the same message.
std::uint64_t expectUnsigned(const QJsonValue& value, const QString& path) {
    expectNumber(value, path);
    const auto integer = exactJsonUnsigned(value);
    if (!integer)
        failJson(
            QStringLiteral("Number at \"%1\" does not fit an unsigned 64-bit integer").arg(path));
    return *integer;
}

} // namespace

QString JsonFieldReader::string(const char* key) const {
    return expectString(required(key), pathOf(key));
}

std::optional<QString> JsonFieldReader::optionalString(const char* key) const {
    const auto member = optional(key);
    // A present member of the wrong type still fails; only absence or null yields none.
    return member ? std::optional<QString>(expectString(*member, pathOf(key))) : std::nullopt;
}

double JsonFieldReader::number(const char* key) const {
    return expectNumber(required(key), pathOf(key));
}

std::optional<double> JsonFieldReader::optionalNumber(const char* key) const {
    const auto member = optional(key);
    return member ? std::optional<double>(expectNumber(*member, pathOf(key))) : std::nullopt;
}

bool JsonFieldReader::flag(const char* key) const {
    const QJsonValue value = required(key);
    // Only JSON true and false are accepted; 0, 1 and "true" fail.
    if (!value.isBool())
        failJson(QStringLiteral("Expected true or false at \"%1\"").arg(pathOf(key)));
    return value.toBool();
}

// min and max default to the full int64 range, so integer("nStreams") only requires a whole number
// that fits.
std::int64_t JsonFieldReader::integer(const char* key, std::int64_t min, std::int64_t max) const {
    return expectInteger(required(key), pathOf(key), min, max);
}

std::optional<std::int64_t> JsonFieldReader::optionalInteger(const char* key, std::int64_t min,
                                                             std::int64_t max) const {
    const auto member = optional(key);
    if (!member)
        return std::nullopt;
    return expectInteger(*member, pathOf(key), min, max);
}

std::uint64_t JsonFieldReader::unsignedInteger(const char* key) const {
    return expectUnsigned(required(key), pathOf(key));
}

std::optional<std::uint64_t> JsonFieldReader::optionalUnsigned(const char* key) const {
    const auto member = optional(key);
    if (!member)
        return std::nullopt;
    return expectUnsigned(*member, pathOf(key));
}

// ---- Record readers -----------------------------------------------------------------------

ColumnKey columnKeyFromJson(const QJsonValue& value, const QString& path) {
    const JsonFieldReader fields(value, path);
    // streamId is range-checked before the cast to uint8, so the narrowing never wraps;
    // columnIndex accepts any signed 64-bit value.
    return ColumnKey{fields.string("route"), std::uint8_t(fields.integer("streamId", 0, 255)),
                     fields.integer("columnIndex")};
}

JSONValue jsonValueFromJson(const QJsonValue& value) {
    // Maps each QJsonValue kind onto the matching JSONValue, recursing into arrays and objects;
    // Null and Undefined both fall through to JSONValue::null().
    switch (value.type()) {
    case QJsonValue::Bool:
        return JSONValue::boolean(value.toBool());
    case QJsonValue::Double:
        // A number that is exactly a 64-bit integer goes through qint64 before becoming a double;
        // any other number keeps its double value.
        if (const auto integer = exactJsonInteger(value))
            return JSONValue::number(double(*integer));
        return JSONValue::number(value.toDouble());
    case QJsonValue::String:
        return JSONValue::string(value.toString());
    case QJsonValue::Array: {
        JSONValue::Array elements;
        const QJsonArray array = value.toArray();
        elements.reserve(size_t(array.size()));
        for (const QJsonValue& element : array)
            elements.push_back(jsonValueFromJson(element));
        return JSONValue::array(std::move(elements));
    }
    case QJsonValue::Object: {
        JSONValue::Object members;
        const QJsonObject object = value.toObject();
        // QJsonObject keys are unique, so insert_or_assign adds each member once.
        for (auto it = object.begin(); it != object.end(); ++it)
            members.insert_or_assign(it.key(), jsonValueFromJson(it.value()));
        return JSONValue::object(std::move(members));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return JSONValue::null();
}

namespace {

AvailableDeviceRoute availableDeviceRouteFromJson(const QJsonValue& value, const QString& path) {
    const JsonFieldReader fields(value, path);
    // route is required; name may be absent or null and then stays empty.
    return AvailableDeviceRoute{fields.string("route"), fields.optionalString("name")};
}

DeviceMeta deviceMetaFromJson(const QJsonValue& value, const QString& path) {
    const JsonFieldReader fields(value, path);
    return DeviceMeta{
        fields.string("serialNumber"), fields.string("firmwareHash"), fields.integer("nStreams"),
        std::uint32_t(fields.integer("sessionId", 0, 4294967295LL)), fields.string("name")};
}

ColumnInfo columnInfoFromJson(const QJsonValue& value, const QString& path) {
    const JsonFieldReader fields(value, path);
    return ColumnInfo{columnKeyFromJson(fields.required("key"), fields.pathOf("key")),
                      fields.string("name"),
                      fields.string("units"),
                      fields.string("dataType"),
                      fields.string("description"),
                      fields.optionalNumber("displayValue")};
}

StreamInfo streamInfoFromJson(const QJsonValue& value, const QString& path) {
    const JsonFieldReader fields(value, path);
    // Fields are read in order and the first failure stops the record, so a message names only the
    // earliest bad field.
    StreamInfo stream;
    stream.streamId = std::uint8_t(fields.integer("streamId", 0, 255));
    stream.name = fields.string("name");
    stream.nColumns = fields.integer("nColumns");
    stream.sampleSize = fields.integer("sampleSize");
    stream.effectiveSamplingRate = fields.number("effectiveSamplingRate");
    // columns is required, even when empty; its length is not checked against nColumns.
    stream.columns = fields.list<ColumnInfo>("columns", columnInfoFromJson);
    return stream;
}

RpcInfo rpcInfoFromJson(const QJsonValue& value, const QString& path) {
    const JsonFieldReader fields(value, path);
    RpcInfo rpc;
    rpc.route = fields.string("route");
    rpc.name = fields.string("name");
    rpc.size = fields.integer("size");
    rpc.permissions = fields.string("permissions");
    rpc.argType = fields.string("argType");
    rpc.readable = fields.flag("readable");
    rpc.writable = fields.flag("writable");
    rpc.persistent = fields.flag("persistent");
    rpc.unknown = fields.flag("unknown");
    // value may hold any JSON shape; absent or null leaves rpc.value empty.
    if (const auto member = fields.optional("value"))
        rpc.value = jsonValueFromJson(*member);
    return rpc;
}

ViewConfig viewConfigFromJson(const QJsonValue& value, const QString& path) {
    const JsonFieldReader fields(value, path);
    ViewConfig config;
    // Enumerated fields must be strings matching a known raw text; anything else fails with
    // "Unknown value" naming the offending text and its path.
    config.mode = fields.enumeration<PlotMode>("mode");
    config.windowSeconds = fields.number("windowSeconds");
    config.resolutionMultiplier = fields.integer("resolutionMultiplier");
    config.plotWidthPixels = fields.integer("plotWidthPixels");
    config.decimationMethod = fields.enumeration<DecimationMethod>("decimationMethod");
    config.detrend = fields.enumeration<DetrendMethod>("detrend");
    config.fftLogX = fields.flag("fftLogX");
    config.fftLogY = fields.flag("fftLogY");
    return config;
}

PlotPoint plotPointFromJson(const QJsonValue& value, const QString& path) {
    const JsonFieldReader fields(value, path);
    return PlotPoint{fields.number("x"), fields.number("y")};
}

PlotSeries plotSeriesFromJson(const QJsonValue& value, const QString& path) {
    const JsonFieldReader fields(value, path);
    PlotSeries series;
    series.key = columnKeyFromJson(fields.required("key"), fields.pathOf("key"));
    series.label = fields.string("label");
    series.units = fields.string("units");
    series.sampleRate = fields.number("sampleRate");
    // The decoded point list passes through makePlotPoints before being stored in the series.
    series.points = makePlotPoints(fields.list<PlotPoint>("points", plotPointFromJson));
    return series;
}

} // namespace

AvailableDevice availableDeviceFromJson(const QJsonValue& value, const QString& path) {
    const JsonFieldReader fields(value, path);
    AvailableDevice device;
    device.url = fields.string("url");
    device.label = fields.string("label");
    device.kind = fields.string("kind");
    device.detail = fields.string("detail");
    // routes may be absent or null, which reads as an empty list; a present non-array value still
    // fails.
    device.routes =
        fields.optionalList<AvailableDeviceRoute>("routes", availableDeviceRouteFromJson);
    return device;
}

DeviceInfo deviceInfoFromJson(const QJsonValue& value, const QString& path) {
    const JsonFieldReader fields(value, path);
    DeviceInfo device;
    device.url = fields.string("url");
    device.route = fields.string("route");
    // meta is required and read with the path "meta" under this device's path.
    device.meta = deviceMetaFromJson(fields.required("meta"), fields.pathOf("meta"));
    device.streams = fields.list<StreamInfo>("streams", streamInfoFromJson);
    device.rpcs = fields.list<RpcInfo>("rpcs", rpcInfoFromJson);
    return device;
}

// ---- decodeJson ---------------------------------------------------------------------------

template <> ColumnKey decodeJson<ColumnKey>(const QJsonValue& v) {
    // Each specialization starts from an empty path, so messages name top-level keys bare, as in
    // "Missing key "route"".
    return columnKeyFromJson(v, {});
}
template <> ViewConfig decodeJson<ViewConfig>(const QJsonValue& v) {
    return viewConfigFromJson(v, {});
}
template <> PlotPoint decodeJson<PlotPoint>(const QJsonValue& v) {
    return plotPointFromJson(v, {});
}
template <> PlotSeries decodeJson<PlotSeries>(const QJsonValue& v) {
    return plotSeriesFromJson(v, {});
}
template <> AvailableDeviceRoute decodeJson<AvailableDeviceRoute>(const QJsonValue& v) {
    return availableDeviceRouteFromJson(v, {});
}
template <> AvailableDevice decodeJson<AvailableDevice>(const QJsonValue& v) {
    return availableDeviceFromJson(v, {});
}
template <> DeviceMeta decodeJson<DeviceMeta>(const QJsonValue& v) {
    return deviceMetaFromJson(v, {});
}
template <> ColumnInfo decodeJson<ColumnInfo>(const QJsonValue& v) {
    return columnInfoFromJson(v, {});
}
template <> StreamInfo decodeJson<StreamInfo>(const QJsonValue& v) {
    return streamInfoFromJson(v, {});
}
template <> DeviceInfo decodeJson<DeviceInfo>(const QJsonValue& v) {
    return deviceInfoFromJson(v, {});
}
template <> RpcInfo decodeJson<RpcInfo>(const QJsonValue& v) {
    return rpcInfoFromJson(v, {});
}
template <> JSONValue decodeJson<JSONValue>(const QJsonValue& v) {
    return jsonValueFromJson(v);
}

QJsonValue parseJsonBytes(QByteArrayView bytes) {
    // QJsonDocument takes only objects and arrays at the top; wrap to accept any value.
    QJsonParseError error;
    // Wrapping in brackets lets a bare scalar parse: "42" becomes "[42]", an array of one element,
    // and that element is returned.
    const QByteArray wrapped = QByteArray("[") + bytes.toByteArray() + QByteArray("]");
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    // A second value gets through the wrapper as a second element: "1,2" parses as [1,2] and fails
    // as "not one value", as does empty input, which parses as [].
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        failJson(QStringLiteral("Malformed JSON: %1")
                     .arg(error.error != QJsonParseError::NoError
                              ? error.errorString()
                              : QStringLiteral("not one value")));
    return document.array().at(0);
}

template <typename T> T decodeJsonBytes(QByteArrayView bytes) {
    // Parses first, so malformed text fails with "Malformed JSON" before any field is read.
    return decodeJson<T>(parseJsonBytes(bytes));
}

// Explicit instantiations for the twelve record types that have a decodeJson specialization here,
// so callers in other files can use decodeJsonBytes with them.
template ColumnKey decodeJsonBytes<ColumnKey>(QByteArrayView);
template ViewConfig decodeJsonBytes<ViewConfig>(QByteArrayView);
template PlotPoint decodeJsonBytes<PlotPoint>(QByteArrayView);
template PlotSeries decodeJsonBytes<PlotSeries>(QByteArrayView);
template AvailableDeviceRoute decodeJsonBytes<AvailableDeviceRoute>(QByteArrayView);
template AvailableDevice decodeJsonBytes<AvailableDevice>(QByteArrayView);
template DeviceMeta decodeJsonBytes<DeviceMeta>(QByteArrayView);
template ColumnInfo decodeJsonBytes<ColumnInfo>(QByteArrayView);
template StreamInfo decodeJsonBytes<StreamInfo>(QByteArrayView);
template DeviceInfo decodeJsonBytes<DeviceInfo>(QByteArrayView);
template RpcInfo decodeJsonBytes<RpcInfo>(QByteArrayView);
template JSONValue decodeJsonBytes<JSONValue>(QByteArrayView);

// ---- toJson -------------------------------------------------------------------------------

namespace {
// Each element is written by the toJson overload for its type, in vector order.
template <typename T> QJsonArray arrayOf(const std::vector<T>& items) {
    QJsonArray array;
    for (const T& item : items)
        array.append(toJson(item));
    return array;
}
} // namespace

QJsonObject toJson(const ColumnKey& key) {
    // Writes the same three keys columnKeyFromJson reads; streamId is widened to int, and reading
    // it back enforces 0 to 255.
    return {{"route", key.route},
            {"streamId", int(key.streamId)},
            {"columnIndex", qint64(key.columnIndex)}};
}

QJsonObject toJson(const ViewConfig& config) {
    return {{"mode", rawText(config.mode)},
            {"windowSeconds", config.windowSeconds},
            {"resolutionMultiplier", qint64(config.resolutionMultiplier)},
            {"plotWidthPixels", qint64(config.plotWidthPixels)},
            {"decimationMethod", rawText(config.decimationMethod)},
            {"detrend", rawText(config.detrend)},
            {"fftLogX", config.fftLogX},
            {"fftLogY", config.fftLogY}};
}

QJsonObject toJson(const PlotPoint& point) {
    return {{"x", point.x}, {"y", point.y}};
}

QJsonObject toJson(const PlotSeries& series) {
    return {{"key", toJson(series.key)},
            {"label", series.label},
            {"units", series.units},
            {"sampleRate", series.sampleRate},
            {"points", arrayOf(series.pointList())}};
}

QJsonObject toJson(const AvailableDeviceRoute& route) {
    QJsonObject object{{"route", route.route}};
    // name is written only when present; a missing key reads back as none, so the round trip keeps
    // the difference.
    if (route.name)
        object.insert("name", *route.name);
    return object;
}

QJsonObject toJson(const AvailableDevice& device) {
    // routes is always written, even when empty, and reads back as an empty list.
    return {{"url", device.url},
            {"label", device.label},
            {"kind", device.kind},
            {"detail", device.detail},
            {"routes", arrayOf(device.routes)}};
}

QJsonObject toJson(const DeviceMeta& meta) {
    // sessionId is widened to qint64 so the uint32 value stays non-negative; the reader takes it
    // back within 0 to 4294967295.
    return {{"serialNumber", meta.serialNumber},
            {"firmwareHash", meta.firmwareHash},
            {"nStreams", qint64(meta.nStreams)},
            {"sessionId", qint64(meta.sessionId)},
            {"name", meta.name}};
}

QJsonObject toJson(const ColumnInfo& column) {
    QJsonObject object{{"key", toJson(column.key)},
                       {"name", column.name},
                       {"units", column.units},
                       {"dataType", column.dataType},
                       {"description", column.description}};
    // displayValue is omitted when none, matching optionalNumber on the read side.
    if (column.displayValue)
        object.insert("displayValue", *column.displayValue);
    return object;
}

QJsonObject toJson(const StreamInfo& stream) {
    return {{"streamId", int(stream.streamId)},
            {"name", stream.name},
            {"nColumns", qint64(stream.nColumns)},
            {"sampleSize", qint64(stream.sampleSize)},
            {"effectiveSamplingRate", stream.effectiveSamplingRate},
            {"columns", arrayOf(stream.columns)}};
}

QJsonObject toJson(const DeviceInfo& device) {
    return {{"url", device.url},
            {"route", device.route},
            {"meta", toJson(device.meta)},
            {"streams", arrayOf(device.streams)},
            {"rpcs", arrayOf(device.rpcs)}};
}

QJsonObject toJson(const RpcInfo& rpc) {
    QJsonObject object{{"route", rpc.route},       {"name", rpc.name},
                       {"size", qint64(rpc.size)}, {"permissions", rpc.permissions},
                       {"argType", rpc.argType},   {"readable", rpc.readable},
                       {"writable", rpc.writable}, {"persistent", rpc.persistent},
                       {"unknown", rpc.unknown}};
    // value is written only when present; its absence reads back as an empty rpc.value.
    if (rpc.value)
        object.insert("value", toJson(*rpc.value));
    return object;
}

QJsonValue toJson(const JSONValue& value) {
    // Each kind returns from its own case; only null leaves the switch and reaches the Null return
    // below.
    switch (value.kind()) {
    case JSONValue::Kind::string:
        return *value.stringValue();
    case JSONValue::Kind::number:
        return *value.numberValue();
    case JSONValue::Kind::boolean:
        return *value.boolValue();
    case JSONValue::Kind::object: {
        QJsonObject object;
        for (const auto& [key, member] : *value.objectValue())
            object.insert(key, toJson(member));
        return object;
    }
    case JSONValue::Kind::array: {
        QJsonArray array;
        for (const JSONValue& element : *value.arrayValue())
            array.append(toJson(element));
        return array;
    }
    case JSONValue::Kind::null:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}
