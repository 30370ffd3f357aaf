/*
 * Parses and rebuilds palette texts of up to five comma-separated "#RRGGBB" entries, filling
 * missing slots from a defaults list, and converts entries to QColor and back. normalizedHex is
 * the one validator that hexColors, rawValue and colorFromHex pass entries through. colors wraps
 * hexColors and colorFromHex behind a mutex-guarded one-entry cache, so repeated calls with the
 * same text and defaults skip parsing.
 */
#include "plot/PlotTracePalette.h"

#include <cmath>
#include <mutex>

namespace PlotTracePalette {
namespace {

// Keyed on both the raw text and the defaults, since the same text fills differently under other
// defaults.
struct PaletteCache {
    QString rawValue;
    QStringList defaults;
    std::vector<QColor> colors;
};

std::mutex& paletteCacheLock() {
    static std::mutex mutex;
    return mutex;
}

std::optional<PaletteCache>& paletteCache() {
    static std::optional<PaletteCache> cache;
    return cache;
}

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

const QStringList& defaultLightHexColors() {
    static const QStringList list{"#3B8F6D", "#497FC2", "#B8753B", "#B35F73", "#7E69B4"};
    return list;
}

const QStringList& defaultDarkHexColors() {
    static const QStringList list{"#7FD9A3", "#82B6F0", "#E7B06D", "#E58DA0", "#B99ADF"};
    return list;
}

const QString& defaultLightRawValue() {
    static const QString raw = defaultLightHexColors().join(u',');
    return raw;
}

const QString& defaultDarkRawValue() {
    static const QString raw = defaultDarkHexColors().join(u',');
    return raw;
}

std::optional<QString> normalizedHex(const QString& text) {
    QString s = text.trimmed();
    if (s.startsWith(u'#'))
        s.remove(0, 1);
    // For example, " #3b8f6d " is trimmed, loses its '#', has six digits and comes back as
    // "#3B8F6D".
    if (s.size() != 6)
        return std::nullopt;
    for (const QChar c : s)
        if (!isHexDigit(c))
            return std::nullopt;
    return u'#' + s.toUpper();
}

QStringList hexColors(const QString& rawValue, const QStringList& defaults) {
    QStringList result;
    for (const QString& piece : rawValue.split(u',', Qt::SkipEmptyParts)) {
        // Invalid pieces are skipped rather than counted, so "zz,#112233" puts "#112233" in slot
        // 0.
        if (result.size() == 5)
            break;
        if (const auto hex = normalizedHex(piece))
            result.append(*hex);
    }
    // Filling starts at the current count: with two valid entries, slots 2 to 4 take defaults[2]
    // to defaults[4]. A shorter defaults list leaves fewer than five.
    if (result.size() <= 4)
        for (qsizetype i = result.size(); i < defaults.size(); ++i)
            result.append(defaults[i]);
    return result;
}

QString rawValue(const QStringList& hexColorList, const QStringList& defaults) {
    QStringList entries;
    for (qsizetype i = 0; i < 5; ++i) {
        std::optional<QString> entry;
        if (i < hexColorList.size())
            entry = normalizedHex(hexColorList[i]);
        // Unlike hexColors, slots keep their positions: an invalid entry i takes defaults[i], or
        // an empty entry past the defaults.
        entries.append(entry ? *entry : (i < defaults.size() ? defaults[i] : QString()));
    }
    return entries.join(u',');
}

QColor colorFromHex(const QString& hex) {
    // The fallback guarantees six hex digits, and offsets 1, 3 and 5 skip the '#'.
    const QString normalized = normalizedHex(hex).value_or(QStringLiteral("#3B8F6D"));
    auto component = [&](int at) {
        bool ok = false;
        const int v = normalized.mid(at, 2).toInt(&ok, 16);
        return ok ? v : 0;
    };
    return QColor(component(1), component(3), component(5));
}

std::vector<QColor> colors(const QString& raw, const QStringList& defaults) {
    // The lock covers the lookup, the parse and the store, and callers get a copy of the cached
    // vector.
    std::lock_guard guard(paletteCacheLock());
    auto& cache = paletteCache();
    if (cache && cache->rawValue == raw && cache->defaults == defaults)
        return cache->colors;
    std::vector<QColor> result;
    for (const QString& hex : hexColors(raw, defaults))
        result.push_back(colorFromHex(hex));
    cache = PaletteCache{raw, defaults, result};
    return result;
}

QString hexString(const QColor& color) {
    const QColor rgb = color.toRgb();
    auto byte = [](float component) {
        // Rounds and then clamps to 0...255; for example, 0.5 scales to 127.5 and becomes 128.
        const double scaled = std::round(double(component) * 255.0);
        return int(scaled < 0 ? 0 : (scaled > 255 ? 255 : scaled));
    };
    return QStringLiteral("#%1%2%3")
        .arg(byte(rgb.redF()), 2, 16, QChar(u'0'))
        .arg(byte(rgb.greenF()), 2, 16, QChar(u'0'))
        .arg(byte(rgb.blueF()), 2, 16, QChar(u'0'))
        .toUpper();
}

} // namespace PlotTracePalette
