/*
 * Formats a time in seconds as hours:minutes:seconds.milliseconds text, rounding to whole
 * milliseconds and zero-padding each field.
 */
#include "settings/LogMessageTime.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Appends value with at least `width` digits, as "%0<width>lld" writes it.
void appendPadded(std::string& out, std::int64_t value, int width) {
    // Large enough for any 64-bit value in decimal, which needs at most 20 characters with its
    // sign.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    const int length = int(result.ptr - buffer.data());
    for (int i = length; i < width; ++i)
        out.push_back('0');
    out.append(buffer.data(), std::size_t(length));
}

} // namespace

QString logMessageTime(double seconds) {
    // Stays zero for NaN, infinities and negative times.
    std::int64_t milliseconds = 0;
    if (std::isfinite(seconds)) {
        // For example, 61.5 s gives 61500 ms and "00:01:01.500".
        const double scaled = std::round(seconds * 1000.0);
        // 2^63 is the first double beyond the signed 64-bit range.
        if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0)
            milliseconds = std::numeric_limits<std::int64_t>::max();
        else if (scaled > 0)
            milliseconds = std::int64_t(scaled);
    }
    std::string text;
    // Width 2 is only a minimum, so 90000 s prints "25:00:00.000".
    appendPadded(text, milliseconds / 3'600'000, 2);
    text.push_back(':');
    appendPadded(text, (milliseconds / 60'000) % 60, 2);
    text.push_back(':');
    appendPadded(text, (milliseconds / 1000) % 60, 2);
    text.push_back('.');
    appendPadded(text, milliseconds % 1000, 3);
    return QString::fromLatin1(text.data(), int(text.size()));
}
