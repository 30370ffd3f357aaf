/*
 * Turns values into the texts of the preview page. escapeHTML and the C-format helpers build
 * locale-free strings with std::to_chars. The byte-count and date texts go through the QLocale and
 * time zone passed in. vyrFileName cuts the last component out of a byte path and decodes it with
 * vyrDecodeText, and vyrFileTitle then drops its extension. The VYRPreviewSummary formatters
 * choose a precision by magnitude and build on cFormatFixed, cFormatGeneral and decimalText.
 */
#include "preview/PreviewText.h"

#include "preview/VYRFormat.h"
#include "preview/VYRPreviewSummary.h"

#include <QDateTime>
#include <QRegularExpression>

#include <array>
#include <charconv>
#include <cmath>

std::string escapeHTML(std::string_view text) {
    std::string out;
    // Reserves an eighth extra for entity growth; text with more to escape just reallocates.
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
            break;
        }
    }
    return out;
}

namespace {
std::string toChars(double value, std::chars_format format, int precision) {
    std::array<char, 400> digits; // room for "%.Nf" of the largest double
    auto result =
        std::to_chars(digits.data(), digits.data() + digits.size(), value, format, precision);
    return std::string(digits.data(), result.ptr);
}
} // namespace

std::string cFormatFixed(double value, int precision) {
    return toChars(value, std::chars_format::fixed, precision);
}

std::string cFormatGeneral(double value, int precision) {
    return toChars(value, std::chars_format::general, precision);
}

std::string decimalText(std::int64_t value) {
    // 24 characters hold any int64, including the 20 of the most negative value with its sign.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

VYRFormatLocale VYRFormatLocale::system() {
    return {QLocale::system(), QTimeZone::systemTimeZone()};
}

std::string formatByteCount(std::uint64_t bytes, const QLocale& locale) {
    if (bytes == 0)
        return "Zero KB";
    if (bytes == 1)
        return "1 byte";
    if (bytes < 1000)
        return decimalText(std::int64_t(bytes)) + " bytes";
    // KB without decimals, MB with one, larger units with two; no trailing zeros.
    static constexpr const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static constexpr int decimals[] = {0, 1, 2, 2, 2, 2};
    // Example: 1,500,000 bytes start as 1500 KB; with 0 decimals that stays 1500, which is not
    // below 1000, so the loop moves on to 1.5 MB and stops there.
    double value = double(bytes) / 1000.0;
    std::size_t unit = 0;
    for (;;) {
        const double scale = std::pow(10.0, decimals[unit]);
        // The value is rounded before the comparison so a carry moves it up a unit: 999,999 bytes
        // round to 1000 KB, go on to MB, round to 1.0 and print as 1 MB.
        const double rounded = std::round(value * scale) / scale;
        // EB is the last unit, so there the value is printed whatever its size.
        if (rounded < 1000.0 || unit + 1 == std::size(units)) {
            QString text = locale.toString(rounded, 'f', decimals[unit]);
            // Only decimal parts lose trailing zeros, so a KB value such as 100 keeps its zeros.
            if (decimals[unit] > 0) {
                const QString point = locale.decimalPoint();
                while (text.endsWith(QLatin1Char('0')))
                    text.chop(1);
                // After 2.0 loses its zero the bare point goes too, leaving 2; the locale's own
                // point is compared, so a comma locale ends the same way.
                if (text.endsWith(point))
                    text.chop(point.size());
            }
            return text.toStdString() + " " + units[unit];
        }
        value /= 1000.0;
        ++unit;
    }
}

std::string formatMediumDateTime(std::chrono::system_clock::time_point date,
                                 const VYRFormatLocale& format) {
    const qint64 msecs =
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    const QDateTime dateTime = QDateTime::fromMSecsSinceEpoch(msecs, format.timeZone);
    // Medium forms from the locale's long ones: abbreviated month, no weekday, no zone name.
    QString datePattern = format.locale.dateFormat(QLocale::LongFormat);
    // Removes the weekday field with a following comma or dot and spaces: a pattern dddd, MMMM d,
    // yyyy becomes MMMM d, yyyy and then MMM d, yyyy.
    datePattern.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    datePattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    datePattern = datePattern.trimmed();
    // When the weekday stood last, as in d MMMM yyyy, dddd, the comma before it is left at the end
    // and is chopped here.
    while (datePattern.endsWith(QLatin1Char(',')))
        datePattern.chop(1);
    QString timePattern = format.locale.timeFormat(QLocale::LongFormat);
    // Drops the zone field, any run of t with leading spaces and optional parentheses, so h:mm:ss
    // AP t becomes h:mm:ss AP.
    timePattern.remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?")));
    timePattern = timePattern.trimmed();
    const QString text = format.locale.toString(dateTime, datePattern) + QStringLiteral(", ") +
                         format.locale.toString(dateTime, timePattern);
    return text.toStdString();
}

std::string vyrFileName(const std::string& path) {
    std::size_t end = path.size();
    // Trailing slashes are skipped but one character is always kept, so / and // both give the
    // name /.
    while (end > 1 && path[end - 1] == '/')
        --end;
    // Example: /a/b/ gives end 4, the last slash before it at 2, and the name b; a path without a
    // slash is taken whole.
    const std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
    const std::size_t begin = (slash == std::string::npos || end == 1) ? 0 : slash + 1;
    const std::string name = path.substr(begin, end - begin);
    return vyrDecodeText(VYRBytes(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
}

std::string vyrFileTitle(const std::string& path) {
    std::string name = vyrFileName(path);
    // archive.tar.gz becomes archive.tar, while .hidden and a name ending in a dot stay as they
    // are.
    const std::size_t dot = name.rfind('.');
    // A leading dot names a hidden file, not an extension.
    if (dot != std::string::npos && dot > 0 && dot + 1 < name.size())
        name.erase(dot);
    return name;
}

std::string VYRPreviewSummary::formatNumber(double value, int extraDigits) {
    if (!std::isfinite(value))
        return "?";
    if (value == 0)
        return "0";
    const double a = std::fabs(value);
    // Outside 0.001 to 10000 the general form is used, e.g. 12345 becomes 1.23e+04 with 3
    // significant digits.
    if (a >= 10000 || a < 0.001)
        return cFormatGeneral(value, 3 + extraDigits);
    // Smaller magnitudes get more decimals: with extraDigits 0, 0.5 gives 0.5000, 42.5 gives
    // 42.500 and 250 gives 250.0.
    if (a < 1)
        return cFormatFixed(value, 4 + extraDigits);
    if (a < 100)
        return cFormatFixed(value, 3 + extraDigits);
    return cFormatFixed(value, 1 + extraDigits);
}

std::string VYRPreviewSummary::formatDuration(double seconds) {
    if (!std::isfinite(seconds))
        return "?";
    // Whole values print without decimals, e.g. 90.0 as 90 seconds, while 1.5 goes through
    // formatNumber and reads 1.500 seconds.
    if (std::round(seconds) == seconds) {
        // Integral values beyond the 64-bit range are written in full with "%.0f".
        if (std::fabs(seconds) < 9.2e18)
            return decimalText(std::int64_t(seconds)) + " seconds";
        return cFormatFixed(seconds, 0) + " seconds";
    }
    return formatNumber(seconds) + " seconds";
}
