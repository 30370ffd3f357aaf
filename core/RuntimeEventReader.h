#pragma once

#include "core/ColumnKey.h"
#include "core/DeviceModel.h"
#include "core/RpcModel.h"
#include "core/RuntimeEvents.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

// Typed binary events (event kind 2): a little-endian u16 code, then the event's fields back
// to back with no padding, length prefix or terminator.

enum class TypedRuntimeEventCode : std::uint16_t {
    statusEvent = 1,
    errorEvent = 2,
    debugEvent = 3,
    deviceListEvent = 4,
    metadataEvent = 5,
    playbackEvent = 6,
    logProgressEvent = 7,
    streamValuesEvent = 8,
    viewDataEvent = 9,
    exportResultEvent = 10,
    logMessageEvent = 11,
    rpcResultEvent = 12,
    rpcInvalidatedEvent = 13,
    deviceEventEvent = 14,
    activeColumnsEvent = 15,
    ignoredTextEvent = 16,
};

class RuntimeEventDecodeError : public std::exception {
public:
    enum class Case : std::uint8_t {
        invalidJSONTag, // payload: the tag
        trailingBytes,  // payload: count of unread bytes
        truncated,
        invalidString,
        nestingTooDeep, // a typed JSON value nested deeper than maxTypedJSONDepth
    };

    static RuntimeEventDecodeError invalidJSONTag(std::uint8_t tag);
    static RuntimeEventDecodeError trailingBytes(std::int64_t count);
    static RuntimeEventDecodeError truncated();
    static RuntimeEventDecodeError invalidString();
    static RuntimeEventDecodeError nestingTooDeep();

    Case errorCase() const { return case_; }
    std::int64_t payload() const { return payload_; }
    QString errorDescription() const;
    const char* what() const noexcept override { return text_.c_str(); }

private:
    RuntimeEventDecodeError(Case errorCase, std::int64_t payload);
    Case case_;
    std::int64_t payload_;
    std::string text_;
};

// Nested arrays and objects of a typed JSON value deeper than this fail the event.
inline constexpr int maxTypedJSONDepth = 128;

// A cursor over one event's bytes. Every read advances the position; a read that needs more
// bytes than remain throws truncated. Counts from the wire are checked against the remaining
// bytes before anything is allocated for them.
class RuntimeEventReader {
public:
    explicit RuntimeEventReader(QByteArrayView data);

    std::int64_t position() const { return position_; }
    std::int64_t byteCount() const { return std::int64_t(bytes_.size()); }
    std::int64_t remaining() const { return byteCount() - position_; }

    std::uint8_t readByte();
    bool readFlag();                                      // 0 false, anything else true
    std::uint64_t readLittleEndianInteger(int byteCount); // 2, 4 or 8 bytes
    double readDouble();                                  // bit for bit
    std::int64_t readCount();                             // u64 saturated at INT64_MAX
    std::int64_t readIndex();                             // i64, negatives become 0
    QString readString();
    std::optional<QString> readOptionalString();
    std::optional<double> readOptionalDouble();
    std::optional<std::uint64_t> readOptionalUInt64();
    std::optional<std::int64_t> readOptionalCount();
    JSONValue readJSONValue();
    std::optional<JSONValue> readOptionalJSONValue();
    ColumnKey readColumnKey();
    std::vector<ColumnKey> readColumnKeys();
    std::vector<ColumnInfo> readColumns();
    std::vector<StreamInfo> readStreams();
    std::vector<RpcInfo> readRPCs();
    DeviceMeta readDeviceMeta();
    std::vector<DeviceInfo> readDevices();
    std::vector<AvailableDevice> readAvailableDevices();
    std::vector<StreamValueEvent> readStreamValues();

private:
    // A list's u32 count, checked against the remaining bytes (each item takes at least
    // minItemBytes), so a forged count cannot make the reader reserve memory.
    std::uint32_t readListCount(std::int64_t minItemBytes);
    const char* take(std::int64_t count);
    JSONValue readJSONValue(int depth);

    QByteArray bytes_;
    std::int64_t position_ = 0;
};

// Decodes one typed event and applies it through the handler. Throws RuntimeEventDecodeError:
// before any handler runs for a field that fails, after the handler for trailing bytes.
// Returns false, without reading further, when the code names no event.
bool decodeTypedEvent(QByteArrayView data, RuntimeEventHandler& handler);

// As decodeTypedEvent, but never throws: an unknown code gives the line
// "Unknown typed Rust event", a failure "Failed to decode typed Rust event: " + description.
void handleTypedEvent(QByteArrayView data, RuntimeEventHandler& handler);
