#pragma once
// Text helpers of the preview page: HTML escaping, C-format numbers that ignore the process
// locale, and the locale-dependent byte-count and date texts (locale and zone passed in).
#include <QLocale>
#include <QTimeZone>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// Replaces & < > " ' by their entities, the ampersand first.
std::string escapeHTML(std::string_view text);

// printf "%.{precision}f" and "%.{precision}g" in the C locale.
std::string cFormatFixed(double value, int precision);
std::string cFormatGeneral(double value, int precision);
// Decimal digits without grouping.
std::string decimalText(std::int64_t value);

// Where locale-dependent texts come from; tests pin both.
struct VYRFormatLocale {
    QLocale locale;
    QTimeZone timeZone;
    static VYRFormatLocale system();
};

// A byte count in decimal units, file style: "Zero KB", "1 byte", "532 bytes", "524 KB",
// "1.5 MB", "2.35 GB".
std::string formatByteCount(std::uint64_t bytes, const QLocale& locale);
// A medium date and a medium time in the given zone, e.g. "Dec 14, 2026, 10:26:12 AM".
std::string formatMediumDateTime(std::chrono::system_clock::time_point date,
                                 const VYRFormatLocale& format);

// The last path component (invalid UTF-8 shown as U+FFFD) and the same without extension.
std::string vyrFileName(const std::string& path);
std::string vyrFileTitle(const std::string& path);
