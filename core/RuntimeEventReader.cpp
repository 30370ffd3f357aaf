/*
 * Turns the bytes of one typed binary event into the shared event records and hands each record to
 * a RuntimeEventHandler. RuntimeEventReader keeps its own copy of the bytes and a position, and
 * every read method advances that position. Each list reader checks the count it is given against
 * the remaining bytes before it reserves any memory. decodeTypedEvent reads the u16 code and lets
 * applyEvent read that event's fields in wire order into a record. applyEvent then calls the
 * matching handler method, and decodeTypedEvent insists that nothing is left over.
 * handleTypedEvent wraps this and turns an unknown code or a RuntimeEventDecodeError into one
 * decode-failure line.
 */
#include "core/RuntimeEventReader.h"

#include "core/CorvaneConsole.h"

#include <QStringDecoder>

#include <cstring>
#include <limits>

// ---- Errors -------------------------------------------------------------------------------

RuntimeEventDecodeError::RuntimeEventDecodeError(Case errorCase, std::int64_t payload)
    : case_(errorCase), payload_(payload) {
    // The description is rendered once here so that what() can return a pointer into text_ that
    // lives as long as the error itself.
    text_ = errorDescription().toStdString();
}

// The tag is widened into the shared int64 payload; the cases without a payload store 0.
RuntimeEventDecodeError RuntimeEventDecodeError::invalidJSONTag(std::uint8_t tag) {
    return {Case::invalidJSONTag, tag};
}
RuntimeEventDecodeError RuntimeEventDecodeError::trailingBytes(std::int64_t count) {
    return {Case::trailingBytes, count};
}
RuntimeEventDecodeError RuntimeEventDecodeError::truncated() {
    return {Case::truncated, 0};
}
RuntimeEventDecodeError RuntimeEventDecodeError::invalidString() {
    return {Case::invalidString, 0};
}
RuntimeEventDecodeError RuntimeEventDecodeError::nestingTooDeep() {
    return {Case::nestingTooDeep, 0};
}

// Builds the line from the case and, for the tag and trailing-byte cases, from the payload; the
// depth case prints maxTypedJSONDepth, so this text follows that constant.
QString RuntimeEventDecodeError::errorDescription() const {
    switch (case_) {
    case Case::invalidJSONTag:
        return QStringLiteral("Invalid typed JSON value tag ") + QString::number(payload_);
    case Case::trailingBytes:
        return QStringLiteral("Typed Rust event has ") + QString::number(payload_) +
               QStringLiteral(" trailing byte(s)");
    case Case::truncated:
        return QStringLiteral("Unexpected end of typed Rust event");
    case Case::invalidString:
        return QStringLiteral("Invalid UTF-8 string in typed Rust event");
    case Case::nestingTooDeep:
        return QStringLiteral("Typed JSON value nested deeper than ") +
               QString::number(maxTypedJSONDepth) + QStringLiteral(" levels");
    }
    // Reached only for a Case value outside the enumerators, and then yields an empty text.
    return {};
}

// ---- Reader -------------------------------------------------------------------------------

namespace {
// The fewest bytes each list item can take, to check a list's count before allocating.
constexpr std::int64_t minColumnKeyBytes = 4 + 1 + 8;
// Each minimum counts a string as its 4-byte length prefix, an optional as its 1-byte flag and a
// nested list as its 4-byte count. A column is its key (4 + 1 + 8 = 13) plus four string prefixes
// and the displayValue flag: 13 + 16 + 1 = 30.
constexpr std::int64_t minColumnBytes = minColumnKeyBytes + 4 * 4 + 1;
// A stream is its id byte, the name prefix, two counts and the rate (8 bytes each) and the columns
// count: 1 + 4 + 24 + 4 = 33.
constexpr std::int64_t minStreamBytes = 1 + 4 + 8 + 8 + 8 + 4;
// An RPC is its route, name, size, permissions and argType, then four one-byte flags (counted as
// 4) and the value's presence flag, 29 bytes in all.
constexpr std::int64_t minRpcBytes = 4 + 4 + 8 + 4 + 4 + 4 + 1;
// Device meta is the serial number and firmware hash prefixes, nStreams and sessionId (8 bytes
// each) and the name prefix: 28.
constexpr std::int64_t minMetaBytes = 4 + 4 + 8 + 8 + 4;
// A device is its url and route prefixes, the meta, then the streams and RPC list counts: 4 + 4 +
// 28 + 4 + 4 = 44.
constexpr std::int64_t minDeviceBytes = 4 + 4 + minMetaBytes + 4 + 4;
// An available device is four string prefixes plus its routes count: 20.
constexpr std::int64_t minAvailableDeviceBytes = 4 * 4 + 4;
constexpr std::int64_t minRouteBytes = 4 + 1;
// A stream value is a column key and one double (13 + 8 = 21); a JSON value needs at least its tag
// byte, and an object member needs a key prefix and a tag.
constexpr std::int64_t minStreamValueBytes = minColumnKeyBytes + 8;
constexpr std::int64_t minJSONValueBytes = 1;
constexpr std::int64_t minJSONMemberBytes = 4 + 1;
} // namespace

