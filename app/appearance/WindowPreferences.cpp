/*
 * Reads and writes the window-layout preferences held in UserDefaults. Bool keys get their
 * defaults, the two sidebar widths are kept inside their ranges, the old right-sidebar keys are
 * moved once, and distraction-free mode hides every interface part while it is on. The functions
 * share no state apart from the UserDefaults they are given.
 */
#include "app/appearance/WindowPreferences.h"

#include "core/UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace WindowPreferences {

// Only these four keys default to true; every other Bool key defaults to false.
bool boolValue(const UserDefaults& defaults, const QString& key) {
    bool fallback = false;
    if (key == showStreamSidebar || key == showToolbar || key == showPlotKey ||
        key == showAllSerialPorts)
        fallback = true;
    return defaults.boolValue(key, fallback);
}

double streamSidebarWidthValue(const UserDefaults& defaults) {
    return defaults.doubleValue(streamSidebarWidth, streamWidthDefault);
}

double rpcPanelWidthValue(const UserDefaults& defaults) {
    return defaults.doubleValue(rpcPanelWidth, logWidthDefault);
}

namespace {

// The negated comparison also catches a NaN stored value: its difference from the fallback is NaN,
// so the fallback is written. For example, 500 for the stream width becomes 420 and is written,
// while 419.8 is left as stored.
void clampStored(UserDefaults& defaults, const QString& key, double fallback, double lo,
                 double hi) {
    const double stored = defaults.doubleValue(key, fallback);
    const double clamped = std::isnan(stored) ? fallback : std::clamp(stored, lo, hi);
    if (!(std::abs(clamped - stored) < 0.5))
        defaults.setValue(key, clamped);
}

} // namespace

void normalizePersistedSidebarWidths(UserDefaults& defaults) {
    clampStored(defaults, streamSidebarWidth, streamWidthDefault, streamWidthMin, streamWidthMax);
    clampStored(defaults, rpcPanelWidth, logWidthDefault, logWidthMin, logWidthMax);
}

bool updateStreamSidebarWidth(UserDefaults& defaults, std::optional<double> width) {
    if (boolValue(defaults, distractionFree) || !boolValue(defaults, showStreamSidebar))
        return false;
    // A width under 219 is ignored rather than raised to the 220 minimum, so a report of 100 keeps
    // the stored width.
    if (!width || !std::isfinite(*width) || *width < 219)
        return false;
    const double clamped = std::clamp(*width, streamWidthMin, streamWidthMax);
    // A change under half a point counts as the same width, so 280.3 against a stored 280 returns
    // false without writing.
    if (std::abs(clamped - streamSidebarWidthValue(defaults)) < 0.5)
        return false;
    defaults.setValue(streamSidebarWidth, clamped);
    return true;
}

// The log panel is switched on only when the old mode was "log" and the old panel flag was set.
// The flag then turns into a shown stream sidebar and is cleared, and the mode key is always
// emptied, so a second call changes nothing.
void migrateLegacyRightSidebarMode(UserDefaults& defaults) {
    const bool legacyPanel = defaults.boolValue(legacyShowRPCPanel, false);
    if (defaults.stringValue(legacyRightSidebarMode, QString()) == QStringLiteral("log") &&
        legacyPanel)
        defaults.setValue(showLogPanel, true);
    if (legacyPanel) {
        defaults.setValue(showStreamSidebar, true);
        defaults.setValue(legacyShowRPCPanel, false);
    }
    defaults.setValue(legacyRightSidebarMode, QString());
}

bool interfaceVisibility(const UserDefaults& defaults, const QString& storageKey) {
    if (boolValue(defaults, distractionFree))
        return false;
    return boolValue(defaults, storageKey);
}

void setInterfaceVisibility(UserDefaults& defaults, const QString& storageKey, bool value) {
    // Both at once: written one after the other, the part would read as hidden in between, and
    // its check item and toggle would tell a screen reader on, off, on.
    defaults.setValues({{distractionFree, false}, {storageKey, value}});
}

// Only a switch from on to off writes anything; switching it on leaves the toolbar and sidebar
// keys alone.
void applyDistractionFreeChange(UserDefaults& defaults, bool wasOn, bool isOn) {
    if (wasOn && !isOn) {
        defaults.setValue(showToolbar, true);
        defaults.setValue(showStreamSidebar, true);
    }
}

bool streamColumnWanted(const UserDefaults& defaults) {
    return !boolValue(defaults, distractionFree) && boolValue(defaults, showStreamSidebar);
}

// For example, 0.5 gives 1,000,000 and NaN gives 1 MB. 1e14 MB gives 1e20 bytes, which is at least
// 1.8e19, just under 2^64, so the result saturates to UINT64_MAX instead of overflowing the cast;
// infinity saturates the same way.
std::uint64_t smokeThresholdBytes(double megabytes) {
    if (std::isnan(megabytes))
        megabytes = 1;
    const double bytes = std::max(megabytes, 1.0) * 1'000'000.0;
    if (!(bytes < 1.8e19))
        return UINT64_MAX;
    return static_cast<std::uint64_t>(bytes);
}

} // namespace WindowPreferences
