/*
 * Formats doubles for display: fixed, significant, the exponent forms and editable go through the
 * default QLocale, while the c* helpers and rpcFloat go through std::to_chars and stay in C form.
 * Every path maps a zero, or a negative value that prints as zero, to text without a minus sign.
 * significant rounds to its digits first and then chooses written-out or short exponent text by
 * fitsWrittenOut of the rounded value. distinctTexts asks a caller's formatter for more and more
 * digits until neighbouring ticks read differently.
 */
#include "plot/NumericDisplayPolicy.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace NumericDisplayPolicy {
namespace {

double withoutNegativeZero(double v) {
    // -0.0 compares equal to 0, so both come back as +0.0.
    return v == 0 ? 0.0 : v;
}

// True when the text holds no digit other than zero (the value rounded to zero).
bool showsOnlyZeros(const QString& text) {
    bool anyDigit = false;
    for (const QChar c : text) {
        // digitValue is -1 for signs, separators and the decimal mark, so they are skipped; a text
        // with no digit at all, such as "inf", gives false.
        const int digit = c.digitValue();
        if (digit > 0)
            return false;
        if (digit == 0)
            anyDigit = true;
    }
    return anyDigit;
}

bool showsOnlyZeros(const std::string& text) {
    bool anyDigit = false;
    for (const char c : text) {
        // Stopping here makes "-0.00e+05" count as zeros while "-1e-05" does not.
        if (c == 'e' || c == 'E')
            break; // exponent digits do not count
        if (c >= '1' && c <= '9')
            return false;
        if (c == '0')
            anyDigit = true;
    }
    return anyDigit;
}

std::string cFormat(double value, std::chars_format format, int precision) {
    value = withoutNegativeZero(value);
    // Precision is held to 0 through 100; when the text does not fit the buffer, to_chars reports
    // an error and the result is an empty string.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, format, std::clamp(precision, 0, 100));
    if (result.ec != std::errc())
        return {};
    std::string text(buffer, result.ptr);
    // -0.0001 in fixed form with two digits prints "-0.00" and becomes "0.00".
    if (!text.empty() && text.front() == '-' && showsOnlyZeros(text))
        text.erase(0, 1);
    return text;
}

} // namespace

QString fixed(double value, int fractionDigits) {
    const QLocale locale;
    value = withoutNegativeZero(value);
    // Negative counts act as 0; -0.004 with 2 digits prints "-0.00" and is redone from 0.0 as
    // "0.00".
    const int digits = std::max(fractionDigits, 0);
    QString text = locale.toString(value, 'f', digits);
    if (value < 0 && showsOnlyZeros(text))
        text = locale.toString(0.0, 'f', digits);
    return text;
}

QString significant(double value, int maximumDigits) {
    const QLocale locale;
    value = withoutNegativeZero(value);
    const int n = std::max(maximumDigits, 1);
    // NaN, infinities and zero skip rounding and print through the locale with no fraction.
    if (!std::isfinite(value) || value == 0)
        return locale.toString(value, 'f', 0);
    // Round to n significant digits first, then print without an exponent and without
    // trailing fraction zeros.
    double rounded = value;
    {
        char buffer[64];
        // Scientific form with n - 1 fraction digits keeps exactly n significant ones: 123456 with
        // n = 3 prints "1.23e+05" and reads back as 123000.
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value,
                                     std::chars_format::scientific, n - 1);
        if (r.ec == std::errc())
            std::from_chars(buffer, r.ptr, rounded);
    }
    if (rounded == 0)
        return locale.toString(0.0, 'f', 0);
    // Rounding can carry a value across the bound: 999999999.5 with n = 4 becomes 1e9 and shows as
    // "1e+09".
    if (!fitsWrittenOut(rounded))
        return shortExponent(rounded, n);
    // With n = 3, 123000 has 6 integer digits and so 0 fraction digits, "123,000" with grouping;
    // 0.00123 gives floor(-2.91) + 1 = -2 and so 5 fraction digits, "0.00123".
    const int integerDigits = int(std::floor(std::log10(std::fabs(rounded)))) + 1;
    const int fractionDigits = std::clamp(n - integerDigits, 0, 340);
    QString text = locale.toString(rounded, 'f', fractionDigits);
    // Zeros are chopped only from a text that has a decimal mark, so the integer zeros of 123,000
    // stay.
    if (fractionDigits > 0) {
        const QString point = locale.decimalPoint();
        const QString zero = locale.zeroDigit();
        if (text.contains(point)) {
            while (text.endsWith(zero))
                text.chop(zero.size());
            if (text.endsWith(point))
                text.chop(point.size());
        }
    }
    if (rounded < 0 && showsOnlyZeros(text))
        text = locale.toString(0.0, 'f', 0);
    return text;
}

