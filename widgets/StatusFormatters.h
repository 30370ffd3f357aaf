#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Texts of the status bar, also used by the preferences window.

// "%.1f MB" below 1,000,000,000 bytes (decimal megabytes), else "%.2f GB"; always with a
// period as decimal separator.
QString formatFileSize(std::uint64_t bytes);
// "m:ss" below an hour, else "h:mm:ss" (hours not wrapped); rounded half away from zero;
// negative counts as 0; not finite or too large gives "--:--".
QString formatPlaybackTime(double seconds);
// The time reference as an ISO 8601 UTC date-time with whole seconds ("2024-03-05T14:07:09Z");
// empty for zero, negative or non-finite values.
QString formatTimeReference(double secondsSince1970);
