/*
 * Turns the text typed for a setting into a SettingArgument according to the setting's base type.
 * Bool words, floats, signed and unsigned 64-bit integers each have their own parser, and any
 * other type takes the non-empty trimmed text. An empty type or "unit" takes no argument. Floats
 * are read in C form first, then in the comma form of the user's locale.
 * unreadableSettingTextReason repeats the same classification to explain a rejection.
 */
#include "session/SettingArgumentParser.h"

#include <QLocale>

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Only ASCII digits count, and an empty string is false, so a lone sign is rejected.
bool allDigits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The prefix must be given in lower case, and only ASCII letters in s are folded.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Magnitudes beyond double's range: strtod in the C locale saturates to inf or 0 where
// from_chars reports out of range.
double outOfRangeValue(const std::string& text) {
    // The locale is created once, on the first call. strtod_l with it reads '.' as the decimal
    // mark whatever the global locale is. It gets the full text with its sign, so "-1e999" gives
    // -inf.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// Takes one optional sign followed by digits only. Spaces and a second sign fail allDigits.
std::optional<std::int64_t> parseSigned(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (!allDigits(s))
        return std::nullopt;
    // Parse the magnitude as unsigned so that the most negative value fits.
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    if (negative) {
        // For example, "-9223372036854775808" is 2^63 and maps to INT64_MIN, while
        // "9223372036854775808" without the sign is refused. Digits beyond the uint64 range fail
        // in from_chars.
        if (magnitude > std::uint64_t(INT64_MAX) + 1)
            return std::nullopt;
        return magnitude == std::uint64_t(INT64_MAX) + 1 ? INT64_MIN : -std::int64_t(magnitude);
    }
    if (magnitude > std::uint64_t(INT64_MAX))
        return std::nullopt;
    return std::int64_t(magnitude);
}

// A minus sign is accepted only before zeros: "-0" and "-000" give 0, and "-1" is refused.
std::optional<std::uint64_t> parseUnsigned(std::string_view s) {
    if (!s.empty() && s.front() == '-') {
        s.remove_prefix(1);
        if (!allDigits(s) || s.find_first_not_of('0') != std::string_view::npos)
            return std::nullopt;
        return 0;
    }
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (!allDigits(s))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

bool isFloatType(const QString& base) {
    return base == u"f32" || base == u"f64";
}

bool isSignedType(const QString& base) {
    return base == u"i8" || base == u"i16" || base == u"i32" || base == u"i64";
}

bool isUnsignedType(const QString& base) {
    return base == u"u8" || base == u"u16" || base == u"u32" || base == u"u64";
}

// A float as the user's locale writes it, where that locale's decimal mark is a comma: "2,5"
// (one comma, no point) reads as 2.5. Grouped thousands are not read.
std::optional<double> parseCommaDecimal(const QString& text) {
    // Applies only when the default QLocale's decimal mark is a comma. "2,5" gives 2.5, while
    // "1,234,5" (two commas) and "1.234,5" (a point) are refused.
    if (QLocale().decimalPoint() != u"," || text.count(u',') != 1 || text.contains(u'.'))
        return std::nullopt;
    QString pointed = text;
    pointed.replace(u',', u'.');
    return parseCDouble(pointed);
}

// The argument made in place: one moved out of a temporary variant reads to GCC's flow
// analysis (the sanitized -O1 build) as a string that may be unset.
template <typename T> std::optional<SettingArgument> argument(T&& value) {
    return std::optional<SettingArgument>(std::in_place, std::forward<T>(value));
}

} // namespace

// The sign is handled here because from_chars accepts no leading '+'. Its hex format also expects
// no "0x", so that prefix is cut off first. Text such as "+-1" is refused.
std::optional<double> parseCDouble(const QString& qtext) {
    const std::string text = qtext.toStdString();
    std::string_view s(text);
    if (s.empty())
        return std::nullopt;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() == '+' || s.front() == '-')
        return std::nullopt;
    double value = 0;
    std::from_chars_result result{};
    // For example, "0x1.8p1" reads as 1.5 × 2 = 3.
    if (startsWithNoCase(s, "0x")) {
        const std::string_view digits = s.substr(2);
        if (digits.empty() || digits.front() == '+' || digits.front() == '-')
            return std::nullopt;
        result = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                 std::chars_format::hex);
    } else {
        result = std::from_chars(s.data(), s.data() + s.size(), value);
    }
    // The whole text must be consumed, so "1.5abc" is refused. On a failed parse ptr stays at the
    // start and also lands here.
    if (result.ptr != s.data() + s.size())
        return std::nullopt;
    // A value too large or too small for a double goes to strtod_l with the original text, whose
    // sign is already included.
    if (result.ec == std::errc::result_out_of_range)
        return outOfRangeValue(text);
    if (result.ec != std::errc())
        return std::nullopt;
    // "-0" gives negative zero.
    return negative ? -value : value;
}

std::optional<bool> parseBoolArgument(const QString& text) {
    // Matching is case-insensitive after trimming: "Yes" gives true, and "2" gives none.
    const QString word = text.trimmed().toLower();
    if (word == u"true" || word == u"yes" || word == u"on" || word == u"1")
        return true;
    if (word == u"false" || word == u"no" || word == u"off" || word == u"0")
        return false;
    return std::nullopt;
}

std::optional<SettingArgument> parseSettingArgument(const QString& base, const QString& text) {
    const QString trimmed = text.trimmed();
    // An empty type or "unit" takes no argument, whatever was typed.
    if (base.isEmpty() || base == u"unit")
        return std::nullopt;
    if (base == u"bool") {
        if (auto value = parseBoolArgument(trimmed))
            return argument(*value);
        return std::nullopt;
    }
    if (isFloatType(base)) {
        // The C form comes first, so "2.5" is read in every locale, and the comma form is only a
        // fallback.
        if (auto value = parseCDouble(trimmed))
            return argument(*value);
        if (auto value = parseCommaDecimal(trimmed))
            return argument(*value);
        return std::nullopt;
    }
    if (isSignedType(base)) {
        // toStdString gives UTF-8, and any non-ASCII character then fails the digit check.
        if (auto value = parseSigned(trimmed.toStdString()))
            return argument(*value);
        return std::nullopt;
    }
    if (isUnsignedType(base)) {
        if (auto value = parseUnsigned(trimmed.toStdString()))
            return argument(*value);
        return std::nullopt;
    }
    // "string" and every other type: the trimmed text.
    if (trimmed.isEmpty())
        return std::nullopt;
    return argument(trimmed);
}

QString unreadableSettingTextReason(const QString& base, const QString& text) {
    if (base.isEmpty() || base == u"unit")
        return {};
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("no value was typed");
    const QString quoted = u'"' + trimmed + u'"';
    if (base == u"bool")
        return quoted + QStringLiteral(" is not true or false");
    if (isFloatType(base))
        return quoted + QStringLiteral(" is not a number");
    if (isSignedType(base) || isUnsignedType(base)) {
        const std::string whole = trimmed.toStdString();
        std::string_view digits(whole);
        // Text whose digits are well formed can only have been refused for its size or sign. A
        // minus on an unsigned type is "below 0", and anything else is beyond the 64-bit range,
        // such as 20 nines for u64.
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
            digits.remove_prefix(1);
        if (!allDigits(digits))
            return quoted + QStringLiteral(" is not a whole number");
        if (negative && isUnsignedType(base))
            return quoted + QStringLiteral(" is below 0");
        return quoted + QStringLiteral(" is out of range");
    }
    return {}; // any other type takes every text that is not empty
}
