#pragma once

#include <QString>

#include <optional>
#include <string_view>

// C-format number texts and parses that ignore the process locale (Qt sets it, and printf
// would then write "1,5"). Each function names the printf conversion it stands for.
namespace CNumberText {

// "%.<precision>f"
QString fixed(double value, int precision);
// "%.<precision>e" (exponent with a sign and at least two digits)
QString scientific(double value, int precision);
// "%.<precision>g"
QString general(double value, int precision);
// A decimal integer, as "%lld" writes it.
QString integer(long long value);

// Reads a whole text as a double ("+" allowed before the number, "." as the decimal point);
// no result unless every character is used.
std::optional<double> parseDouble(std::string_view text);
std::optional<double> parseDouble(const QString& text);
// Reads a whole text as a signed decimal 64-bit integer, a leading "+" or "-" allowed.
std::optional<long long> parseInt64(const QString& text);

} // namespace CNumberText
