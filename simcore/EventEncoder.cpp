/*
 * Turns simulator happenings into Event values for the callback. Each event is either a JSON
 * object text (Event kind 0) or a little-endian binary frame (kind 2) that starts with a u16 code.
 * Every public EventEncoder method calls nextIsTyped() exactly once and then builds one of the two
 * forms from the same fields. In alternate mode that call flips shared state, so the order of
 * calls decides which form each event takes. Optional fields are left out of the JSON form, while
 * the typed form writes a presence byte before each one.
 */
#include "simcore/EventEncoder.h"

#include "simcore/ByteWriter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace simcore {
namespace {

// Each code is the first u16 of a typed frame and names the layout that follows it, so renumbering
// one changes what a reader of the frames sees.
enum Code : uint16_t {
    StatusCode = 1,
    ErrorCode = 2,
    DebugCode = 3,
    DeviceListCode = 4,
    MetadataCode = 5,
    PlaybackCode = 6,
    LogProgressCode = 7,
    StreamValuesCode = 8,
    ViewDataCode = 9,
    ExportResultCode = 10,
    LogMessageCode = 11,
    RpcResultCode = 12,
    RpcInvalidatedCode = 13,
    DeviceEventCode = 14,
};

// Builds one JSON event object: {"type":..., fields...}.
class JsonLine {
public:
    // The type is always the first key, so key() can put a comma before every later key without
    // tracking whether a field is the first.
    explicit JsonLine(const char* type) {
        text_ = "{\"type\":";
        appendJsonString(text_, type);
    }
    JsonLine& str(const char* key, const std::string& v) {
        this->key(key);
        appendJsonString(text_, v);
        return *this;
    }
    JsonLine& num(const char* key, double v) {
        this->key(key);
        appendJsonNumber(text_, v);
        return *this;
    }
    // Integers are written with std::to_string, unlike num(), which goes through appendJsonNumber
    // for doubles.
    JsonLine& integer(const char* key, int64_t v) {
        this->key(key);
        text_ += std::to_string(v);
        return *this;
    }
    JsonLine& uinteger(const char* key, uint64_t v) {
        this->key(key);
        text_ += std::to_string(v);
        return *this;
    }
    JsonLine& boolean(const char* key, bool v) {
        this->key(key);
        text_ += v ? "true" : "false";
        return *this;
    }
    JsonLine& value(const char* key, const SimValue& v) {
        this->key(key);
        appendJson(text_, v);
        return *this;
    }
    // The text is inserted unchanged, so the caller must pass finished JSON, such as the arrays
    // built below.
    JsonLine& raw(const char* key, const std::string& json) {
        this->key(key);
        text_ += json;
        return *this;
    }
    // Kind 0 marks the JSON form; the object text is copied byte for byte, with no terminator or
    // trailing newline.
    Event done() {
        text_ += '}';
        return Event{0, std::vector<uint8_t>(text_.begin(), text_.end())};
    }

private:
    void key(const char* k) {
        text_ += ',';
        appendJsonString(text_, k);
        text_ += ':';
    }
    std::string text_;
};

// Kind 2 marks the typed form; take() moves the buffer into the event.
Event typedEvent(ByteWriter& w) {
    return Event{2, w.take()};
}

// Every typed frame begins with its code as u16 little-endian, so StatusCode 1 becomes the bytes
// 01 00.
ByteWriter typedStart(Code code) {
    ByteWriter w;
    w.u16(code);
    return w;
}

// Writes presence byte 1 and then the value, or a lone 0. An absent field therefore costs one
// byte, and a reader must check that byte before reading a value.
template <typename T, typename F> void optional(ByteWriter& w, const std::optional<T>& v, F write) {
    w.u8(v ? 1 : 0);
    if (v)
        write(*v);
}

// std::to_string promotes the uint8_t stream id to int, so stream 7 is written as the number 7,
// not as a character.
std::string columnKeyJson(const std::string& route, uint8_t streamId, int64_t index) {
    std::string s = "{\"route\":";
    appendJsonString(s, route);
    s += ",\"streamId\":" + std::to_string(streamId) + ",\"columnIndex\":" + std::to_string(index) +
         "}";
    return s;
}

// The typed form of a column key: a length-prefixed route, a u8 stream id and an i64 index, in the
// same order as the JSON key's fields.
void typedColumnKey(ByteWriter& w, const std::string& route, uint8_t streamId, int64_t index) {
    w.string(route);
    w.u8(streamId);
    w.i64(index);
}

// A negative announced count means none was announced, and the number of columns present is used
// instead. For example, -1 with 3 columns gives 3, while 5 announced with 3 present still gives 5.
int64_t announcedColumns(const SimStream& s) {
    return s.announcedColumns >= 0 ? s.announcedColumns : static_cast<int64_t>(s.columns.size());
}

// nStreams counts the streams actually listed, but nColumns is the announced count, so it can
// differ from the number of entries in a stream's columns array.
std::string metadataJson(const std::string& url, const std::vector<SimDevice>& devices) {
    std::string s = "[";
    for (size_t d = 0; d < devices.size(); ++d) {
        const SimDevice& dev = devices[d];
        if (d)
            s += ',';
        s += "{\"url\":";
        appendJsonString(s, url);
        s += ",\"route\":";
        appendJsonString(s, dev.route);
        s += ",\"meta\":{\"serialNumber\":";
        appendJsonString(s, dev.serialNumber);
        s += ",\"firmwareHash\":";
        appendJsonString(s, dev.firmwareHash);
        s += ",\"nStreams\":" + std::to_string(dev.streams.size());
        s += ",\"sessionId\":" + std::to_string(dev.sessionId);
        s += ",\"name\":";
        appendJsonString(s, dev.name);
        s += "},\"streams\":[";
        for (size_t i = 0; i < dev.streams.size(); ++i) {
            const SimStream& st = dev.streams[i];
            if (i)
                s += ',';
            s += "{\"streamId\":" + std::to_string(st.streamId) + ",\"name\":";
            appendJsonString(s, st.name);
            s += ",\"nColumns\":" + std::to_string(announcedColumns(st));
            s += ",\"sampleSize\":" + std::to_string(st.sampleSize());
            s += ",\"effectiveSamplingRate\":";
            appendJsonNumber(s, st.rate);
            s += ",\"columns\":[";
            for (size_t c = 0; c < st.columns.size(); ++c) {
                const SimColumn& col = st.columns[c];
                if (c)
                    s += ',';
                // The key uses st.indexOf(c) rather than c, so a column's index need not equal its
                // position in the list.
                s += "{\"key\":" + columnKeyJson(dev.route, st.streamId, st.indexOf(c));
                s += ",\"name\":";
                appendJsonString(s, col.name);
                s += ",\"units\":";
                appendJsonString(s, col.units);
                s += ",\"dataType\":";
                appendJsonString(s, col.dataType);
                s += ",\"description\":";
                appendJsonString(s, col.description);
                s += '}';
            }
            s += "]}";
        }
        // Settings are emitted under the key "rpcs", and each one repeats its device's route.
        s += "],\"rpcs\":[";
        for (size_t i = 0; i < dev.settings.size(); ++i) {
            const SimSetting& r = dev.settings[i];
            if (i)
                s += ',';
            s += "{\"route\":";
            appendJsonString(s, dev.route);
            s += ",\"name\":";
            appendJsonString(s, r.name);
            s += ",\"size\":" + std::to_string(r.size);
            s += ",\"permissions\":";
            appendJsonString(s, r.permissions);
            s += ",\"argType\":";
            appendJsonString(s, r.argType);
            s += std::string(",\"readable\":") + (r.readable ? "true" : "false");
            s += std::string(",\"writable\":") + (r.writable ? "true" : "false");
            s += std::string(",\"persistent\":") + (r.persistent ? "true" : "false");
            s += std::string(",\"unknown\":") + (r.unknown ? "true" : "false");
            s += '}';
        }
        s += "]}";
    }
    s += ']';
    return s;
}

// Mirrors metadataJson field for field, but each list is preceded by a u32 count so a reader knows
// how many entries follow. The stream count appears twice: as a u64 in the device's meta fields
// and as a u32 before the stream list.
void metadataTyped(ByteWriter& w, const std::string& url, const std::vector<SimDevice>& devices) {
    w.u32(static_cast<uint32_t>(devices.size()));
    for (const SimDevice& dev : devices) {
        w.string(url);
        w.string(dev.route);
        w.string(dev.serialNumber);
        w.string(dev.firmwareHash);
        w.u64(dev.streams.size());
        w.u64(dev.sessionId);
        w.string(dev.name);
        w.u32(static_cast<uint32_t>(dev.streams.size()));
        for (const SimStream& st : dev.streams) {
            w.u8(st.streamId);
            w.string(st.name);
            w.u64(static_cast<uint64_t>(announcedColumns(st)));
            w.u64(static_cast<uint64_t>(st.sampleSize()));
            w.f64(st.rate);
            w.u32(static_cast<uint32_t>(st.columns.size()));
            for (size_t c = 0; c < st.columns.size(); ++c) {
                const SimColumn& col = st.columns[c];
                typedColumnKey(w, dev.route, st.streamId, st.indexOf(c));
                w.string(col.name);
                w.string(col.units);
                w.string(col.dataType);
                w.string(col.description);
                w.u8(0); // no display value
            }
        }
        w.u32(static_cast<uint32_t>(dev.settings.size()));
        for (const SimSetting& r : dev.settings) {
            w.string(dev.route);
            w.string(r.name);
            w.u64(static_cast<uint64_t>(r.size));
            w.string(r.permissions);
            w.string(r.argType);
            w.flag(r.readable);
            w.flag(r.writable);
            w.flag(r.persistent);
            w.flag(r.unknown);
            w.u8(0); // no value: the session reads the readable ones itself
        }
    }
}

} // namespace

