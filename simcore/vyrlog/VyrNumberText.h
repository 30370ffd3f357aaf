// Locale-independent number texts for the exports: shortest round-trip decimal forms for
// floats, exact integers for the integer column types. Internal to the library.
#pragma once

#include <cstdint>
#include <string>

namespace VyrNumberText {

// Longest text appendValue/appendDouble write.
inline constexpr std::size_t maxChars = 32;

// Writes the shortest text that reads back as `value`; returns the end. NaN and infinities
// come out as "nan", "inf", "-inf".
char* appendDouble(char* out, double value);
// Writes the value of a known-type column stored at `bytes` (little-endian).
char* appendValue(char* out, std::uint8_t code, const std::uint8_t* bytes);

std::string doubleText(double value);

} // namespace VyrNumberText
