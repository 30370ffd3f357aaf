#pragma once

#include "core/UnicodeText.h"

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// A JSON value as a setting carries it. Immutable once made: objects and arrays share their
// members between copies. Integers are held as numbers.
class JSONValue {
public:
    // Case order matters: it is part of the hash.
    enum class Kind : std::uint8_t { string, number, boolean, object, array, null };
    // Keys compare as Unicode text: canonically equivalent keys name one member.
    using Object = std::map<QString, JSONValue, UnicodeText::Less>;
    using Array = std::vector<JSONValue>;

    JSONValue() = default; // null
    static JSONValue string(QString text);
    static JSONValue number(double value);
    static JSONValue boolean(bool value);
    static JSONValue object(Object members);
    static JSONValue array(Array elements);
    static JSONValue null() { return {}; }

    Kind kind() const;
    bool isNull() const { return kind() == Kind::null; }
    // The payload of the matching case, or none / nullptr for another case.
    const QString* stringValue() const;
    std::optional<double> numberValue() const;
    std::optional<bool> boolValue() const;
    const Object* objectValue() const;
    const Array* arrayValue() const;

    // Display text: numbers in the current locale with six significant digits.
    QString description() const;
    // Text an edit field starts from: numbers as "%.17g", independent of the locale.
    QString editableText() const;

    // The base of the type text is "f32" or "f64".
    static bool isFloatingPointRPCType(const QString& argType);

    friend bool operator==(const JSONValue& a, const JSONValue& b);

private:
    // The two texts differ only in how numbers and null read; arrays recurse with the same.
    QString text(QString (*number)(double), const QString& nullText,
                 QString (JSONValue::*element)() const) const;
    using Storage = std::variant<QString, double, bool, std::shared_ptr<const Object>,
                                 std::shared_ptr<const Array>, std::monostate>;
    template <typename T, typename Arg>
    JSONValue(std::in_place_type_t<T> type, Arg&& arg) : storage_(type, std::forward<Arg>(arg)) {}
    Storage storage_ = std::monostate{};
};

size_t qHash(const JSONValue& value, size_t seed = 0);

// One device setting ("RPC"). Identified by its setting id, route + "#" + name.
struct RpcInfo {
    QString route;
    QString name;
    std::int64_t size = 0;
    QString permissions;
    QString argType;
    bool readable = false;
    bool writable = false;
    bool persistent = false;
    bool unknown = false;
    std::optional<JSONValue> value;

    QString id() const { return rpcSettingId(route, name); }
    QString baseArgType() const { return baseArgTypeOf(argType); }
    bool isNumericRPC() const;
    bool isIntegerRPC() const;
    bool isUnsignedIntegerRPC() const;
    bool hasMetadata() const;

    static QString rpcSettingId(const QString& route, const QString& name) {
        return route + u'#' + name;
    }
    // The text before the first "<" (empty pieces skipped); the whole text when nothing is left.
    static QString baseArgTypeOf(const QString& argType);

    // Texts compare as Unicode text (canonically equivalent texts are equal).
    friend bool operator==(const RpcInfo& a, const RpcInfo& b);
};

size_t qHash(const RpcInfo& info, size_t seed = 0);

// Hash of a float that treats -0 as 0, so numerically equal values hash equally.
inline size_t qHashNumber(double value, size_t seed = 0) {
    return qHash(value == 0 ? 0.0 : value, seed);
}