// Only the exact, case-sensitive values "typed" and "alternate" leave JSON; an unset or empty
// variable, or any other value such as "Typed", gives Json.
Encoding encodingFromEnvironment() {
    const char* value = std::getenv("CORVANE_SIM_ENCODING");
    if (value && std::strcmp(value, "typed") == 0)
        return Encoding::Typed;
    if (value && std::strcmp(value, "alternate") == 0)
        return Encoding::Alternate;
    return Encoding::Json;
}

// In alternate mode the flag is flipped before it is returned, so if it starts false the events go
// typed, JSON, typed, and so on, one step per encoded event.
bool EventEncoder::nextIsTyped() {
    switch (encoding_) {
    case Encoding::Json:
        return false;
    case Encoding::Typed:
        return true;
    case Encoding::Alternate:
        alternateTyped_ = !alternateTyped_;
        return alternateTyped_;
    }
    // Reached only if encoding_ holds a value outside the three enumerators, and then the JSON
    // form is used.
    return false;
}

// The typed frame is the code followed by the state and message as u32-length-prefixed strings.
Event EventEncoder::status(const std::string& state, const std::string& message) {
    if (nextIsTyped()) {
        auto w = typedStart(StatusCode);
        w.string(state);
        w.string(message);
        return typedEvent(w);
    }
    return JsonLine("status").str("state", state).str("message", message).done();
}

