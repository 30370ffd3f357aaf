#pragma once

#include "core/DeviceModel.h"
#include "core/PlotModel.h"
#include "settings/RPCSliderConfiguration.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// Per-device layouts ("boards") that every window shares through one JSON text in the user
// default "view.boardViewLayouts": plotted columns per pane, axis choices, sliders and the
// sidebar's expanded streams.

struct BoardColumnReference {
    std::uint8_t streamId = 0;
    std::int64_t columnIndex = 0;
    friend bool operator==(const BoardColumnReference&, const BoardColumnReference&) = default;
};

struct BoardStreamReference {
    std::uint8_t streamId = 0;
    friend bool operator==(const BoardStreamReference&, const BoardStreamReference&) = default;
};

struct BoardPlotPaneLayout {
    std::vector<BoardColumnReference> columns;
    PlotMode mode = PlotMode::timeseries;
    VerticalAxisMode axisMode = VerticalAxisMode::independent;
    bool showsIndependentAxisLabels = false;
    friend bool operator==(const BoardPlotPaneLayout&, const BoardPlotPaneLayout&) = default;
};

struct BoardRPCSliderLayout {
    QString name;
    double minimum = 0;
    double maximum = 1;
    std::optional<QString> maximumRPCName;
    bool maximumEdited = false;
    bool isExpanded = true;
    friend bool operator==(const BoardRPCSliderLayout&, const BoardRPCSliderLayout&) = default;
};

struct BoardViewLayout {
    std::vector<BoardPlotPaneLayout> panes;
    std::vector<BoardRPCSliderLayout> sliders;
    std::optional<std::vector<BoardStreamReference>> expandedStreams;
    friend bool operator==(const BoardViewLayout&, const BoardViewLayout&) = default;
};

struct BoardViewLayoutStore {
    std::map<QString, BoardViewLayout> boards;

    // Text that is not a complete, valid store (the empty text included) gives no boards.
    static BoardViewLayoutStore fromRawValue(const QString& text);
    // Whether the text decodes (the empty text does not).
    static bool decodes(const QString& text);
    // Compact JSON with sorted members; no value when a number is not finite (JSON has none).
    std::optional<QString> rawValue() const;
    // The device's name, route or URL (trimmed, slashes stripped at both ends, lower-cased):
    // the first that is not empty, else "unknown".
    static QString boardKey(const DeviceInfo& device);

    friend bool operator==(const BoardViewLayoutStore&, const BoardViewLayoutStore&) = default;
};

namespace BoardViewLayouts {

inline const QString storageKey = QStringLiteral("view.boardViewLayouts");
// Where an undecodable text is kept before a save replaces it.
inline const QString backupKey = QStringLiteral("view.boardViewLayouts.unreadable");

// board key + "#" + route per device, sorted, joined with "|".
QString signature(const std::vector<DeviceInfo>& devices);

// What the window mirrors into the boards besides the session's panes.
struct WindowState {
    std::vector<RPCSliderConfiguration> sliders;
    std::map<std::int64_t, VerticalAxisMode> verticalAxisModes;
    std::map<std::int64_t, bool> independentAxisLabelVisibility;
};

struct DeviceLayout {
    std::vector<BoardPlotPaneLayout> panes;
    std::vector<BoardRPCSliderLayout> sliders;
};
DeviceLayout layoutFor(const DeviceInfo& device, const std::vector<PlotPaneSelection>& panes,
                       const WindowState& window);

// The store after a save: every current device's board rewritten, expanded streams kept.
BoardViewLayoutStore saved(BoardViewLayoutStore store, const std::vector<DeviceInfo>& devices,
                           const std::vector<PlotPaneSelection>& panes, const WindowState& window);

struct RestoredPane {
    PlotPaneRestoreRequest request;
    VerticalAxisMode axisMode = VerticalAxisMode::independent;
    bool showsIndependentAxisLabels = false;
};

struct RestorePlan {
    enum class Outcome {
        unchanged,  // nothing to do, signature not recorded
        recordOnly, // record the signature, change nothing
        apply       // record the signature and replace panes and sliders
    };
    Outcome outcome = Outcome::unchanged;
    QString signature;
    // False when the matched boards hold no pane (a board saved while nothing of its device was
    // plotted, or made by the stream sidebar): the panes the connection has stay, so the device
    // gets the plot a fresh window gives instead of none.
    bool replacesPanes = true;
    std::vector<RestoredPane> panes;
    std::vector<RPCSliderConfiguration> sliders;
};

using SettingLookup =
    std::function<std::optional<RpcInfo>(const QString& route, const QString& name)>;

// Decides what a restore does for the current devices (the window applies it).
RestorePlan planRestore(const BoardViewLayoutStore& store, const std::vector<DeviceInfo>& devices,
                        const ViewConfig& defaultConfig, const SettingLookup& lookup,
                        bool inspecting, const QString& restoredSignature);

// First slider of each setting id wins.
std::vector<RPCSliderConfiguration> uniqueSliders(const std::vector<RPCSliderConfiguration>& all);

} // namespace BoardViewLayouts