// Copies the bytes, so the caller's buffer may go away after construction, and every pointer that
// take returns stays valid for the reader's life.
RuntimeEventReader::RuntimeEventReader(QByteArrayView data) : bytes_(data.toByteArray()) {}

// The only place where the position moves. A count past the end throws truncated and leaves the
// position where it was.
const char* RuntimeEventReader::take(std::int64_t count) {
    if (count < 0 || count > remaining())
        throw RuntimeEventDecodeError::truncated();
    const char* start = bytes_.constData() + position_;
    position_ += count;
    return start;
}

std::uint8_t RuntimeEventReader::readByte() {
    return std::uint8_t(*take(1));
}

bool RuntimeEventReader::readFlag() {
    return readByte() != 0;
}

// Assembles the value from the last byte down, so the first byte ends up lowest: the bytes 34 12
// read with byteCount 2 give 0x1234. The take comes first, so a short buffer throws before
// anything is built.
std::uint64_t RuntimeEventReader::readLittleEndianInteger(int byteCount) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(take(byteCount));
    std::uint64_t value = 0;
    for (int i = byteCount - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// The eight bytes are taken in little-endian order and memcpy reinterprets them without
// conversion, so -0 and NaN bit patterns come through unchanged.
double RuntimeEventReader::readDouble() {
    const std::uint64_t bits = readLittleEndianInteger(8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Saturates rather than wrapping: a wire value of 0xFFFFFFFFFFFFFFFF becomes INT64_MAX instead of
// -1.
std::int64_t RuntimeEventReader::readCount() {
    const std::uint64_t value = readLittleEndianInteger(8);
    constexpr auto max = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    return std::int64_t(value > max ? max : value);
}

// Reinterprets the u64 as signed first, so the all-ones value reads as -1 and is clamped to 0,
// while values up to INT64_MAX pass unchanged.
std::int64_t RuntimeEventReader::readIndex() {
    const auto value = std::int64_t(readLittleEndianInteger(8));
    return value < 0 ? 0 : value;
}

// The wire form is a u32 byte length followed by that many UTF-8 bytes. take checks the length
// against the remaining bytes before any decoding, and a zero length gives an empty text.
QString RuntimeEventReader::readString() {
    const auto length = std::int64_t(readLittleEndianInteger(4));
    const char* start = take(length);
    // A fresh decoder is made for each string and keeps no state between calls; ConvertInitialBom
    // keeps a leading byte order mark in the text instead of dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(QByteArrayView(start, qsizetype(length)));
    // Malformed UTF-8 fails the whole event instead of being replaced, even though its bytes have
    // already been consumed.
    if (decoder.hasError())
        throw RuntimeEventDecodeError::invalidString();
    return text;
}

std::optional<QString> RuntimeEventReader::readOptionalString() {
    if (!readFlag())
        return std::nullopt;
    return readString();
}

std::optional<double> RuntimeEventReader::readOptionalDouble() {
    if (!readFlag())
        return std::nullopt;
    return readDouble();
}

std::optional<std::uint64_t> RuntimeEventReader::readOptionalUInt64() {
    if (!readFlag())
        return std::nullopt;
    return readLittleEndianInteger(8);
}

std::optional<std::int64_t> RuntimeEventReader::readOptionalCount() {
    if (!readFlag())
        return std::nullopt;
    return readCount();
}

// The product fits in int64 because count is at most 2^32 - 1 and the minimums are small. For
// example, 1000 column keys need 1000 × 13 = 13000 remaining bytes, so with 100 left the read
// throws before the caller reserves. This is only a lower bound; each item's own reads still guard
// every byte.
std::uint32_t RuntimeEventReader::readListCount(std::int64_t minItemBytes) {
    const auto count = std::uint32_t(readLittleEndianInteger(4));
    if (std::int64_t(count) * minItemBytes > remaining())
        throw RuntimeEventDecodeError::truncated();
    return count;
}

JSONValue RuntimeEventReader::readJSONValue() {
    return readJSONValue(0);
}

// The tags are 0 null, 1 boolean flag, 2 double, 3 string, 4 array and 5 object; any other tag
// throws invalidJSONTag. depth counts the containers already entered.
JSONValue RuntimeEventReader::readJSONValue(int depth) {
    const std::uint8_t tag = readByte();
    switch (tag) {
    case 0:
        return JSONValue::null();
    case 1:
        return JSONValue::boolean(readFlag());
    case 2:
        return JSONValue::number(readDouble());
    case 3:
        return JSONValue::string(readString());
    case 4: {
        // Only containers count toward the limit. The outermost one is at depth 0, so 128 nested
        // containers read fine and a 129th throws, while a scalar at any depth is accepted.
        if (depth >= maxTypedJSONDepth)
            throw RuntimeEventDecodeError::nestingTooDeep();
        const std::uint32_t count = readListCount(minJSONValueBytes);
        JSONValue::Array elements;
        elements.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            elements.push_back(readJSONValue(depth + 1));
        return JSONValue::array(std::move(elements));
    }
    case 5: {
        if (depth >= maxTypedJSONDepth)
            throw RuntimeEventDecodeError::nestingTooDeep();
        const std::uint32_t count = readListCount(minJSONMemberBytes);
        JSONValue::Object members;
        // Each member is a key string followed by its value. insert_or_assign lets a later
        // duplicate key replace the value of an earlier one. Because keys compare as Unicode text,
        // canonically equivalent keys also collapse into one member holding the last value.
        for (std::uint32_t i = 0; i < count; ++i) {
            QString key = readString();
            members.insert_or_assign(std::move(key), readJSONValue(depth + 1));
        }
        return JSONValue::object(std::move(members));
    }
    default:
        throw RuntimeEventDecodeError::invalidJSONTag(tag);
    }
}

// Absent when the presence flag is 0; a present tag 0 yields a JSON null, which is distinct from
// absence.
std::optional<JSONValue> RuntimeEventReader::readOptionalJSONValue() {
    if (!readFlag())
        return std::nullopt;
    return readJSONValue();
}

// The wire order is the route string, the stream id byte, then the column index with negatives
// clamped to 0.
ColumnKey RuntimeEventReader::readColumnKey() {
    ColumnKey key;
    key.route = readString();
    key.streamId = readByte();
    key.columnIndex = readIndex();
    return key;
}

std::vector<ColumnKey> RuntimeEventReader::readColumnKeys() {
    const std::uint32_t count = readListCount(minColumnKeyBytes);
    std::vector<ColumnKey> keys;
    keys.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        keys.push_back(readColumnKey());
    return keys;
}

std::vector<ColumnInfo> RuntimeEventReader::readColumns() {
    const std::uint32_t count = readListCount(minColumnBytes);
    std::vector<ColumnInfo> columns;
    columns.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        ColumnInfo column;
        column.key = readColumnKey();
        column.name = readString();
        column.units = readString();
        column.dataType = readString();
        column.description = readString();
        column.displayValue = readOptionalDouble();
        columns.push_back(std::move(column));
    }
    return columns;
}

// Each stream embeds its full column list. nColumns is stored as given and is not compared with
// that list's length.
std::vector<StreamInfo> RuntimeEventReader::readStreams() {
    const std::uint32_t count = readListCount(minStreamBytes);
    std::vector<StreamInfo> streams;
    streams.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        StreamInfo stream;
        stream.streamId = readByte();
        stream.name = readString();
        stream.nColumns = readCount();
        stream.sampleSize = readCount();
        stream.effectiveSamplingRate = readDouble();
        stream.columns = readColumns();
        streams.push_back(std::move(stream));
    }
    return streams;
}

// The wire order for each RPC is route, name, size, permissions and argType, then the flags
// readable, writable, persistent and unknown, then an optional typed JSON value.
std::vector<RpcInfo> RuntimeEventReader::readRPCs() {
    const std::uint32_t count = readListCount(minRpcBytes);
    std::vector<RpcInfo> rpcs;
    rpcs.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        RpcInfo rpc;
        rpc.route = readString();
        rpc.name = readString();
        rpc.size = readCount();
        rpc.permissions = readString();
        rpc.argType = readString();
        rpc.readable = readFlag();
        rpc.writable = readFlag();
        rpc.persistent = readFlag();
        rpc.unknown = readFlag();
        rpc.value = readOptionalJSONValue();
        rpcs.push_back(std::move(rpc));
    }
    return rpcs;
}