Event EventEncoder::error(const std::string& message) {
    if (nextIsTyped()) {
        auto w = typedStart(ErrorCode);
        w.string(message);
        return typedEvent(w);
    }
    return JsonLine("error").str("message", message).done();
}

Event EventEncoder::debug(const std::string& message) {
    if (nextIsTyped()) {
        auto w = typedStart(DebugCode);
        w.string(message);
        return typedEvent(w);
    }
    return JsonLine("debug").str("message", message).done();
}

// A route's name is optional: the typed form gives it a presence byte, and the JSON form leaves
// out the "name" key when it is absent.
Event EventEncoder::deviceList(const std::vector<ListedDevice>& devices) {
    if (nextIsTyped()) {
        auto w = typedStart(DeviceListCode);
        w.u32(static_cast<uint32_t>(devices.size()));
        for (const auto& d : devices) {
            w.string(d.url);
            w.string(d.label);
            w.string(d.kind);
            w.string(d.detail);
            w.u32(static_cast<uint32_t>(d.routes.size()));
            for (const auto& r : d.routes) {
                w.string(r.route);
                optional(w, r.name, [&](const std::string& n) { w.string(n); });
            }
        }
        return typedEvent(w);
    }
    std::string list = "[";
    for (size_t i = 0; i < devices.size(); ++i) {
        const auto& d = devices[i];
        if (i)
            list += ',';
        list += "{\"url\":";
        appendJsonString(list, d.url);
        list += ",\"label\":";
        appendJsonString(list, d.label);
        list += ",\"kind\":";
        appendJsonString(list, d.kind);
        list += ",\"detail\":";
        appendJsonString(list, d.detail);
        list += ",\"routes\":[";
        for (size_t k = 0; k < d.routes.size(); ++k) {
            if (k)
                list += ',';
            list += "{\"route\":";
            appendJsonString(list, d.routes[k].route);
            if (d.routes[k].name) {
                list += ",\"name\":";
                appendJsonString(list, *d.routes[k].name);
            }
            list += '}';
        }
        list += "]}";
    }
    list += ']';
    return JsonLine("deviceList").raw("devices", list).done();
}

