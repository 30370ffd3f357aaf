/*
 * Applies the plot pane limits declared in the header. Column sets are cut to maxColumnsPerPane in
 * ColumnKey order, and window length, resolution multiplier and plot width are clamped to their
 * ranges. clampedViewConfig combines the three clamps for a whole configuration. A separate test
 * recognizes comm and hub board names.
 */
#include "session/PlotPaneRules.h"

#include <algorithm>
#include <cmath>

namespace PlotPaneRules {

std::vector<ColumnKey> normalizedKeys(const std::vector<ColumnKey>& keys) {
    // The set drops duplicates and sorts before the list is cut.
    std::set<ColumnKey> unique(keys.begin(), keys.end());
    return normalizedKeys(unique);
}

std::vector<ColumnKey> normalizedKeys(const std::set<ColumnKey>& keys) {
    std::vector<ColumnKey> result;
    // The set iterates in ColumnKey order, so the five smallest keys are kept.
    for (const ColumnKey& key : keys) {
        if (result.size() == maxColumnsPerPane)
            break;
        result.push_back(key);
    }
    return result;
}

// The current keys are first cut to five, then new keys are inserted in ColumnKey order until five
// are held. A key already present adds nothing. With 3 current keys and 4 new ones, the 2 smallest
// new keys get in.
std::set<ColumnKey> columnsByAdding(const std::vector<ColumnKey>& add,
                                    const std::set<ColumnKey>& current) {
    const std::vector<ColumnKey> kept = normalizedKeys(current);
    std::set<ColumnKey> result(kept.begin(), kept.end());
    const std::set<ColumnKey> ordered(add.begin(), add.end());
    for (const ColumnKey& key : ordered) {
        if (result.size() >= maxColumnsPerPane)
            break;
        result.insert(key);
    }
    return result;
}

// NaN and infinities give 10 s. For example, 0.2 becomes 1 and 5000 becomes 1000.
double clampedWindowSeconds(double seconds) {
    if (!std::isfinite(seconds))
        return defaultWindowSeconds;
    return std::clamp(seconds, minWindowSeconds, maxWindowSeconds);
}

std::int64_t clampedResolutionMultiplier(std::int64_t multiplier) {
    return std::clamp(multiplier, minResolutionMultiplier, maxResolutionMultiplier);
}

std::optional<std::int64_t> roundedPlotWidth(double width) {
    if (!std::isfinite(width))
        return std::nullopt;
    const double rounded = std::round(width); // halves away from zero
    // The bound stays just below the int64 limit (about 9.22e18), so the conversion below cannot
    // overflow.
    if (rounded >= 9.2e18 || rounded <= -9.2e18)
        return std::nullopt;
    // For example, 200.5 gives 201, while 10.4 and -5 are both raised to 64.
    return std::max<std::int64_t>(std::int64_t(rounded), minPlotWidth);
}

ViewConfig clampedViewConfig(const ViewConfig& config) {
    ViewConfig result = config;
    result.windowSeconds = clampedWindowSeconds(config.windowSeconds);
    result.resolutionMultiplier = clampedResolutionMultiplier(config.resolutionMultiplier);
    // Widths from the configuration are kept between 64 and 65536.
    result.plotWidthPixels = std::clamp(config.plotWidthPixels, minPlotWidth, maxRestoredPlotWidth);
    return result;
}

// Blanks are trimmed first, then slashes, and the check is case-insensitive. For example, "
// /Hub2/ " becomes "hub2" and matches.
bool isCommOrHubBoardName(const QString& name) {
    QString text = name.trimmed();
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == u'/')
        ++start;
    while (end > start && text.at(end - 1) == u'/')
        --end;
    text = text.mid(start, end - start).toLower();
    return text.startsWith(u"comm") || text.startsWith(u"hub");
}

} // namespace PlotPaneRules
