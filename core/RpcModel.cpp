/*
 * Implements JSONValue, a variant whose objects and arrays sit behind shared pointers to const,
 * with its text forms, equality and hashing. Also holds the RpcInfo helpers that classify argument
 * types and compare or hash whole RPC descriptions. description renders values for display with
 * six localized significant digits; editableText uses 17-digit C-locale numbers; both go through
 * one text walker. Text and key comparisons and hashes all go through UnicodeText, so equality and
 * qHash stay in agreement.
 */
#include "core/RpcModel.h"

#include "core/UnicodeText.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

JSONValue JSONValue::string(QString text) {
    return JSONValue(std::in_place_type<QString>, std::move(text));
}
JSONValue JSONValue::number(double value) {
    return JSONValue(std::in_place_type<double>, value);
}
JSONValue JSONValue::boolean(bool value) {
    return JSONValue(std::in_place_type<bool>, value);
}
// The members move into a new const block behind a shared pointer, so copies of this value share
// one immutable tree.
JSONValue JSONValue::object(Object members) {
    return JSONValue(std::in_place_type<std::shared_ptr<const Object>>,
                     std::make_shared<const Object>(std::move(members)));
}
JSONValue JSONValue::array(Array elements) {
    return JSONValue(std::in_place_type<std::shared_ptr<const Array>>,
                     std::make_shared<const Array>(std::move(elements)));
}

JSONValue::Kind JSONValue::kind() const {
    // The cast needs Kind's enumerators declared in the same order as the variant's alternatives.
    return static_cast<Kind>(storage_.index());
}

// Null unless a string is held; the pointer points into this value's own storage.
const QString* JSONValue::stringValue() const {
    return std::get_if<QString>(&storage_);
}

std::optional<double> JSONValue::numberValue() const {
    if (const double* value = std::get_if<double>(&storage_))
        return *value;
    return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const {
    if (const bool* value = std::get_if<bool>(&storage_))
        return *value;
    return std::nullopt;
}

const JSONValue::Object* JSONValue::objectValue() const {
    // Null for any other kind; otherwise it points into the shared block held by this value.
    const auto* object = std::get_if<std::shared_ptr<const Object>>(&storage_);
    return object ? object->get() : nullptr;
}

const JSONValue::Array* JSONValue::arrayValue() const {
    const auto* array = std::get_if<std::shared_ptr<const Array>>(&storage_);
    return array ? array->get() : nullptr;
}

namespace {

// Six significant digits with trailing zeros kept, in the current locale with its grouping:
// 1 -> "1.00000", 0.5 -> "0.500000", 1234567 -> "1,234,570" (en_US).
QString localizedSixSignificantDigits(double value) {
    // NaN and infinities skip the digit logic and take QLocale's own text.
    if (!std::isfinite(value))
        return QLocale().toString(value);
    char buffer[64];
    // Scientific form with five fraction digits rounds to six significant digits, e.g. 1234567
    // gives "1.23457e+06".
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 5).ptr;
    const std::string_view text(buffer, size_t(end - buffer));
    const size_t e = text.find('e');
    int exponent = 0;
    const char* digits = text.data() + e + 1;
    // The sign is stripped and applied by hand because from_chars for int does not accept a
    // leading '+'.
    const bool negativeExponent = *digits == '-';
    if (*digits == '-' || *digits == '+')
        ++digits;
    std::from_chars(digits, end, exponent);
    if (negativeExponent)
        exponent = -exponent;
    double rounded = value;
    // rounded re-reads the six-digit text, so 1234567 goes on as 1234570 and later formatting
    // starts from the rounded value.
    std::from_chars(buffer, end, rounded);
    // A whole number is written from its shortest digits, padded with zeros: the binary
    // expansion of a large double would show digits past the sixth that were never there.
    if (exponent >= 5)
        return QLocale().toString(rounded, 'f', QLocale::FloatingPointShortest);
    // 5 - exponent decimals keep six significant digits: 0.5 has exponent -1 and gets six
    // decimals, and 1e-10 gets fifteen.
    return QLocale().toString(rounded, 'f', 5 - exponent);
}

// Seventeen significant digits in general notation, with no locale grouping, e.g. 0.1 gives
// "0.10000000000000001".
QString cFormatG17(double value) {
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17).ptr;
    return QString::fromLatin1(buffer, end - buffer);
}

QString quotedKey(const QString& key) {
    QString out = QStringLiteral("\"");
    for (const QChar c : key) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1StringView("\\\"");
            break;
        case u'\\':
            out += QLatin1StringView("\\\\");
            break;
        case u'\n':
            out += QLatin1StringView("\\n");
            break;
        case u'\r':
            out += QLatin1StringView("\\r");
            break;
        case u'\t':
            out += QLatin1StringView("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QLatin1StringView("\\u") +
                       QString::number(c.unicode(), 16).rightJustified(4, u'0');
            else
                out += c;
        }
    }
    return out + u'"';
}

// Objects print as [key: value, ...], or "[:]" when empty. Member values always use description,
// even when reached through editableText.
QString objectText(const JSONValue::Object& members) {
    if (members.empty())
        return QStringLiteral("[:]");
    QStringList parts;
    for (const auto& [key, member] : members)
        parts << quotedKey(key) + QLatin1StringView(": ") + member.description();
    return u'[' + parts.join(QLatin1StringView(", ")) + u']';
}

} // namespace

