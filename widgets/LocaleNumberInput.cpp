#include "widgets/LocaleNumberInput.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>

namespace LocaleNumberInput {

namespace {

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

// The number a text is in the plain form with a point, where the locale's form differs.
std::optional<double> pointForm(const QString& text) {
    if (QLocale().decimalPoint() == u".")
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Why a text in the number form is no number the field can hold: beyond the largest number
// (QLocale reads it as an infinity), or so close to 0 that it would read as 0; empty when it is
// not a number at all.
QString outOfRange(const QString& text) {
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    if (ok)
        return {};
    if (std::isinf(value))
        return quoted(text) + (value > 0 ? QStringLiteral(" is too large")
                                         : QStringLiteral(" is too far below 0"));
    // Read as 0, as a text of no number is: the C form of the same text tells a number too
    // close to 0 apart, by its negative exponent.
    QString plain = text;
    plain.remove(QLocale().groupSeparator());
    plain.replace(QLocale().decimalPoint(), QStringLiteral("."));
    plain.replace(QLocale().exponential(), QStringLiteral("e"), Qt::CaseInsensitive);
    const std::string c = plain.toLower().toStdString();
    double parsed = 0;
    const auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), parsed);
    if (ec != std::errc::result_out_of_range || end != c.data() + c.size())
        return {};
    if (c.find("e-") != std::string::npos)
        return quoted(text) + QStringLiteral(" is too close to 0");
    return quoted(text) + (c.front() == '-' ? QStringLiteral(" is too far below 0")
                                            : QStringLiteral(" is too large"));
}

} // namespace

std::optional<double> readNumber(const QString& text) {
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> readWholeNumber(const QString& text) {
    bool ok = false;
    const qlonglong value = QLocale().toLongLong(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return std::int64_t(value);
}

QString numberReason(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("no value was typed");
    if (const QString range = outOfRange(trimmed); !range.isEmpty())
        return range;
    if (const auto value = pointForm(trimmed))
        return quoted(trimmed) + QStringLiteral(" is not a number here; write ") +
               QLocale().toString(*value, 'g', QLocale::FloatingPointShortest);
    return quoted(trimmed) + QStringLiteral(" is not a number");
}

QString wholeNumberReason(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("no value was typed");
    if (const QString range = outOfRange(trimmed); !range.isEmpty())
        return range;
    // A whole number past the 64-bit range, which the field cannot hold either.
    if (const auto value = readNumber(trimmed);
        value && std::trunc(*value) == *value && std::fabs(*value) >= 0x1p63)
        return quoted(trimmed) + (*value > 0 ? QStringLiteral(" is too large")
                                             : QStringLiteral(" is too far below 0"));
    if (readNumber(trimmed) || pointForm(trimmed))
        return quoted(trimmed) + QStringLiteral(" is not a whole number");
    return quoted(trimmed) + QStringLiteral(" is not a number");
}

} // namespace LocaleNumberInput
