/*
 * Formats sizes, playback times and epoch timestamps for display; numbers go through
 * std::to_chars, which writes a period whatever the locale, and times are split from whole rounded
 * seconds.
 */
#include "widgets/StatusFormatters.h"

#include <QDateTime>

#include <array>
#include <charconv>
#include <cmath>

namespace {

QString fixed(double value, int digits) {
    // 64 characters are ample: the largest possible size, about 1.8e10 GB, needs 14.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, digits);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

QString twoDigits(std::int64_t value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString formatFileSize(std::uint64_t bytes) {
    if (bytes < 1'000'000'000ULL)
        return fixed(double(bytes) / 1'000'000.0, 1) + QStringLiteral(" MB");
    return fixed(double(bytes) / 1'000'000'000.0, 2) + QStringLiteral(" GB");
}

QString formatPlaybackTime(double seconds) {
    if (!std::isfinite(seconds))
        return QStringLiteral("--:--");
    const double rounded = std::round(seconds); // halves away from zero
    // Keeps the cast to int64 in range.
    if (rounded >= 9.2e18)
        return QStringLiteral("--:--");
    const std::int64_t t = rounded < 0 ? 0 : std::int64_t(rounded);
    const std::int64_t hours = t / 3600;
    const std::int64_t minutes = (t % 3600) / 60;
    const std::int64_t secs = t % 60;
    // 3725.4 rounds to 3725, giving 1 hour, 2 minutes, 5 seconds and "1:02:05"; 59.5 rounds to 60
    // and gives "1:00".
    if (t < 3600)
        return QString::number(minutes) + QLatin1Char(':') + twoDigits(secs);
    return QString::number(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
           twoDigits(secs);
}

QString formatTimeReference(double secondsSince1970) {
    if (!std::isfinite(secondsSince1970) || secondsSince1970 <= 0 || secondsSince1970 > 2.5e11)
        return QString();
    // Fractions are dropped downward, so 10.9 shows as second 10.
    const auto whole = static_cast<qint64>(std::floor(secondsSince1970));
    return QDateTime::fromSecsSinceEpoch(whole, Qt::UTC).toString(Qt::ISODate);
}