Event EventEncoder::metadata(const std::string& url, const std::vector<SimDevice>& devices) {
    if (nextIsTyped()) {
        auto w = typedStart(MetadataCode);
        metadataTyped(w, url, devices);
        return typedEvent(w);
    }
    return JsonLine("metadata").raw("devices", metadataJson(url, devices)).done();
}

// start, end and position are always present; the two reference times are optional and keep this
// order in the typed frame.
Event EventEncoder::playback(const PlaybackInfo& p) {
    if (nextIsTyped()) {
        auto w = typedStart(PlaybackCode);
        w.f64(p.start);
        w.f64(p.end);
        w.f64(p.position);
        optional(w, p.recordingStart, [&](double v) { w.f64(v); });
        optional(w, p.timeReferenceStart, [&](double v) { w.f64(v); });
        return typedEvent(w);
    }
    JsonLine line("playback");
    line.num("start", p.start).num("end", p.end).num("position", p.position);
    if (p.recordingStart)
        line.num("recordingStart", *p.recordingStart);
    if (p.timeReferenceStart)
        line.num("timeReferenceStart", *p.timeReferenceStart);
    return line.done();
}

// packets and bytes are always written. The five optionals follow in a fixed order that a reader
// of the typed frame must follow, because each one is only a presence byte when absent.
Event EventEncoder::logProgress(const LogProgressInfo& p) {
    if (nextIsTyped()) {
        auto w = typedStart(LogProgressCode);
        w.u64(p.packets);
        w.u64(p.bytes);
        optional(w, p.fileBytes, [&](uint64_t v) { w.u64(v); });
        optional(w, p.startSeconds, [&](double v) { w.f64(v); });
        optional(w, p.elapsedSeconds, [&](double v) { w.f64(v); });
        optional(w, p.timeReferenceStart, [&](double v) { w.f64(v); });
        optional(w, p.serializeErrors, [&](uint64_t v) { w.u64(v); });
        return typedEvent(w);
    }
    JsonLine line("logProgress");
    line.uinteger("packets", p.packets).uinteger("bytes", p.bytes);
    if (p.fileBytes)
        line.uinteger("fileBytes", *p.fileBytes);
    if (p.startSeconds)
        line.num("startSeconds", *p.startSeconds);
    if (p.elapsedSeconds)
        line.num("elapsedSeconds", *p.elapsedSeconds);
    if (p.timeReferenceStart)
        line.num("timeReferenceStart", *p.timeReferenceStart);
    if (p.serializeErrors)
        line.uinteger("serializeErrors", *p.serializeErrors);
    return line.done();
}

// In the typed form NaN and infinities keep their raw f64 bits, but the JSON form drops those
// entries, so the two forms can list different numbers of values for the same input.
Event EventEncoder::streamValues(const std::vector<StreamValue>& values) {
    if (nextIsTyped()) {
        auto w = typedStart(StreamValuesCode);
        w.u32(static_cast<uint32_t>(values.size()));
        for (const auto& v : values) {
            typedColumnKey(w, v.route, v.streamId, v.columnIndex);
            w.f64(v.value);
        }
        return typedEvent(w);
    }
    std::string list = "[";
    // The comma is tracked with a flag rather than the loop index, because skipped entries would
    // otherwise leave a leading comma.
    bool first = true;
    for (const auto& v : values) {
        if (!std::isfinite(v.value))
            continue; // JSON has no form for it
        if (!first)
            list += ',';
        first = false;
        list += "{\"key\":" + columnKeyJson(v.route, v.streamId, v.columnIndex) + ",\"value\":";
        appendJsonNumber(list, v.value);
        list += '}';
    }
    list += ']';
    return JsonLine("streamValues").raw("values", list).done();
}

