#pragma once

#include "core/DeviceModel.h"
#include "core/PlotModel.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

struct BoardViewLayoutStore;

// What the stream sidebar shows and how it decides it, free of widgets.

struct StreamSidebarItem {
    QString id; // url#route#stream-<id>
    StreamInfo stream;
    friend bool operator==(const StreamSidebarItem&, const StreamSidebarItem&) = default;
};

struct StreamSidebarDeviceGroup {
    DeviceInfo device;
    std::vector<StreamSidebarItem> rows;
    QString id() const { return device.id(); }
};

struct StreamPlotMenuEntry {
    std::int64_t id = 0;
    std::int64_t index = 0;
    bool isSelected = false;
    // The pane holds five columns and takes no more.
    bool isFull = false;
    friend bool operator==(const StreamPlotMenuEntry&, const StreamPlotMenuEntry&) = default;
};

struct StreamPlotRowState {
    std::vector<StreamPlotMenuEntry> paneEntries;
    bool isSelectedInLowestPlot = false;
    bool isPlottedInAnyPlot = false;
    bool canAddPlotPane = true;
    friend bool operator==(const StreamPlotRowState&, const StreamPlotRowState&) = default;
};

// Which plot menu items are enabled: the stream menu acts on all of a stream's columns, the
// column menu on one.
struct StreamPlotMenuEnabled {
    bool numberedItems = false;
    bool newPlot = false;
    bool openInWindow = false;
    friend bool operator==(const StreamPlotMenuEnabled&, const StreamPlotMenuEnabled&) = default;
};

namespace StreamSidebarModel {

QString itemId(const DeviceInfo& device, const StreamInfo& stream);
std::vector<StreamSidebarItem> streamRows(const DeviceInfo& device);
// The lower-cased text a search runs over.
QString searchText(const DeviceInfo& device, const StreamInfo& stream);
std::vector<StreamSidebarDeviceGroup> visibleStreamGroups(const std::vector<DeviceInfo>& devices,
                                                          const QString& searchText);
// The "Streams" section shows unless a non-empty search matches nothing.
bool showsStreamsSection(const std::vector<StreamSidebarDeviceGroup>& groups,
                         const QString& searchText);

std::vector<ColumnKey> normalizedPlotKeys(const std::vector<ColumnKey>& keys);
StreamPlotRowState plotState(const std::vector<ColumnKey>& keys,
                             const std::vector<PlotPaneSelection>& panes);
StreamPlotMenuEnabled streamMenuEnabled(bool hasKeys, const StreamPlotRowState& state);
StreamPlotMenuEnabled columnMenuEnabled(const StreamPlotRowState& state);
// A numbered item adds to its pane or, when the pane holds them all, removes: adding to a full
// pane would do nothing, so that item is disabled.
bool paneEntryEnabled(const StreamPlotMenuEnabled& enabled, const StreamPlotMenuEntry& entry);

// Row texts.
std::vector<ColumnKey> streamPlotKeys(const StreamInfo& stream);
QString streamHelpText(const StreamInfo& stream, const StreamPlotRowState& state);
QString columnHelpText(const ColumnInfo& column, const StreamPlotRowState& state);
QString columnLabel(const ColumnInfo& column);
QString columnDetailText(const ColumnInfo& column);
QString displayValue(const std::optional<double>& value, const QString& units);
// A stream's effective sampling rate on its details line: whole hertz, "120 Hz".
QString samplingRateText(double rate);
QString metadataUnavailableMessage(const StreamInfo& stream);
QString deviceTitle(const DeviceInfo& device);

// Board key + "#" + route + "#" + sorted stream ids per device, sorted, joined with "|".
QString deviceSignature(const std::vector<DeviceInfo>& devices);
// The expanded rows a restore gives: a board's stored list, else every stream of the device.
std::set<QString> restoredExpandedStreams(const BoardViewLayoutStore& store,
                                          const std::vector<DeviceInfo>& devices);
// The store with each current device's expanded streams written (panes and sliders kept).
BoardViewLayoutStore savedExpandedStreams(const BoardViewLayoutStore& store,
                                          const std::vector<DeviceInfo>& devices,
                                          const std::set<QString>& expanded);

} // namespace StreamSidebarModel