bool fitsWrittenOut(double value) {
    const double a = std::fabs(value);
    return a == 0 || (a >= 1e-4 && a < 1e9);
}

namespace {

QString exponentForm(double value, int digits, bool trimZeros) {
    const QLocale locale;
    value = withoutNegativeZero(value);
    if (!std::isfinite(value) || value == 0)
        return locale.toString(value, 'f', 0);
    // 1.5e5 with 4 digits prints "1.500e+05"; trimming leaves the mantissa "1.5", and the exponent
    // part keeps its C form.
    std::string text = cExponent(value, std::max(digits, 1) - 1);
    const std::size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    if (trimZeros && mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0')
            mantissa.pop_back();
        if (mantissa.back() == '.')
            mantissa.pop_back();
    }
    QString shown = QString::fromStdString(mantissa).replace(u'.', locale.decimalPoint());
    if (shown.startsWith(u'-'))
        shown.replace(0, 1, locale.negativeSign());
    return shown + QString::fromStdString(text.substr(e));
}

} // namespace

QString exponent(double value, int digits) {
    return exponentForm(value, digits, false);
}

QString shortExponent(double value, int maximumDigits) {
    return exponentForm(value, maximumDigits, true);
}

QString editable(double value) {
    // Infinities, NaN and written-out values take the shortest text that reads back, 0.1 as "0.1";
    // others, such as 1e10, go to significant(value, 4) and show as "1e+10".
    if (!std::isfinite(value) || fitsWrittenOut(value))
        return QLocale().toString(withoutNegativeZero(value), 'f', QLocale::FloatingPointShortest);
    return significant(value, 4);
}

int distinctExtraDigits(const std::vector<double>& values, const DigitsText& text) {
    constexpr int mostExtraDigits = 15; // a double holds no more
    std::vector<QString> texts(values.size());
    // With ticks 1.00 and 1.04 and a text of one plus extra fraction digits, extra 0 gives "1.0"
    // twice and extra 1 gives "1.00" and "1.04", so 1 is returned; fewer than two values return 0
    // at once.
    for (int extra = 0; extra <= mostExtraDigits; ++extra) {
        for (std::size_t i = 0; i < values.size(); ++i)
            texts[i] = text(values[i], extra);
        bool distinct = true;
        for (std::size_t i = 1; i < values.size() && distinct; ++i)
            distinct = values[i] == values[i - 1] || texts[i] != texts[i - 1];
        if (distinct)
            return extra;
    }
    // No count up to 15 separated all neighbours, so the texts fall back to no extra digits.
    return 0;
}

std::vector<QString> distinctTexts(const std::vector<double>& values, const DigitsText& text) {
    const int extra = distinctExtraDigits(values, text);
    std::vector<QString> texts;
    texts.reserve(values.size());
    for (const double value : values)
        texts.push_back(text(value, extra));
    return texts;
}

int significantDigits(double precisionPPM) {
    if (!(precisionPPM == precisionPPM)) // NaN: keep the most useful count
        return 10;
    // Zero, negative and tiny precisions all give 10.
    if (precisionPPM <= 0.001)
        return 10;
    // Precisions from 1e6 ppm up, infinity included, count as 1e6 and give 1 digit; below that, 1
    // ppm gives ceil(log10(1e7)) = 7 and 100 ppm gives 5.
    const double p = precisionPPM < 1'000'000 ? precisionPPM : 1'000'000;
    const double d = std::ceil(std::log10(10'000'000.0 / p));
    return int(std::clamp(d, 1.0, 17.0));
}

QString rpcFloat(double value, double precisionPPM) {
    // A NaN prints as "nan", or as "-nan" when its sign bit is set.
    if (std::isnan(value))
        return value != value && std::signbit(value) ? QStringLiteral("-nan")
                                                     : QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // The general form drops trailing zeros: 1/3 at 1 ppm prints with 7 digits as "0.3333333".
    std::string text = cGeneral(value, significantDigits(precisionPPM));
    if (text == "-0")
        text = "0";
    return QString::fromStdString(text);
}

std::string cExponent(double value, int precision) {
    return cFormat(value, std::chars_format::scientific, precision);
}

std::string cFixed(double value, int precision) {
    return cFormat(value, std::chars_format::fixed, precision);
}

std::string cGeneral(double value, int precision) {
    // A precision of 0 or less counts as 1, as it does for %g.
    return cFormat(value, std::chars_format::general, std::max(precision, 1));
}

} // namespace NumericDisplayPolicy
