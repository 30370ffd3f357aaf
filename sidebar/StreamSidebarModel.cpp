/*
 * Pure functions that turn the bridge's device list and plot panes into what the stream sidebar
 * shows: row ids, search filtering, plot-menu state, display texts, and the expanded-stream part
 * of the stored board layouts. visibleStreamGroups filters with searchText, and plotState feeds
 * each row's plot menu and help text. deviceSignature, restoredExpandedStreams and
 * savedExpandedStreams carry expansions between the sidebar and a BoardViewLayoutStore. No
 * function keeps state between calls.
 */
#include "sidebar/StreamSidebarModel.h"

#include "plot/NumericDisplayPolicy.h"
#include "session/PlotPaneRules.h"
#include "sidebar/BoardViewLayouts.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace StreamSidebarModel {

QString itemId(const DeviceInfo& device, const StreamInfo& stream) {
    // Url, route and stream number are joined, e.g. url u, route r and stream 3 give
    // "u#r#stream-3", so a stream on the same route keeps its row and expansion across refreshes.
    return device.url + u'#' + device.route + QStringLiteral("#stream-") +
           QString::number(stream.streamId);
}

std::vector<StreamSidebarItem> streamRows(const DeviceInfo& device) {
    std::vector<StreamSidebarItem> rows;
    rows.reserve(device.streams.size());
    for (const auto& stream : device.streams)
        rows.push_back({itemId(device, stream), stream});
    return rows;
}

namespace {

// The shortest text that reads back as the same double, with ".0" on whole numbers.
QString shortestDouble(double value) {
    char buffer[64];
    // to_chars without a format writes the shortest round-trip form: 100 gives "100", which
    // becomes "100.0", while 1e+20, inf and nan are left as written.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString searchText(const DeviceInfo& device, const StreamInfo& stream) {
    // Every searchable field, with all column texts, is joined into one lowercased string, so a
    // query can also match across two neighbouring fields separated by a space.
    QStringList parts{stream.name,
                      QString::number(stream.streamId),
                      shortestDouble(stream.effectiveSamplingRate),
                      device.route,
                      device.meta.name,
                      device.meta.serialNumber};
    for (const auto& column : stream.columns)
        parts << column.name << column.description << column.units << column.dataType;
    return parts.join(u' ').toLower();
}

std::vector<StreamSidebarDeviceGroup> visibleStreamGroups(const std::vector<DeviceInfo>& devices,
                                                          const QString& search) {
    // Trimmed and lowercased to match searchText; a blank query keeps every stream, and a device
    // left with no rows is dropped, so a device without streams never gets a group.
    const QString query = search.trimmed().toLower();
    std::vector<StreamSidebarDeviceGroup> groups;
    for (const auto& device : devices) {
        std::vector<StreamSidebarItem> rows;
        for (auto& item : streamRows(device))
            if (query.isEmpty() || searchText(device, item.stream).contains(query))
                rows.push_back(std::move(item));
        if (!rows.empty())
            groups.push_back({device, std::move(rows)});
    }
    return groups;
}

bool showsStreamsSection(const std::vector<StreamSidebarDeviceGroup>& groups,
                         const QString& search) {
    // The section is hidden only when a non-blank search matches nothing; with no search it shows
    // even when there are no groups.
    return !groups.empty() || search.trimmed().isEmpty();
}

std::vector<ColumnKey> normalizedPlotKeys(const std::vector<ColumnKey>& keys) {
    std::vector<ColumnKey> sorted(keys);
    std::sort(sorted.begin(), sorted.end());
    // Sorting first lets unique remove every duplicate; the list is then cut to its first 5 keys
    // in sorted order.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.size() > 5)
        sorted.resize(5);
    return sorted;
}

StreamPlotRowState plotState(const std::vector<ColumnKey>& keys,
                             const std::vector<PlotPaneSelection>& panes) {
    const auto normalized = normalizedPlotKeys(keys);
    // An empty key list is held by no pane, so a stream without columns never shows as plotted.
    const auto holdsAll = [&](const PlotPaneSelection& pane) {
        return !normalized.empty() &&
               std::all_of(normalized.begin(), normalized.end(),
                           [&](const ColumnKey& key) { return pane.columns.count(key) > 0; });
    };
    StreamPlotRowState state;
    // With 5 or more panes canAddPlotPane is false; each entry carries its pane's index in list
    // order.
    state.canAddPlotPane = panes.size() < 5;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const bool selected = holdsAll(panes[i]);
        const bool full = panes[i].columns.size() >= PlotPaneRules::maxColumnsPerPane;
        state.paneEntries.push_back({panes[i].id, std::int64_t(i), selected, full});
        state.isPlottedInAnyPlot = state.isPlottedInAnyPlot || selected;
    }
    // The lowest plot is the last pane in the list.
    state.isSelectedInLowestPlot = !panes.empty() && holdsAll(panes.back());
    return state;
}

StreamPlotMenuEnabled streamMenuEnabled(bool hasKeys, const StreamPlotRowState& state) {
    // A stream without column keys gets all three entries disabled; a column always has its own
    // key.
    return {hasKeys, hasKeys && state.canAddPlotPane, hasKeys && state.canAddPlotPane};
}

StreamPlotMenuEnabled columnMenuEnabled(const StreamPlotRowState& state) {
    return {true, state.canAddPlotPane, state.canAddPlotPane};
}

bool paneEntryEnabled(const StreamPlotMenuEnabled& enabled, const StreamPlotMenuEntry& entry) {
    // A pane at PlotPaneRules::maxColumnsPerPane columns or more is full, but stays enabled when
    // it already holds the keys, so they can still be taken out.
    return enabled.numberedItems && (entry.isSelected || !entry.isFull);
}

