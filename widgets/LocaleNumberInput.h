#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What the fields that show numbers in the user's locale (a slider's Min and Max, the
// preferences) read back: the locale's own form only, grouping included, so "1.000" is a
// thousand where the locale groups with a point. A text they cannot take is said, never
// refused in silence: the reason follows "<name> was not set: ".
namespace LocaleNumberInput {

std::optional<double> readNumber(const QString& text);
std::optional<std::int64_t> readWholeNumber(const QString& text);

// Why the text is no number in the locale's form; where it is one written with another
// decimal mark ("2.5" where the locale writes 2,5) the reason shows the locale's form.
QString numberReason(const QString& text);
// The same for a whole number field ("2,5" is not a whole number).
QString wholeNumberReason(const QString& text);

} // namespace LocaleNumberInput
