#pragma once

#include <QString>

#include <optional>

class UserDefaults;

// The user-default keys a document window reads, with their defaults, and the rules that
// keep the shared layout preferences in range.
namespace WindowPreferences {

inline const QString distractionFree = QStringLiteral("view.distractionFree");
inline const QString showStreamSidebar = QStringLiteral("view.showStreamSidebar");
inline const QString showLogPanel = QStringLiteral("view.showLogPanel");
inline const QString showStatusBar = QStringLiteral("view.showStatusBar");
inline const QString showToolbar = QStringLiteral("view.showToolbar");
inline const QString showStreamDetails = QStringLiteral("view.showStreamDetails");
inline const QString showRPCDetails = QStringLiteral("view.showRPCDetails");
inline const QString showPlotKey = QStringLiteral("view.showPlotKey");
inline const QString logOnStartup = QStringLiteral("view.logOnStartup");
inline const QString showAllSerialPorts = QStringLiteral("view.showAllSerialPorts");
inline const QString streamSidebarWidth = QStringLiteral("view.streamSidebarWidth");
inline const QString rpcPanelWidth = QStringLiteral("view.rpcPanelWidth");
inline const QString theme = QStringLiteral("view.theme");
inline const QString legacyShowRPCPanel = QStringLiteral("view.showRPCPanel");
inline const QString legacyRightSidebarMode = QStringLiteral("view.rightSidebarMode");
inline const QString smokeThresholdMegabytes = QStringLiteral("smokeThresholdMegabytes");
inline const QString frameAutosaveName = QStringLiteral("CorvaneDocumentWindowFrame");

inline constexpr double streamWidthMin = 220, streamWidthMax = 420, streamWidthDefault = 280;
inline constexpr double logWidthMin = 260, logWidthMax = 560, logWidthDefault = 320;

// Reads a Bool key with the default every window declares for it.
bool boolValue(const UserDefaults& defaults, const QString& key);
double streamSidebarWidthValue(const UserDefaults& defaults);
double rpcPanelWidthValue(const UserDefaults& defaults);

// Stored widths brought into their ranges (written back only on a change of 0.5 or more).
void normalizePersistedSidebarWidths(UserDefaults& defaults);
// A width the stream column reported; false when it was ignored.
bool updateStreamSidebarWidth(UserDefaults& defaults, std::optional<double> width);
// The one-time move of the old right-sidebar keys.
void migrateLegacyRightSidebarMode(UserDefaults& defaults);

// The interface visibility switch of the View menu and the toolbar's Log toggle: reads
// false while distraction-free; writing leaves distraction-free first.
bool interfaceVisibility(const UserDefaults& defaults, const QString& storageKey);
void setInterfaceVisibility(UserDefaults& defaults, const QString& storageKey, bool value);

// The window's side of a distraction-free switch-off: toolbar and stream column come back.
void applyDistractionFreeChange(UserDefaults& defaults, bool wasOn, bool isOn);

// The stream column is shown in the split arrangement.
bool streamColumnWanted(const UserDefaults& defaults);

// max(threshold, 1) megabytes as bytes; a non-number counts as 1 MB, too large saturates.
std::uint64_t smokeThresholdBytes(double megabytes);

} // namespace WindowPreferences
