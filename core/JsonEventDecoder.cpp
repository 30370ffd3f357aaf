/*
 * Turns one JSON event line into a typed event and hands it to the matching RuntimeEventHandler
 * method. decodeJsonEventLine parses the bytes, reads the required "type" string, picks a dispatch
 * lambda from dispatchFor and runs it. Each lambda reads its record through JsonFieldReader and
 * only then calls the handler. A JsonDecodeError from parsing or reading is rethrown as
 * JsonEventDecodeError, which handleJsonEventLine turns into a failure line built by
 * jsonEventFailureLine with the echoed input capped in size.
 */
#include "core/JsonEventDecoder.h"

#include "core/JsonFieldReader.h"

#include <QStringDecoder>

#include <functional>
#include <limits>
#include <optional>

JsonEventDecodeError::JsonEventDecodeError(const QString& description)
    : std::runtime_error(description.toStdString()) {}

namespace {

using Fields = JsonFieldReader;

// Requires a "devices" array; element i is read with the path "devices[i]", so a bad field is
// reported as, for example, "devices[2].url".
DeviceListEvent deviceListEvent(const Fields& f) {
    return {f.list<AvailableDevice>("devices", availableDeviceFromJson)};
}

MetadataEvent metadataEvent(const Fields& f) {
    return {f.list<DeviceInfo>("devices", deviceInfoFromJson)};
}

// start, end and position are required numbers; the two reference times may be absent or null.
PlaybackEvent playbackEvent(const Fields& f) {
    return {f.number("start"), f.number("end"), f.number("position"),
            f.optionalNumber("recordingStart"), f.optionalNumber("timeReferenceStart")};
}

// packets and bytes must be non-negative whole numbers below 2^64; a fraction or a negative value
// fails the whole event.
LogProgressEvent logProgressEvent(const Fields& f) {
    return {f.unsignedInteger("packets"),         f.unsignedInteger("bytes"),
            f.optionalUnsigned("fileBytes"),      f.optionalNumber("startSeconds"),
            f.optionalNumber("elapsedSeconds"),   f.optionalNumber("timeReferenceStart"),
            f.optionalUnsigned("serializeErrors")};
}

// Each element must itself be an object with a key object and a numeric value; paths run like
// "values[1].key.route".
StreamValueEvent streamValueFromJson(const QJsonValue& value, const QString& path) {
    const Fields f(value, path);
    return {columnKeyFromJson(f.required("key"), f.pathOf("key")), f.number("value")};
}

StreamValuesEvent streamValuesEvent(const Fields& f) {
    return {f.list<StreamValueEvent>("values", streamValueFromJson)};
}

ViewDataEvent viewDataEvent(const Fields& f) {
    return {f.string("requestId"), f.flag("ok"), f.optionalString("text"),
            f.optionalInteger("rows"), f.optionalString("error")};
}

ExportResultEvent exportResultEvent(const Fields& f) {
    return {f.string("requestId"),          f.flag("ok"),
            f.optionalString("outputPath"), f.optionalEnumeration<ExportFormat>("format"),
            f.optionalInteger("rows"),      f.optionalUnsigned("bytes"),
            f.optionalString("error")};
}

RpcResultEvent rpcResultEvent(const Fields& f) {
    // value is left empty here and filled only when the member is present and not null, in which
    // case any JSON shape is accepted.
    RpcResultEvent event{f.string("requestId"),    f.flag("ok"), f.optionalString("route"),
                         f.optionalString("name"), std::nullopt, f.optionalString("error")};
    if (const auto value = f.optional("value"))
        event.value = jsonValueFromJson(*value);
    return event;
}

RpcInvalidatedEvent rpcInvalidatedEvent(const Fields& f) {
    RpcInvalidatedEvent event{f.string("route"), f.optionalString("name"), std::nullopt};
    // An rpcId outside 0 to 65535 fails the whole record rather than being dropped.
    if (const auto id = f.optionalInteger("rpcId", 0, 65535))
        event.rpcId = std::uint64_t(*id);
    return event;
}

using Dispatch = std::function<void(const Fields&, RuntimeEventHandler&, std::int64_t)>;

// The event types and what each does; "type" is compared exactly.
std::optional<Dispatch> dispatchFor(const QString& type) {
    // Returns none for an unrecognised type; case is not folded, so "DeviceList" is unknown.
    if (type == u"deviceList")
        return [](const Fields& f, RuntimeEventHandler& h, std::int64_t) {
            h.handleDeviceList(deviceListEvent(f));
        };
    if (type == u"metadata")
        return [](const Fields& f, RuntimeEventHandler& h, std::int64_t) {
            h.handleMetadataDevices(metadataEvent(f));
        };
    if (type == u"playback")
        return [](const Fields& f, RuntimeEventHandler& h, std::int64_t) {
            h.handlePlaybackEvent(playbackEvent(f));
        };
    if (type == u"logProgress")
        return [](const Fields& f, RuntimeEventHandler& h, std::int64_t) {
            h.handleLogProgressEvent(logProgressEvent(f));
        };
    if (type == u"streamValues")
        return [](const Fields& f, RuntimeEventHandler& h, std::int64_t byteCount) {
            // Only this receipt carries the line's byte count; the profile start is taken before
            // decoding, so profiling covers reading the values as well as handling them.
            RuntimeEventReceipt receipt;
            receipt.byteCount = byteCount;
            if (h.isEventProfilingEnabled())
                receipt.profileStartNanos = runtimeEventClockNanoseconds();
            const StreamValuesEvent event = streamValuesEvent(f);
            h.handleStreamValuesEvent(event, receipt);
        };
    if (type == u"viewData")
        return [](const Fields& f, RuntimeEventHandler& h, std::int64_t) {
            h.handleViewDataEvent(viewDataEvent(f));
        };
    if (type == u"exportResult")
        return [](const Fields& f, RuntimeEventHandler& h, std::int64_t) {
            h.handleExportResult(exportResultEvent(f));
        };
    if (type == u"status")
        return [](const Fields& f, RuntimeEventHandler& h, std::int64_t) {
            h.handleStatusEvent(StatusEvent{f.string("state"), f.string("message")});
        };
    if (type == u"error")
        return [](const Fields& f, RuntimeEventHandler& h, std::int64_t) {
            h.handleErrorEvent(ErrorEvent{f.string("message")});
        };
    if (type == u"debug")
        return [](const Fields& f, RuntimeEventHandler& h, std::int64_t) {
            h.handleDebugEvent(DebugEvent{f.string("message")});
        };
    if (type == u"logMessage")
        return [](const Fields& f, RuntimeEventHandler& h, std::int64_t) {
            h.handleLogMessage(VyrLogMessageEvent{f.string("route"), f.number("timestampSeconds"),
                                                  f.string("message")});
        };
    if (type == u"rpcResult")
        return [](const Fields& f, RuntimeEventHandler& h, std::int64_t) {
            h.handleRpcResult(rpcResultEvent(f));
        };
    if (type == u"rpcInvalidated")
        return [](const Fields& f, RuntimeEventHandler& h, std::int64_t) {
            h.handleRpcInvalidated(rpcInvalidatedEvent(f));
        };
    if (type == u"deviceEvent")
        return [](const Fields& f, RuntimeEventHandler& h, std::int64_t) {
            h.handleDeviceEvent(DeviceEventEvent{f.string("route"), f.string("event")});
        };
    return std::nullopt;
}

} // namespace

