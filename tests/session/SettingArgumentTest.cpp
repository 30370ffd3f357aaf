/*
 * Checks how typed text becomes a setting argument: `parseSettingArgument` by type name,
 * `parseCDouble` for locale-free floats, and `unreadableSettingTextReason` for the message shown
 * when text is rejected. Fixtures pin the process to a locale whose decimal mark is a point or a
 * comma, so the same text is tested under both. The tables pair a type name and text with the
 * expected value (or none) or reason, and each mismatch reports the type and text that caused it.
 */
#include "SessionTestSupport.h"

#include "session/SettingArgumentParser.h"
#include "tests/support/CommaDecimalLocale.h"
#include "tests/support/DecimalLocale.h"

#include <cmath>
#include <limits>

namespace {

// Both strings are decoded as UTF-8, so a non-ASCII case such as the Arabic-Indic digit reaches
// the parser as one character.
std::optional<SettingArgument> parse(const char* type, const char* text) {
    return parseSettingArgument(QString::fromUtf8(type), QString::fromUtf8(text));
}

// Out of line: built inline in the tables below, GCC takes the variant's string for uninitialised.
[[gnu::noinline]] std::optional<SettingArgument> some(SettingArgument value) {
    // Builds an engaged optional in place from the moved argument.
    return std::optional<SettingArgument>(std::in_place, std::move(value));
}

// Where the locale writes decimals with a point, a comma is no decimal mark.
using SettingArgumentPointLocale = PointDecimalLocaleTest;

} // namespace

TEST_F(SettingArgumentPointLocale, ParseTable) {
    using A = SettingArgument;
    struct Case {
        const char* type;
        const char* text;
        std::optional<A> expected;
    };
    // The table shows these rules: "unit" and an empty type never yield a value; bool words are
    // trimmed and case-insensitive, and "1" counts as true; strings and other types are trimmed,
    // and blank text fails; floats accept hex and exponent forms, but not a comma here; integers
    // are decimal only, with ranges checked against int64 or uint64 rather than the named width,
    // so i8 takes 300; and "-0" is a valid unsigned zero.
    const Case cases[] = {
        {"unit", "1", std::nullopt},
        {"", "anything", std::nullopt},
        {"bool", " Yes ", some(A(true))},
        {"bool", "OFF", some(A(false))},
        {"bool", "1", some(A(true))},
        {"bool", "maybe", std::nullopt},
        {"string", "  word  ", some(A(QStringLiteral("word")))},
        {"string", "   ", std::nullopt},
        {"custom<x>", " t ", some(A(QStringLiteral("t")))},
        {"f64", "1.5", some(A(1.5))},
        {"f32", "-2e3", some(A(-2000.0))},
        {"f64", "+.5", some(A(0.5))},
        {"f64", "0x1.8p1", some(A(3.0))},
        {"f64", "-0X10", some(A(-16.0))},
        {"f64", "1,5", std::nullopt},
        {"f64", "1e", std::nullopt},
        {"f64", "0x", std::nullopt},
        {"f64", "+-1", std::nullopt},
        {"f64", "", std::nullopt},
        {"f64", "abc", std::nullopt},
        {"i16", " 42 ", some(A(std::int64_t(42)))},
        {"i8", "300", some(A(std::int64_t(300)))},
        {"i64", "+7", some(A(std::int64_t(7)))},
        {"i64", "-9223372036854775808", some(A(std::numeric_limits<std::int64_t>::min()))},
        {"i64", "9223372036854775808", std::nullopt},
        {"i32", "4.2", std::nullopt},
        {"i32", "12345678901234567890", std::nullopt},
        {"i32", "0x10", std::nullopt},
        {"i32", "-", std::nullopt},
        {"u8", "-0", some(A(std::uint64_t(0)))},
        {"u8", "-000", some(A(std::uint64_t(0)))},
        {"u8", "-1", std::nullopt},
        {"u64", "18446744073709551615", some(A(std::numeric_limits<std::uint64_t>::max()))},
        {"u64", "18446744073709551616", std::nullopt},
        {"u16", "+5", some(A(std::uint64_t(5)))},
        {"u16", "٣", std::nullopt}, // not an ASCII digit
    };
    // Each case runs even after another fails, and its type and text are printed with the failure.
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.type, c.text), c.expected) << c.type << " '" << c.text << "'";
}

