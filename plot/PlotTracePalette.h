#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The five trace colours of the light and the dark appearance, stored as palette texts
// ("#RRGGBB" entries joined with ",") in "view.traceColorPaletteLight" and
// "view.traceColorPaletteDark".
namespace PlotTracePalette {

const QStringList& defaultLightHexColors();
const QStringList& defaultDarkHexColors();
const QString& defaultLightRawValue();
const QString& defaultDarkRawValue();

inline constexpr const char* lightPaletteKey = "view.traceColorPaletteLight";
inline constexpr const char* darkPaletteKey = "view.traceColorPaletteDark";

// "#" and six upper-case hex digits, or nothing when the text is no colour.
std::optional<QString> normalizedHex(const QString& text);
// The colour entries of a palette text: at most five, filled up from the defaults.
QStringList hexColors(const QString& rawValue, const QStringList& defaults);
// The palette text for five colour slots; an invalid slot takes that slot's default.
QString rawValue(const QStringList& hexColors, const QStringList& defaults);
// The colours of a palette text, through a one-entry cache (any thread).
std::vector<QColor> colors(const QString& rawValue, const QStringList& defaults);
// The colour of one entry; an invalid entry gives the first light default.
QColor colorFromHex(const QString& hex);
// "#RRGGBB" of a colour's sRGB components, rounded half away from zero.
QString hexString(const QColor& color);

} // namespace PlotTracePalette
