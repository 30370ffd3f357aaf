/*
 * Builds SimValue trees and writes them out in two encodings. Each factory sets kind and fills
 * only the field for that kind, leaving the others at their defaults. appendJson and appendTyped
 * walk the tree recursively and keep array order and object member order as stored. sanitizedUtf8
 * repairs outside text before it goes into an event.
 */
#include "simcore/SimValue.h"

#include "simcore/ByteWriter.h"

#include <charconv>
#include <cmath>

namespace simcore {

SimValue SimValue::fromBool(bool v) {
    SimValue s;
    s.kind = Kind::Bool;
    s.boolean = v;
    return s;
}

SimValue SimValue::fromNumber(double v) {
    SimValue s;
    s.kind = Kind::Number;
    s.number = v;
    return s;
}

SimValue SimValue::fromString(std::string v) {
    SimValue s;
    s.kind = Kind::String;
    s.text = std::move(v);
    return s;
}

SimValue SimValue::array(std::vector<SimValue> items) {
    SimValue s;
    s.kind = Kind::Array;
    s.items = std::move(items);
    return s;
}

SimValue SimValue::object(std::vector<std::pair<std::string, SimValue>> members) {
    SimValue s;
    s.kind = Kind::Object;
    s.members = std::move(members);
    return s;
}

// JSON has no literal for NaN or the infinities, so those become null; other numbers use to_chars'
// shortest round-trip form.
void appendJsonNumber(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Bytes of 0x80 and above are copied unchanged, so the output is valid JSON text only when the
// input is valid UTF-8, which sanitizedUtf8 provides.
void appendJsonString(std::string& out, const std::string& text) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void appendJson(std::string& out, const SimValue& value) {
    switch (value.kind) {
    case SimValue::Kind::Null:
        out += "null";
        break;
    case SimValue::Kind::Bool:
        out += value.boolean ? "true" : "false";
        break;
    case SimValue::Kind::Number:
        appendJsonNumber(out, value.number);
        break;
    case SimValue::Kind::String:
        appendJsonString(out, value.text);
        break;
    case SimValue::Kind::Array:
        out += '[';
        for (size_t i = 0; i < value.items.size(); ++i) {
            if (i)
                out += ',';
            appendJson(out, value.items[i]);
        }
        out += ']';
        break;
    case SimValue::Kind::Object:
        out += '{';
        for (size_t i = 0; i < value.members.size(); ++i) {
            if (i)
                out += ',';
            appendJsonString(out, value.members[i].first);
            out += ':';
            appendJson(out, value.members[i].second);
        }
        out += '}';
        break;
    }
}

// Tags 0 to 5 follow the Kind order; arrays and objects write their count as u32 before their
// contents, and object keys are plain strings without a tag.
void appendTyped(ByteWriter& out, const SimValue& value) {
    switch (value.kind) {
    case SimValue::Kind::Null:
        out.u8(0);
        break;
    case SimValue::Kind::Bool:
        out.u8(1);
        out.flag(value.boolean);
        break;
    case SimValue::Kind::Number:
        out.u8(2);
        out.f64(value.number);
        break;
    case SimValue::Kind::String:
        out.u8(3);
        out.string(value.text);
        break;
    case SimValue::Kind::Array:
        out.u8(4);
        out.u32(static_cast<uint32_t>(value.items.size()));
        for (const auto& item : value.items)
            appendTyped(out, item);
        break;
    case SimValue::Kind::Object:
        out.u8(5);
        out.u32(static_cast<uint32_t>(value.members.size()));
        for (const auto& [key, member] : value.members) {
            out.string(key);
            appendTyped(out, member);
        }
        break;
    }
}

// Walks the bytes one sequence at a time: a valid sequence is copied whole, while an invalid one
// costs one byte, replaced by U+FFFD, and decoding resumes at the next byte.
std::string sanitizedUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        size_t len = 0;
        uint32_t min = 0;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            min = 0x10000;
        }
        // Continuation bytes 0x80 to 0xBF and bytes 0xF8 to 0xFF leave len at 0, as does a
        // sequence cut off by the end of the text, and are replaced.
        bool ok = len != 0 && i + len <= n;
        // 0x7F >> len keeps the lead byte's payload bits: 5 for a two-byte lead, 4 for three, 3
        // for four.
        uint32_t cp = ok ? (c & (0x7F >> len)) : 0;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Refuses overlong forms, values above U+10FFFF and surrogates: C0 80 decodes to 0, below
        // the two-byte minimum 0x80, and is replaced, while C3 A9 decodes to 0xE9 and is kept.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (ok) {
            out.append(text, i, len);
            i += len;
        } else {
            // U+FFFD as UTF-8 bytes.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

} // namespace simcore