void decodeJsonEventLine(QByteArrayView line, RuntimeEventHandler& handler) {
    // Both are declared outside the try so the parsed fields survive into the second block, while
    // parse and construction errors still land in the first.
    std::optional<Dispatch> dispatch;
    std::optional<Fields> fields;
    try {
        const QJsonValue root = parseJsonBytes(line);
        fields.emplace(root, QString());
        // A missing, null or non-string "type" fails here as a decode error, before any lookup.
        dispatch = dispatchFor(fields->string("type"));
    } catch (const JsonDecodeError& error) {
        throw JsonEventDecodeError(error.description());
    }
    if (!dispatch)
        return; // an unknown type is ignored without a trace
    // Each record is decoded completely before its handler runs; a decode failure leaves
    // the handler uncalled. Failures inside a handler are not decode failures and pass on.
    try {
        (*dispatch)(*fields, handler, std::int64_t(line.size()));
    } catch (const JsonDecodeError& error) {
        throw JsonEventDecodeError(error.description());
    }
}

// Only JsonEventDecodeError is caught; any other exception from a handler reaches the caller.
void handleJsonEventLine(QByteArrayView line, RuntimeEventHandler& handler) {
    try {
        decodeJsonEventLine(line, handler);
    } catch (const JsonEventDecodeError& error) {
        handler.handleDecodeFailure(jsonEventFailureLine(error.description(), line));
    }
}

QString jsonEventFailureLine(const QString& description, QByteArrayView line) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(line);
    // Any invalid UTF-8 sequence replaces the whole echo with "<binary>", whatever the line's
    // length.
    if (decoder.hasError())
        text = QStringLiteral("<binary>");
    else if (line.size() > maxEchoedLineBytes) {
        // Cut at a character boundary within the first maxEchoedLineBytes bytes.
        qsizetype cut = maxEchoedLineBytes;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on a character's
        // first byte. With a 3-byte character at bytes 2046 to 2048, bytes 2048 and 2047 are
        // continuations, cut becomes 2046, and the kept prefix ends just before that character.
        while (cut > 0 && (std::uint8_t(line[cut]) & 0xC0) == 0x80)
            --cut;
        // The note gives the full line length, so a 5000-byte line ends in "… (5000 bytes)".
        text = QString::fromUtf8(line.first(cut)) + QStringLiteral("… (%1 bytes)").arg(line.size());
    }
    return QStringLiteral("Failed to decode Rust event: ") + description + QStringLiteral(": ") +
           text;
}
