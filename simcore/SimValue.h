// A JSON value as the simulated devices hold it (setting values, capture data sets), with
// writers for the two event encodings.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace simcore {

class ByteWriter;

struct SimValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<SimValue> items;
    std::vector<std::pair<std::string, SimValue>> members;

    static SimValue null() { return {}; }
    static SimValue fromBool(bool v);
    static SimValue fromNumber(double v);
    static SimValue fromString(std::string v);
    static SimValue array(std::vector<SimValue> items);
    static SimValue object(std::vector<std::pair<std::string, SimValue>> members);

    bool isNull() const { return kind == Kind::Null; }
};

// Appends the value as JSON text (non-finite numbers become null: JSON cannot hold them).
void appendJson(std::string& out, const SimValue& value);
// Appends a JSON string literal with the needed escapes.
void appendJsonString(std::string& out, const std::string& text);
// Appends a number in the shortest round-trip form, independent of the process locale.
void appendJsonNumber(std::string& out, double value);
// Appends the value in the typed binary form (tag byte, then payload).
void appendTyped(ByteWriter& out, const SimValue& value);

// Replaces bytes that are not valid UTF-8 with U+FFFD, so outside text never breaks an event.
std::string sanitizedUtf8(const std::string& text);

} // namespace simcore
