/*
 * Maps preference values between what is stored and what the preferences window's controls show
 * and store. Each function is a standalone mapping with no shared state, so they can be called in
 * any order. Most functions replace a NaN or infinite input with the preference's default and
 * clamp the rest into the control's range. The smoke helpers convert a stored megabyte threshold
 * to a log10 slider position, a byte count and a readout. The FavoriteListEdits functions return a
 * new id list after an add, edit or removal.
 */
#include "sidebar/PreferenceRules.h"

#include "plot/NumericDisplayPolicy.h"
#include "plot/PlotTracePalette.h"
#include "widgets/StatusFormatters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PreferenceRules {

namespace {
double clamp(double value, double low, double high) {
    // Written out so a NaN passes through unchanged rather than picking a bound.
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}
} // namespace

ThemePreference theme(const QString& stored) {
    // enumFromRaw yields no value for text it does not recognise, so unknown or empty stored text
    // reads as the system theme.
    return enumFromRaw<ThemePreference>(stored).value_or(ThemePreference::system);
}

double defaultWindowRead(double stored) {
    // Reading does not round: 0.4 reads as 1, 2.5 stays 2.5, 5000 reads as 1000 and infinity reads
    // as 10.
    return std::isfinite(stored) ? clamp(stored, 1, 1000) : 10.0;
}

double defaultWindowWrite(double entered) {
    if (!std::isfinite(entered))
        return 10.0;
    // Rounding happens before clamping, so 0.4 rounds to 0 and is stored as 1, and 2.5 is stored
    // as 3.
    return clamp(std::round(entered), 1, 1000);
}

double floatPrecisionRead(double stored) {
    // There is no finite check here: NaN passes through clamp unchanged, +infinity reads as
    // 1,000,000 and -infinity reads as 0.001.
    return clamp(stored, 0.001, 1'000'000);
}

std::optional<double> floatPrecisionWrite(double entered) {
    // Only NaN is refused, so an infinite entry is stored at the nearer bound.
    if (std::isnan(entered))
        return std::nullopt;
    return clamp(entered, 0.001, 1'000'000);
}

double sliderRate(double value) {
    return std::isfinite(value) ? clamp(value, 1, 120) : 10.0;
}

double captureDelay(double value) {
    return std::isfinite(value) ? clamp(value, 0.05, 10) : 0.5;
}

std::int64_t scrollback(std::int64_t value) {
    // For example, 0 becomes 1 and 250,000 becomes 100,000.
    return std::clamp<std::int64_t>(value, 1, 100'000);
}

double hysteresis(double value) {
    if (!std::isfinite(value))
        return 0.25;
    // Zero and negative values give 0, and there is no lower bound above zero, so 0.001 is kept as
    // it is.
    if (value <= 0)
        return 0;
    // For example, 1.5 becomes 0.95.
    return std::min(value, 0.95);
}

QString hysteresisPercentText(double stored) {
    // A stored value of 0.125 gives 12.5, which llround makes 13, so the text is "13%". NaN gives
    // "25%".
    return QString::number(std::llround(hysteresis(stored) * 100)) + u'%';
}

double smokeSliderPosition(double storedMegabytes) {
    // Any value below 1 MB gives position 0. For example, 1024 MB gives a position of about 3.01.
    if (std::isnan(storedMegabytes))
        return 0;
    return std::log10(std::max(storedMegabytes, 1.0));
}

double smokeStoredMegabytes(double sliderPosition) {
    // Clamping to 0...5 keeps the stored value between 1 and 100,000 MB. For example, position 3
    // stores 1000.
    const double position = std::isfinite(sliderPosition) ? clamp(sliderPosition, 0, 5) : 0.0;
    return std::pow(10.0, position);
}

namespace {
std::uint64_t saturatingBytes(double megabytes) {
    const double bytes = megabytes * 1'000'000.0;
    // The negated comparison also sends NaN to 0, along with zero and negative values.
    if (!(bytes > 0))
        return 0;
    // The literal rounds to 2^64 as a double. Converting a double at or above that to uint64 is
    // undefined, so the result saturates instead.
    if (bytes >= 18446744073709551615.0)
        return std::numeric_limits<std::uint64_t>::max();
    // The conversion drops any fractional byte.
    return std::uint64_t(bytes);
}
} // namespace

QString smokeReadout(double storedMegabytes) {
    return formatFileSize(saturatingBytes(storedMegabytes));
}

std::uint64_t smokeThresholdBytes(double storedMegabytes) {
    // NaN counts as 1 MB and smaller values are raised to 1 MB. For example, 1024 gives
    // 1,024,000,000 bytes.
    const double megabytes = std::isnan(storedMegabytes) ? 1.0 : std::max(storedMegabytes, 1.0);
    return saturatingBytes(megabytes);
}

QString resolutionReadout(std::int64_t multiplier) {
    // The multiplier is in hundredths. For example, 150 gives "1.50x".
    return NumericDisplayPolicy::fixed(double(multiplier) / 100.0, 2) + u'x';
}

QColor traceColor(const QString& storedPalette, const QStringList& defaults, int index) {
    const auto colors = PlotTracePalette::colors(storedPalette, defaults);
    // A negative index or one past the end of the palette falls back to the first default entry.
    if (index >= 0 && index < int(colors.size()))
        return colors[size_t(index)];
    return PlotTracePalette::colorFromHex(defaults.value(0));
}

QString pickTraceColor(const QString& storedPalette, const QStringList& defaults, int index,
                       const QColor& picked) {
    QStringList entries = PlotTracePalette::hexColors(storedPalette, defaults);
    // An out-of-range index leaves every entry unchanged, so the returned text is rebuilt from the
    // current entries.
    if (index >= 0 && index < entries.size())
        entries[index] = PlotTracePalette::hexString(picked.toRgb());
    return PlotTracePalette::rawValue(entries, defaults);
}

bool palettesAreDefault(const QString& light, const QString& dark) {
    return light == PlotTracePalette::defaultLightRawValue() &&
           dark == PlotTracePalette::defaultDarkRawValue();
}

} // namespace PreferenceRules

namespace FavoriteListEdits {

namespace {
// Trims each id and drops empty ones. A later duplicate is dropped, so each id keeps the position
// of its first occurrence.
QStringList cleaned(const QStringList& ids) {
    QStringList out;
    for (const QString& id : ids) {
        const QString t = id.trimmed();
        if (!t.isEmpty() && !out.contains(t))
            out << t;
    }
    return out;
}
} // namespace

QStringList added(const QStringList& ids, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return cleaned(ids);
    // The new id is appended last. If it is already in the list, cleaning drops the appended copy
    // and the id keeps its old place.
    return cleaned(ids + QStringList{t});
}

QStringList updated(const QStringList& ids, const QString& oldId, const QString& newText) {
    const QString t = newText.trimmed();
    QStringList out;
    for (const QString& id : ids) {
        // oldId is compared with the untrimmed entries, and only the replacement is trimmed. An
        // empty replacement removes the entry, and one that repeats an earlier id is dropped.
        const QString entry = id == oldId ? t : id;
        if (!entry.isEmpty() && !out.contains(entry))
            out << entry;
    }
    return out;
}

QStringList removed(const QStringList& ids, const QString& id) {
    QStringList out;
    // Removes every exact match, with no trimming, and keeps the order of the rest.
    for (const QString& entry : ids)
        if (entry != id)
            out << entry;
    return out;
}

} // namespace FavoriteListEdits