std::vector<ColumnKey> streamPlotKeys(const StreamInfo& stream) {
    std::vector<ColumnKey> keys;
    for (const auto& column : stream.columns)
        keys.push_back(column.key);
    return keys;
}

QString streamHelpText(const StreamInfo& stream, const StreamPlotRowState& state) {
    if (stream.columns.empty())
        return QStringLiteral("No columns available to plot");
    return (state.isSelectedInLowestPlot ? QStringLiteral("Remove") : QStringLiteral("Plot")) +
           QStringLiteral(" all columns in ") + stream.name +
           QStringLiteral(" in the lowest graph");
}

QString columnLabel(const ColumnInfo& column) {
    return column.description.isEmpty() ? column.name : column.description;
}

QString columnHelpText(const ColumnInfo& column, const StreamPlotRowState& state) {
    return (state.isSelectedInLowestPlot ? QStringLiteral("Remove") : QStringLiteral("Plot")) +
           u' ' + columnLabel(column) + QStringLiteral(" in the lowest graph");
}

QString columnDetailText(const ColumnInfo& column) {
    return column.units.isEmpty() ? column.dataType : column.dataType + u' ' + column.units;
}

QString displayValue(const std::optional<double>& value, const QString& units) {
    QString text;
    // Missing and non-finite values read "---"; zero is caught before the magnitude tests and
    // always gets 3 places.
    if (!value || !std::isfinite(*value)) {
        text = QStringLiteral("---");
    } else if (*value == 0) {
        text = NumericDisplayPolicy::fixed(0.0, 3); // the locale's zero, as beside it: 0,000
    } else {
        const double magnitude = std::fabs(*value);
        // From 1e5 up the digits do not fit the value's slot: the exponent form, as wherever
        // a number is not written out.
        if (magnitude >= 100000 || !NumericDisplayPolicy::fitsWrittenOut(*value)) {
            text = NumericDisplayPolicy::exponent(*value);
        } else {
            // For example, 12.5 gets 3 places, 0.0004 gets 5, and 250000 takes the exponent form
            // above.
            text = NumericDisplayPolicy::fixed(*value, magnitude < 0.001 ? 5 : 3);
        }
    }
    if (!units.isEmpty())
        text += u' ' + units;
    return text;
}

QString samplingRateText(double rate) {
    // Rates that fit written out are shown rounded to whole hertz.
    const QString number = NumericDisplayPolicy::fitsWrittenOut(rate)
                               ? NumericDisplayPolicy::fixed(rate, 0)
                               : NumericDisplayPolicy::exponent(rate);
    return number + QStringLiteral(" Hz");
}

QString metadataUnavailableMessage(const StreamInfo& stream) {
    // A stream expecting columns but listing none says how many were expected; an nColumns of 0 or
    // less reads "No columns".
    if (stream.nColumns < 1)
        return QStringLiteral("No columns");
    return QStringLiteral("Column metadata unavailable (") + QString::number(stream.nColumns) +
           QStringLiteral(" expected)");
}

QString deviceTitle(const DeviceInfo& device) {
    return device.meta.name.isEmpty() ? device.route : device.meta.name;
}

QString deviceSignature(const std::vector<DeviceInfo>& devices) {
    QStringList entries;
    for (const auto& device : devices) {
        std::vector<int> ids;
        for (const auto& stream : device.streams)
            ids.push_back(stream.streamId);
        std::sort(ids.begin(), ids.end());
        QStringList idTexts;
        for (int id : ids)
            idTexts << QString::number(id);
        // Each entry is boardKey#route#sorted stream ids, and the entries are sorted too, so
        // neither device nor stream order changes the signature; no devices give an empty string.
        entries << BoardViewLayoutStore::boardKey(device) + u'#' + device.route + u'#' +
                       idTexts.join(u',');
    }
    std::sort(entries.begin(), entries.end());
    return entries.join(u'|');
}

std::set<QString> restoredExpandedStreams(const BoardViewLayoutStore& store,
                                          const std::vector<DeviceInfo>& devices) {
    std::set<QString> expanded;
    for (const auto& device : devices) {
        const auto it = store.boards.find(BoardViewLayoutStore::boardKey(device));
        const bool hasList = it != store.boards.end() && it->second.expandedStreams.has_value();
        for (const auto& item : streamRows(device)) {
            // A device with no stored board, or whose board has no expandedStreams list, has all
            // its streams expanded; a stored list, even an empty one, expands only the listed
            // stream ids.
            const bool listed =
                !hasList ||
                std::any_of(it->second.expandedStreams->begin(), it->second.expandedStreams->end(),
                            [&](const BoardStreamReference& r) {
                                return r.streamId == item.stream.streamId;
                            });
            if (listed)
                expanded.insert(item.id);
        }
    }
    return expanded;
}

BoardViewLayoutStore savedExpandedStreams(const BoardViewLayoutStore& store,
                                          const std::vector<DeviceInfo>& devices,
                                          const std::set<QString>& expanded) {
    // Boards of devices not connected now are copied unchanged; each connected device's board is
    // rebuilt from its stored panes and sliders plus a new list of its expanded streams, empty
    // when none is expanded.
    BoardViewLayoutStore result = store;
    for (const auto& device : devices) {
        const QString key = BoardViewLayoutStore::boardKey(device);
        BoardViewLayout board;
        if (const auto it = store.boards.find(key); it != store.boards.end()) {
            board.panes = it->second.panes;
            board.sliders = it->second.sliders;
        }
        std::vector<BoardStreamReference> streams;
        for (const auto& item : streamRows(device))
            if (expanded.count(item.id))
                streams.push_back({item.stream.streamId});
        board.expandedStreams = std::move(streams);
        result.boards[key] = std::move(board);
    }
    return result;
}

} // namespace StreamSidebarModel
