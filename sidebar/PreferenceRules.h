#pragma once

#include "core/PlotModel.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// How the preferences window reads each stored preference into a control and what it
// stores when the control changes. Halves round away from zero.
namespace PreferenceRules {

inline const QString themeKey = QStringLiteral("view.theme");
inline const QString smokeThresholdKey = QStringLiteral("smokeThresholdMegabytes");
inline const QString defaultWindowSecondsKey = QStringLiteral("view.defaultWindowSeconds");
inline const QString suppressCommHubKey = QStringLiteral("view.suppressCommHubDefaultPlot");
inline const QString logOnStartupKey = QStringLiteral("view.logOnStartup");
inline const QString floatPrecisionKey = QStringLiteral("view.rpcFloatPrecisionPPM");
inline const QString sliderRateKey = QStringLiteral("view.rpcSliderRateLimitHz");
inline const QString captureDelayKey = QStringLiteral("view.captureAutoDelaySeconds");
inline const QString logLineLimitKey = QStringLiteral("view.logMessageLineLimit");
inline const QString yHysteresisKey = QStringLiteral("view.yAxisHysteresis");
inline const QString fftHysteresisKey = QStringLiteral("view.fftAxisHysteresis");
inline const QString favoritesKey = QStringLiteral("view.favoriteRPCs");

inline constexpr double smokeThresholdDefault = 1024;
inline constexpr double defaultWindowSecondsDefault = 10;
inline constexpr double floatPrecisionDefault = 10;
inline constexpr double sliderRateDefault = 10;
inline constexpr double captureDelayDefault = 0.5;
inline constexpr std::int64_t logLineLimitDefault = 100;
inline constexpr double hysteresisDefault = 0.25;

ThemePreference theme(const QString& stored);

// Default window: not finite gives 10; written to the nearest integer; clamped to 1...1000.
double defaultWindowRead(double stored);
double defaultWindowWrite(double entered);
// Float precision: clamped to 0.001...1,000,000. A NaN entry is refused (no value).
double floatPrecisionRead(double stored);
std::optional<double> floatPrecisionWrite(double entered);
// Slider rate: not finite gives 10; clamped to 1...120.
double sliderRate(double value);
// Capture delay: not finite gives 0.5; clamped to 0.05...10.
double captureDelay(double value);
// Scrollback: clamped to 1...100,000.
std::int64_t scrollback(std::int64_t value);
// Hysteresis: not finite gives 0.25, 0 or less gives 0, above 0.95 gives 0.95.
double hysteresis(double value);
QString hysteresisPercentText(double stored);

// Smoke: the slider works on log10 of the threshold in megabytes (0 ... 5).
double smokeSliderPosition(double storedMegabytes);
double smokeStoredMegabytes(double sliderPosition);
// formatFileSize of the stored megabytes as bytes; saturates instead of overflowing.
QString smokeReadout(double storedMegabytes);
// Bytes of a threshold in megabytes, at least 1 MB, saturating at the largest count.
std::uint64_t smokeThresholdBytes(double storedMegabytes);

// "1.00x" for 100, in the current locale.
QString resolutionReadout(std::int64_t multiplier);

// Trace colour wells: the colour shown for slot i, and the palette text stored after
// picking a colour for slot i.
QColor traceColor(const QString& storedPalette, const QStringList& defaults, int index);
QString pickTraceColor(const QString& storedPalette, const QStringList& defaults, int index,
                       const QColor& picked);
bool palettesAreDefault(const QString& light, const QString& dark);

} // namespace PreferenceRules

// The favourite settings list edits of the preferences window ("view.favoriteRPCs").
namespace FavoriteListEdits {
QStringList added(const QStringList& ids, const QString& text);
QStringList updated(const QStringList& ids, const QString& oldId, const QString& newText);
QStringList removed(const QStringList& ids, const QString& id);
} // namespace FavoriteListEdits