using SettingArgumentCommaLocale = CommaDecimalLocaleTest;

// Under a comma locale these still parse with a point: the inf, Infinity and nan spellings are
// accepted case-insensitively, but a truncated word like "infinit" is rejected outright.
TEST_F(SettingArgumentCommaLocale, FloatSpecialFormsIgnoreTheLocale) {
    EXPECT_EQ(parseCDouble(QStringLiteral("1.25")), 1.25);
    EXPECT_EQ(parseCDouble(QStringLiteral("inf")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseCDouble(QStringLiteral("-Infinity")), -std::numeric_limits<double>::infinity());
    ASSERT_TRUE(parseCDouble(QStringLiteral("nan")));
    EXPECT_TRUE(std::isnan(*parseCDouble(QStringLiteral("NaN"))));
    EXPECT_FALSE(parseCDouble(QStringLiteral("infinit")));
    // Beyond double's range: strtod saturates, so these still are numbers.
    EXPECT_EQ(parseCDouble(QStringLiteral("1e999")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseCDouble(QStringLiteral("-1e999")), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseCDouble(QStringLiteral("1e-999")), 0.0);
}

// Out of line: built inline in the tables below, GCC takes the variant's string for uninitialised.
[[gnu::noinline]] std::optional<SettingArgument> some(SettingArgument value) {
    return std::optional<SettingArgument>(std::in_place, std::move(value));
}

// Where the locale writes decimals with a comma, a float written so is read; whole numbers and
// grouped thousands are not.
TEST_F(SettingArgumentCommaLocale, AFloatWithTheLocalesDecimalCommaIsRead) {
    using A = SettingArgument;
    // Only floats take the locale's comma, with or without an exponent; a point together with a
    // comma, two commas, or a comma in an integer type gives no value.
    EXPECT_EQ(parse("f32", " 2,5 "), A(2.5));
    EXPECT_EQ(parse("f64", "-1,25e2"), A(-125.0));
    EXPECT_EQ(parse("f64", "1.000,5"), std::nullopt);
    EXPECT_EQ(parse("f64", "1,000,5"), std::nullopt);
    EXPECT_EQ(parse("i32", "2,5"), std::nullopt);
    EXPECT_EQ(parse("u8", "2,0"), std::nullopt);
}

TEST_F(SettingArgumentPointLocale, WhyATextIsNoValue) {
    struct Case {
        const char* type;
        const char* text;
        const char* reason;
    };
    // Each reason quotes the text after trimming. A negative number for an unsigned type is "below
    // 0", overflow either way is "out of range", blank text is "no value was typed", and "unit" or
    // an empty type gives an empty reason.
    const Case cases[] = {
        {"f32", " abc ", "\"abc\" is not a number"},
        {"f64", "1,5", "\"1,5\" is not a number"},
        {"u8", "12abc", "\"12abc\" is not a whole number"},
        {"i16", "4.2", "\"4.2\" is not a whole number"},
        {"u16", "-3", "\"-3\" is below 0"},
        {"i64", "-99999999999999999999", "\"-99999999999999999999\" is out of range"},
        {"u64", "18446744073709551616", "\"18446744073709551616\" is out of range"},
        {"bool", "maybe", "\"maybe\" is not true or false"},
        {"string", "  ", "no value was typed"},
        {"f32", "", "no value was typed"},
        {"unit", "x", ""},
        {"", "x", ""},
    };
    // The reason is compared as a whole string, so a change of wording in the parser shows up
    // here.
    for (const Case& c : cases)
        EXPECT_EQ(unreadableSettingTextReason(QString::fromUtf8(c.type), QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.reason))
            << c.type << " '" << c.text << "'";
}