// The number formatter, the null text and the function used for array elements are what differ
// between description and editableText. Strings come out unquoted, and arrays are joined by ", "
// without brackets, so [[1,2],3] prints as "1, 2, 3".
QString JSONValue::text(QString (*number)(double), const QString& nullText,
                        QString (JSONValue::*element)() const) const {
    switch (kind()) {
    case Kind::string:
        return *stringValue();
    case Kind::number:
        return number(*numberValue());
    case Kind::boolean:
        return *boolValue() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::object:
        return objectText(*objectValue());
    case Kind::array: {
        QStringList parts;
        for (const JSONValue& value : *arrayValue())
            parts << (value.*element)();
        return parts.join(QLatin1StringView(", "));
    }
    case Kind::null:
        break;
    }
    // Only null reaches here: "null" for description and an empty string for editableText.
    return nullText;
}

QString JSONValue::description() const {
    return text(localizedSixSignificantDigits, QStringLiteral("null"), &JSONValue::description);
}

QString JSONValue::editableText() const {
    return text(cFormatG17, QString(), &JSONValue::editableText);
}

bool JSONValue::isFloatingPointRPCType(const QString& argType) {
    // Only the base before any '<' is checked, and the match is exact and case-sensitive.
    const QString base = RpcInfo::baseArgTypeOf(argType);
    return base == u"f32" || base == u"f64";
}

// Kinds must match first. Numbers compare as doubles, so a NaN never equals anything, itself
// included. Objects compare pairwise in stored order, which also requires equal sizes.
bool operator==(const JSONValue& a, const JSONValue& b) {
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case JSONValue::Kind::string:
        return UnicodeText::equal(*a.stringValue(), *b.stringValue());
    case JSONValue::Kind::number:
        return *a.numberValue() == *b.numberValue();
    case JSONValue::Kind::boolean:
        return *a.boolValue() == *b.boolValue();
    case JSONValue::Kind::object:
        return std::equal(a.objectValue()->begin(), a.objectValue()->end(),
                          b.objectValue()->begin(), b.objectValue()->end(),
                          [](const auto& x, const auto& y) {
                              return UnicodeText::equal(x.first, y.first) && x.second == y.second;
                          });
    case JSONValue::Kind::array:
        return *a.arrayValue() == *b.arrayValue();
    case JSONValue::Kind::null:
        // Two nulls are always equal.
        return true;
    }
    return false;
}

size_t qHash(const JSONValue& value, size_t seed) {
    // The kind seeds the hash, so values of different kinds start apart and null hashes to this
    // alone.
    seed = qHash(int(value.kind()), seed);
    switch (value.kind()) {
    case JSONValue::Kind::string:
        return UnicodeText::hash(*value.stringValue(), seed);
    case JSONValue::Kind::number:
        // qHashNumber makes 0 and -0 hash alike, matching == on doubles.
        return qHashNumber(*value.numberValue(), seed);
    case JSONValue::Kind::boolean:
        return qHash(*value.boolValue(), seed);
    case JSONValue::Kind::object:
        // Members are held sorted by canonical key, so equal objects hash in the same order.
        for (const auto& [key, member] : *value.objectValue())
            seed = qHash(member, UnicodeText::hash(key, seed));
        return seed;
    case JSONValue::Kind::array:
        for (const JSONValue& element : *value.arrayValue())
            seed = qHash(element, seed);
        return seed;
    case JSONValue::Kind::null:
        break;
    }
    return seed;
}

QString RpcInfo::baseArgTypeOf(const QString& argType) {
    // Empty pieces are dropped: "a<b" gives "a", "<x" gives "x", and "" or "<" yields no pieces,
    // so the text comes back unchanged.
    const QStringList pieces = argType.split(u'<', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? argType : pieces.first();
}

namespace {
bool isOneOf(const QString& text, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const char* name) { return text == QLatin1StringView(name); });
}
} // namespace

bool RpcInfo::isNumericRPC() const {
    // Integer bases plus f32 and f64; any other base, including an empty one, is not numeric.
    return isIntegerRPC() || isOneOf(baseArgType(), {"f32", "f64"});
}

bool RpcInfo::isIntegerRPC() const {
    return isOneOf(baseArgType(), {"u8", "u16", "u32", "u64", "i8", "i16", "i32", "i64"});
}

bool RpcInfo::isUnsignedIntegerRPC() const {
    return isOneOf(baseArgType(), {"u8", "u16", "u32", "u64"});
}

bool RpcInfo::hasMetadata() const {
    // An entry marked unknown never has metadata. Otherwise an argType that is blank after
    // trimming, or exactly "missing", means none.
    if (unknown)
        return false;
    const QString trimmed = argType.trimmed();
    return !trimmed.isEmpty() && trimmed != u"missing";
}

bool operator==(const RpcInfo& a, const RpcInfo& b) {
    using UnicodeText::equal;
    // Texts are compared through UnicodeText so that equality agrees with the UnicodeText-based
    // hash below.
    return a.size == b.size && a.readable == b.readable && a.writable == b.writable &&
           a.persistent == b.persistent && a.unknown == b.unknown && equal(a.route, b.route) &&
           equal(a.name, b.name) && equal(a.permissions, b.permissions) &&
           equal(a.argType, b.argType) && a.value == b.value;
}

size_t qHash(const RpcInfo& info, size_t seed) {
    seed = UnicodeText::hashTexts(seed, info.route, info.name, info.permissions, info.argType);
    seed = qHashMulti(seed, info.size, info.readable, info.writable, info.persistent, info.unknown);
    // A presence flag comes before the value, so an absent value and a present one are hashed
    // differently.
    seed = qHash(info.value.has_value(), seed);
    return info.value ? qHash(*info.value, seed) : seed;
}