DeviceMeta RuntimeEventReader::readDeviceMeta() {
    DeviceMeta meta;
    meta.serialNumber = readString();
    meta.firmwareHash = readString();
    meta.nStreams = readCount();
    const std::uint64_t sessionId = readLittleEndianInteger(8);
    // sessionId arrives as 8 bytes and is saturated into 32 bits: 0x100000000 becomes 0xFFFFFFFF,
    // and smaller values pass unchanged.
    meta.sessionId = std::uint32_t(sessionId > 0xFFFFFFFFu ? 0xFFFFFFFFu : sessionId);
    meta.name = readString();
    return meta;
}

// Devices nest meta, streams and RPCs, and each nested list checks its own count before reserving.
std::vector<DeviceInfo> RuntimeEventReader::readDevices() {
    const std::uint32_t count = readListCount(minDeviceBytes);
    std::vector<DeviceInfo> devices;
    devices.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        DeviceInfo device;
        device.url = readString();
        device.route = readString();
        device.meta = readDeviceMeta();
        device.streams = readStreams();
        device.rpcs = readRPCs();
        devices.push_back(std::move(device));
    }
    return devices;
}

std::vector<AvailableDevice> RuntimeEventReader::readAvailableDevices() {
    const std::uint32_t count = readListCount(minAvailableDeviceBytes);
    std::vector<AvailableDevice> devices;
    devices.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        AvailableDevice device;
        device.url = readString();
        device.label = readString();
        device.kind = readString();
        device.detail = readString();
        // A route is a string plus an optional name, so the route count is checked against 5 bytes
        // per route.
        const std::uint32_t routeCount = readListCount(minRouteBytes);
        device.routes.reserve(routeCount);
        for (std::uint32_t r = 0; r < routeCount; ++r) {
            AvailableDeviceRoute route;
            route.route = readString();
            route.name = readOptionalString();
            device.routes.push_back(std::move(route));
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

// Each entry is a column key followed by a double, read into a flat list in wire order.
std::vector<StreamValueEvent> RuntimeEventReader::readStreamValues() {
    const std::uint32_t count = readListCount(minStreamValueBytes);
    std::vector<StreamValueEvent> values;
    values.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        StreamValueEvent value;
        value.key = readColumnKey();
        value.value = readDouble();
        values.push_back(std::move(value));
    }
    return values;
}

// ---- Events -------------------------------------------------------------------------------

namespace {

std::optional<ExportFormat> exportFormatFromText(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    return enumFromRaw<ExportFormat>(*text); // any other text gives no format, no error
}

// Reads the event's fields, then calls its handler.
void applyEvent(TypedRuntimeEventCode code, RuntimeEventReader& r, RuntimeEventHandler& h) {
    // Every case reads all of its fields into a local record before the handler call, so a failing
    // read leaves the handler untouched. No default case is needed because decodeTypedEvent passes
    // only codes 1 through 16, and each has a case here.
    switch (code) {
    case TypedRuntimeEventCode::statusEvent: {
        StatusEvent event;
        event.state = r.readString();
        event.message = r.readString();
        h.handleStatusEvent(event);
        return;
    }
    case TypedRuntimeEventCode::errorEvent:
        h.handleErrorEvent(ErrorEvent{r.readString()});
        return;
    case TypedRuntimeEventCode::debugEvent:
        h.handleDebugEvent(DebugEvent{r.readString()});
        return;
    case TypedRuntimeEventCode::deviceListEvent:
        // Logs the size of the whole event, its code included, before the device list is decoded.
        logDeviceDiscovery(QStringLiteral("typed deviceList event decoding bytes=") +
                           QString::number(r.byteCount()));
        h.handleDeviceList(DeviceListEvent{r.readAvailableDevices()});
        return;
    case TypedRuntimeEventCode::metadataEvent:
        h.handleMetadataDevices(MetadataEvent{r.readDevices()});
        return;
    case TypedRuntimeEventCode::playbackEvent: {
        PlaybackEvent event;
        event.start = r.readDouble();
        event.end = r.readDouble();
        event.position = r.readDouble();
        event.recordingStart = r.readOptionalDouble();
        event.timeReferenceStart = r.readOptionalDouble();
        h.handlePlaybackEvent(event);
        return;
    }
    case TypedRuntimeEventCode::logProgressEvent: {
        LogProgressEvent event;
        event.packets = r.readLittleEndianInteger(8);
        event.bytes = r.readLittleEndianInteger(8);
        event.fileBytes = r.readOptionalUInt64();
        event.startSeconds = r.readOptionalDouble();
        event.elapsedSeconds = r.readOptionalDouble();
        event.timeReferenceStart = r.readOptionalDouble();
        event.serializeErrors = r.readOptionalUInt64();
        h.handleLogProgressEvent(event);
        return;
    }
    case TypedRuntimeEventCode::streamValuesEvent: {
        // The start time is taken before readStreamValues, so the profiled span includes decoding;
        // byteCount is the size of the whole event, code included.
        RuntimeEventReceipt receipt;
        receipt.byteCount = r.byteCount();
        if (h.isEventProfilingEnabled())
            receipt.profileStartNanos = runtimeEventClockNanoseconds();
        const StreamValuesEvent event{r.readStreamValues()};
        h.handleStreamValuesEvent(event, receipt);
        return;
    }
    case TypedRuntimeEventCode::viewDataEvent: {
        ViewDataEvent event;
        event.requestId = r.readString();
        event.ok = r.readFlag();
        event.text = r.readOptionalString();
        event.rows = r.readOptionalCount();
        event.error = r.readOptionalString();
        h.handleViewDataEvent(event);
        return;
    }
    case TypedRuntimeEventCode::exportResultEvent: {
        ExportResultEvent event;
        event.requestId = r.readString();
        event.ok = r.readFlag();
        event.outputPath = r.readOptionalString();
        event.format = exportFormatFromText(r.readOptionalString());
        event.rows = r.readOptionalCount();
        event.bytes = r.readOptionalUInt64();
        event.error = r.readOptionalString();
        h.handleExportResult(event);
        return;
    }
    case TypedRuntimeEventCode::logMessageEvent: {
        VyrLogMessageEvent event;
        event.route = r.readString();
        event.timestampSeconds = r.readDouble();
        event.message = r.readString();
        h.handleLogMessage(event);
        return;
    }
    case TypedRuntimeEventCode::rpcResultEvent: {
        RpcResultEvent event;
        event.requestId = r.readString();
        event.ok = r.readFlag();
        event.route = r.readOptionalString();
        event.name = r.readOptionalString();
        event.value = r.readOptionalJSONValue();
        event.error = r.readOptionalString();
        h.handleRpcResult(event);
        return;
    }
    case TypedRuntimeEventCode::rpcInvalidatedEvent: {
        RpcInvalidatedEvent event;
        event.route = r.readString();
        event.name = r.readOptionalString();
        event.rpcId = r.readOptionalUInt64();
        h.handleRpcInvalidated(event);
        return;
    }
    case TypedRuntimeEventCode::deviceEventEvent: {
        DeviceEventEvent event;
        event.route = r.readString();
        event.event = r.readString();
        h.handleDeviceEvent(event);
        return;
    }
    case TypedRuntimeEventCode::activeColumnsEvent: {
        const std::vector<ColumnKey> keys = r.readColumnKeys();
        // Converting to a set sorts the keys and drops repeats.
        h.handleActiveColumns(std::set<ColumnKey>(keys.begin(), keys.end()));
        return;
    }
    case TypedRuntimeEventCode::ignoredTextEvent:
        // The text is read and discarded so that the event still moves past its bytes, passes the
        // trailing-byte check and must still be valid UTF-8.
        r.readString();
        return;
    }
}

} // namespace

// A buffer shorter than two bytes throws truncated when the code is read.
bool decodeTypedEvent(QByteArrayView data, RuntimeEventHandler& handler) {
    RuntimeEventReader reader(data);
    const auto code = std::uint16_t(reader.readLittleEndianInteger(2));
    // Codes outside 1 to 16 return false before the cast, so applyEvent never sees a value outside
    // the enumeration, and the remaining bytes go unread.
    if (code < 1 || code > 16)
        return false;
    applyEvent(static_cast<TypedRuntimeEventCode>(code), reader, handler);
    // Checked only after the handler has run, so an event with extra bytes has already been
    // applied when this throws.
    if (reader.remaining() > 0)
        throw RuntimeEventDecodeError::trailingBytes(reader.remaining());
    return true;
}

// Only RuntimeEventDecodeError is caught and turned into a failure line; a false return gets its
// own separate line.
void handleTypedEvent(QByteArrayView data, RuntimeEventHandler& handler) {
    try {
        if (!decodeTypedEvent(data, handler))
            handler.handleDecodeFailure(QStringLiteral("Unknown typed Rust event"));
    } catch (const RuntimeEventDecodeError& error) {
        handler.handleDecodeFailure(QStringLiteral("Failed to decode typed Rust event: ") +
                                    error.errorDescription());
    }
}
