#include "widgets/LocaleNumberInput.h"

#include <QLocale>

#include <cmath>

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
    if (const auto value = pointForm(trimmed))
        return quoted(trimmed) + QStringLiteral(" is not a number here; write ") +
               QLocale().toString(*value, 'g', QLocale::FloatingPointShortest);
    return quoted(trimmed) + QStringLiteral(" is not a number");
}

QString wholeNumberReason(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("no value was typed");
    if (readNumber(trimmed) || pointForm(trimmed))
        return quoted(trimmed) + QStringLiteral(" is not a whole number");
    return quoted(trimmed) + QStringLiteral(" is not a number");
}

} // namespace LocaleNumberInput