// ok, text, rows and error are written independently; this method does not tie the optional fields
// to the value of ok.
Event EventEncoder::viewData(const std::string& requestId, bool ok,
                             const std::optional<std::string>& text, std::optional<int64_t> rows,
                             const std::optional<std::string>& error) {
    if (nextIsTyped()) {
        auto w = typedStart(ViewDataCode);
        w.string(requestId);
        w.flag(ok);
        optional(w, text, [&](const std::string& v) { w.string(v); });
        optional(w, rows, [&](int64_t v) { w.i64(v); });
        optional(w, error, [&](const std::string& v) { w.string(v); });
        return typedEvent(w);
    }
    JsonLine line("viewData");
    line.str("requestId", requestId).boolean("ok", ok);
    if (text)
        line.str("text", *text);
    if (rows)
        line.integer("rows", *rows);
    if (error)
        line.str("error", *error);
    return line.done();
}

// Five optionals follow requestId and ok, in the same order in both forms; each one the caller
// sets is written whether or not ok is true.
Event EventEncoder::exportResult(const ExportResultInfo& e) {
    if (nextIsTyped()) {
        auto w = typedStart(ExportResultCode);
        w.string(e.requestId);
        w.flag(e.ok);
        optional(w, e.outputPath, [&](const std::string& v) { w.string(v); });
        optional(w, e.format, [&](const std::string& v) { w.string(v); });
        optional(w, e.rows, [&](int64_t v) { w.i64(v); });
        optional(w, e.bytes, [&](uint64_t v) { w.u64(v); });
        optional(w, e.error, [&](const std::string& v) { w.string(v); });
        return typedEvent(w);
    }
    JsonLine line("exportResult");
    line.str("requestId", e.requestId).boolean("ok", e.ok);
    if (e.outputPath)
        line.str("outputPath", *e.outputPath);
    if (e.format)
        line.str("format", *e.format);
    if (e.rows)
        line.integer("rows", *e.rows);
    if (e.bytes)
        line.uinteger("bytes", *e.bytes);
    if (e.error)
        line.str("error", *e.error);
    return line.done();
}

Event EventEncoder::logMessage(const std::string& route, double timestampSeconds,
                               const std::string& message) {
    if (nextIsTyped()) {
        auto w = typedStart(LogMessageCode);
        w.string(route);
        w.f64(timestampSeconds);
        w.string(message);
        return typedEvent(w);
    }
    return JsonLine("logMessage")
        .str("route", route)
        .num("timestampSeconds", timestampSeconds)
        .str("message", message)
        .done();
}

// A present value is written with appendTyped in the typed form and with appendJson in the JSON
// form.
Event EventEncoder::rpcResult(const RpcResultInfo& r) {
    if (nextIsTyped()) {
        auto w = typedStart(RpcResultCode);
        w.string(r.requestId);
        w.flag(r.ok);
        optional(w, r.route, [&](const std::string& v) { w.string(v); });
        optional(w, r.name, [&](const std::string& v) { w.string(v); });
        optional(w, r.value, [&](const SimValue& v) { appendTyped(w, v); });
        optional(w, r.error, [&](const std::string& v) { w.string(v); });
        return typedEvent(w);
    }
    JsonLine line("rpcResult");
    line.str("requestId", r.requestId).boolean("ok", r.ok);
    if (r.route)
        line.str("route", *r.route);
    if (r.name)
        line.str("name", *r.name);
    if (r.value)
        line.value("value", *r.value);
    if (r.error)
        line.str("error", *r.error);
    return line.done();
}

// The typed frame ends with a zero presence byte for an id field that has no JSON counterpart.
Event EventEncoder::rpcInvalidated(const std::string& route,
                                   const std::optional<std::string>& name) {
    if (nextIsTyped()) {
        auto w = typedStart(RpcInvalidatedCode);
        w.string(route);
        optional(w, name, [&](const std::string& v) { w.string(v); });
        w.u8(0); // no id
        return typedEvent(w);
    }
    JsonLine line("rpcInvalidated");
    line.str("route", route);
    if (name)
        line.str("name", *name);
    return line.done();
}

// Both forms carry the route and then the event text.
Event EventEncoder::deviceEvent(const std::string& route, const std::string& event) {
    if (nextIsTyped()) {
        auto w = typedStart(DeviceEventCode);
        w.string(route);
        w.string(event);
        return typedEvent(w);
    }
    return JsonLine("deviceEvent").str("route", route).str("event", event).done();
}

} // namespace simcore
