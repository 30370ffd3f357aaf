// Plot panes and their view configurations; every change ends in one pane-list send.
#include "session/BridgeClient.h"

#include "core/UserDefaults.h"
#include "session/PlotPaneRules.h"

#include <algorithm>
#include <cmath>

using namespace PlotPaneRules;

// Linear search by id. It returns the position in plotPanes_ of the first pane with that id, or
// nullopt when no pane has it. Every per-pane method below turns a pane id into this index before
// touching the list.
std::optional<std::size_t> BridgeClient::paneIndex(std::int64_t paneId) const {
    for (std::size_t i = 0; i < plotPanes_.size(); ++i)
        if (plotPanes_[i].id == paneId)
            return i;
    return std::nullopt;
}

// Hands the current list to the runtime as it stands, without recomputing the active columns.
// Nothing is sent while there is no runtime.
void BridgeClient::sendPlotPanesDirectly() {
    if (runtime_)
        runtime_->setPlotPanes(plotPanes_);
}

// Works on a copy and replaces a pane's columns with the normalized keys only when their count
// differs. A whole pass therefore publishes at most one list, and publishes nothing when every
// pane already fits.
void BridgeClient::enforcePlotLineLimit() {
    std::vector<PlotPaneSelection> panes = plotPanes_;
    bool changed = false;
    for (PlotPaneSelection& pane : panes) {
        const std::vector<ColumnKey> kept = normalizedKeys(pane.columns);
        if (kept.size() != pane.columns.size()) {
            pane.columns = std::set<ColumnKey>(kept.begin(), kept.end());
            changed = true;
        }
    }
    if (changed)
        setPlotPanesValue(std::move(panes));
}

// The limit is enforced first, so the active columns are taken from the trimmed panes. The active
// set is the union of all panes' columns, so a column shown in two panes is active once.
void BridgeClient::updateRuntimePlotPanes() {
    enforcePlotLineLimit();
    std::set<ColumnKey> active;
    for (const PlotPaneSelection& pane : plotPanes_)
        active.insert(pane.columns.begin(), pane.columns.end());
    setActiveColumns(std::move(active));
    sendPlotPanesDirectly();
}

// Fails before an id is consumed when the list is full. The new pane starts with the global view
// config and no columns. With no columns there is nothing for the active set to gain, so the list
// is sent directly instead of going through updateRuntimePlotPanes.
std::optional<std::int64_t> BridgeClient::addPlotPane() {
    if (plotPanes_.size() >= maxPanes)
        return std::nullopt;
    const std::int64_t id = nextPlotPaneID_++;
    std::vector<PlotPaneSelection> panes = plotPanes_;
    panes.push_back(PlotPaneSelection{id, viewConfig_, {}});
    setPlotPanesValue(std::move(panes));
    sendPlotPanesDirectly();
    return id;
}

// An empty column list or a full list returns nullopt without consuming an id. The pane is still
// added if normalization leaves none of the given keys.
std::optional<std::int64_t> BridgeClient::addPlotPane(const std::vector<ColumnKey>& columns) {
    if (columns.empty() || plotPanes_.size() >= maxPanes)
        return std::nullopt;
    const std::int64_t id = nextPlotPaneID_++;
    const std::vector<ColumnKey> keys = normalizedKeys(columns);
    std::vector<PlotPaneSelection> panes = plotPanes_;
    panes.push_back(PlotPaneSelection{id, viewConfig_, {keys.begin(), keys.end()}});
    setPlotPanesValue(std::move(panes));
    updateRuntimePlotPanes();
    return id;
}

// The pane's frame and pending snapshot go with it. The active columns are then rebuilt without
// its columns.
void BridgeClient::removePlotPane(std::int64_t paneId) {
    const auto index = paneIndex(paneId);
    if (!index)
        return;
    std::vector<PlotPaneSelection> panes = plotPanes_;
    panes.erase(panes.begin() + std::ptrdiff_t(*index));
    setPlotPanesValue(std::move(panes));
    plotFrames_->removeFrame(paneId);
    pendingPlotSnapshots_.erase(paneId);
    updateRuntimePlotPanes();
}

// The target is clamped to the list, in 128 bits. Example with four panes and the pane at 1:
// offset +5 gives min(6, 3) = 3, and offset -3 gives -2, which becomes 0. A pane already at 0
// moved up, or a target equal to its own place, changes nothing.
void BridgeClient::movePlotPane(std::int64_t paneId, std::int64_t offset) {
    if (offset == 0)
        return;
    const auto index = paneIndex(paneId);
    if (!index)
        return;
    const auto i = std::int64_t(*index);
    const auto n = std::int64_t(plotPanes_.size());
    // Widened so that no offset can overflow.
    __int128 target = std::min<__int128>(__int128(i) + offset, n - 1);
    if (target < 0) {
        if (i == 0)
            return;
        target = 0;
    }
    if (target == i)
        return;
    std::vector<PlotPaneSelection> panes = plotPanes_;
    // Copied before the erase, since erasing shifts the vector's elements. Insertion at target in
    // the shortened list lands the pane at target in the final one. For example, moving B by +1 in
    // [A,B,C,D] gives [A,C,B,D].
    PlotPaneSelection pane = panes[*index];
    panes.erase(panes.begin() + i);
    panes.insert(panes.begin() + std::ptrdiff_t(target), std::move(pane));
    // One change: observers never see the list without the moved pane (a pop-out showing
    // it would take that for its pane's removal).
    setPlotPanesValue(std::move(panes));
    updateRuntimePlotPanes();
}

// Old output is cleared and the list emptied before any pane is built, so the restored panes never
// mix with old ones. Ids continue from nextPlotPaneID_. Requests past maxPanes are dropped, so the
// returned ids match the first accepted requests in order.
std::vector<std::int64_t>
BridgeClient::replacePlotPanes(const std::vector<PlotPaneRestoreRequest>& requests) {
    clearPlotOutput();
    setPlotPanesValue(std::vector<PlotPaneSelection>{});
    std::vector<std::int64_t> ids;
    if (requests.empty()) {
        // Even with nothing to restore, the runtime gets the empty list and an empty active set.
        updateRuntimePlotPanes();
        return ids;
    }
    std::vector<PlotPaneSelection> panes;
    for (const PlotPaneRestoreRequest& request : requests) {
        if (panes.size() == maxPanes)
            break;
        const std::int64_t id = nextPlotPaneID_++;
        const std::vector<ColumnKey> keys = normalizedKeys(request.columns);
        // Saved layouts are outside input: keep them in the setters' ranges.
        panes.push_back(PlotPaneSelection{
            id, clampedViewConfig(request.viewConfig), {keys.begin(), keys.end()}});
        ids.push_back(id);
    }
    setPlotPanesValue(std::move(panes));
    updateRuntimePlotPanes();
    return ids;
}

// Restarts numbering: the single pane takes id 0 and the next pane 1. The active columns are
// cleared, but nothing is sent to the runtime here.
void BridgeClient::resetPlotPanes() {
    setPlotPanesValue(std::vector<PlotPaneSelection>{PlotPaneSelection{0, viewConfig_, {}}});
    nextPlotPaneID_ = 1;
    setActiveColumns(std::set<ColumnKey>{});
}

// Returns early when there is nothing to clear. Otherwise the list is sent directly, since an
// empty list has no columns to rebuild.
void BridgeClient::removeAllPlotPanes() {
    if (plotPanes_.empty() && activeColumns_.empty())
        return;
    setPlotPanesValue(std::vector<PlotPaneSelection>{});
    setActiveColumns(std::set<ColumnKey>{});
    clearPlotOutput();
    sendPlotPanesDirectly();
}

// An unknown pane id does nothing. Enabling merges through columnsByAdding. Disabling erases the
// normalized keys. The list is republished even when no column changed.
void BridgeClient::setColumns(const std::vector<ColumnKey>& columns, std::int64_t paneId,
                              bool enabled) {
    const auto index = paneIndex(paneId);
    if (!index)
        return;
    std::vector<PlotPaneSelection> panes = plotPanes_;
    PlotPaneSelection& pane = panes[*index];
    if (enabled) {
        pane.columns = columnsByAdding(columns, pane.columns);
    } else {
        for (const ColumnKey& key : normalizedKeys(columns))
            pane.columns.erase(key);
    }
    setPlotPanesValue(std::move(panes));
    updateRuntimePlotPanes();
}

// True only when every normalized key is in the pane. It is false for an unknown pane, or when
// normalization leaves no keys.
bool BridgeClient::areColumns(const std::vector<ColumnKey>& columns, std::int64_t paneId) const {
    const std::vector<ColumnKey> keys = normalizedKeys(columns);
    if (keys.empty())
        return false;
    const auto index = paneIndex(paneId);
    if (!index)
        return false;
    const std::set<ColumnKey>& selected = plotPanes_[*index].columns;
    return std::all_of(keys.begin(), keys.end(),
                       [&](const ColumnKey& key) { return selected.count(key) > 0; });
}

// The lowest plot is the last pane in the list. With no panes, a new pane holds the columns.
// Otherwise, if all columns already show they are removed; if only some show, all are added.
void BridgeClient::toggleColumnsInLowestPlot(const std::vector<ColumnKey>& columns) {
    if (columns.empty())
        return;
    if (plotPanes_.empty()) {
        addPlotPane(columns);
        return;
    }
    const std::int64_t lowest = plotPanes_.back().id;
    setColumns(columns, lowest, !areColumns(columns, lowest));
}

// Adds the dragged keys to the target, then removes from the source only the keys the target's new
// set holds. That includes keys it already had. A key columnsByAdding left out stays in its source
// pane. A missing source, or a source equal to the target, only adds.
void BridgeClient::dropPlotColumns(const std::vector<ColumnKey>& dragged,
                                   std::optional<std::int64_t> sourcePaneId,
                                   std::int64_t targetPaneId) {
    const std::vector<ColumnKey> keys = normalizedKeys(dragged);
    if (keys.empty())
        return;
    const auto target = paneIndex(targetPaneId);
    if (!target)
        return;
    std::vector<PlotPaneSelection> panes = plotPanes_;
    const std::set<ColumnKey> updated = columnsByAdding(keys, panes[*target].columns);
    std::vector<ColumnKey> moved;
    for (const ColumnKey& key : keys)
        if (updated.count(key))
            moved.push_back(key);
    panes[*target].columns = updated;
    if (sourcePaneId && *sourcePaneId != targetPaneId) {
        if (const auto source = paneIndex(*sourcePaneId))
            for (const ColumnKey& key : moved)
                panes[*source].columns.erase(key);
    }
    setPlotPanesValue(std::move(panes));
    updateRuntimePlotPanes();
}

// FFT mode takes the global window length. An unchanged config returns without publishing. The
// first pane is mirrored into the global config, both mode and window length, after the pane list
// is published.
void BridgeClient::setViewMode(PlotMode mode, std::int64_t paneId) {
    const auto index = paneIndex(paneId);
    if (!index)
        return;
    ViewConfig config = plotPanes_[*index].viewConfig;
    config.mode = mode;
    if (mode == PlotMode::fft)
        config.windowSeconds = viewConfig_.windowSeconds;
    if (config == plotPanes_[*index].viewConfig)
        return;
    std::vector<PlotPaneSelection> panes = plotPanes_;
    panes[*index].viewConfig = config;
    setPlotPanesValue(std::move(panes));
    if (*index == 0) {
        ViewConfig global = viewConfig_;
        global.mode = mode;
        global.windowSeconds = config.windowSeconds;
        setViewConfigValue(global);
    }
    updateRuntimePlotPanes();
}

// Per-pane switch; a change to the first pane is copied into the global config as well.
void BridgeClient::setFFTLogX(bool on, std::int64_t paneId) {
    const auto index = paneIndex(paneId);
    if (!index || plotPanes_[*index].viewConfig.fftLogX == on)
        return;
    std::vector<PlotPaneSelection> panes = plotPanes_;
    panes[*index].viewConfig.fftLogX = on;
    setPlotPanesValue(std::move(panes));
    if (*index == 0) {
        ViewConfig global = viewConfig_;
        global.fftLogX = on;
        setViewConfigValue(global);
    }
    updateRuntimePlotPanes();
}

// Same as the per-pane X switch, for the Y axis.
void BridgeClient::setFFTLogY(bool on, std::int64_t paneId) {
    const auto index = paneIndex(paneId);
    if (!index || plotPanes_[*index].viewConfig.fftLogY == on)
        return;
    std::vector<PlotPaneSelection> panes = plotPanes_;
    panes[*index].viewConfig.fftLogY = on;
    setPlotPanesValue(std::move(panes));
    if (*index == 0) {
        ViewConfig global = viewConfig_;
        global.fftLogY = on;
        setViewConfigValue(global);
    }
    updateRuntimePlotPanes();
}

// The change is applied to the global config and then to every pane. Any pane-specific value of
// that field is overwritten. With no panes, only the unchanged empty list is sent.
void BridgeClient::applyGlobalViewChange(const std::function<void(ViewConfig&)>& apply) {
    ViewConfig global = viewConfig_;
    apply(global);
    setViewConfigValue(global);
    if (plotPanes_.empty()) {
        sendPlotPanesDirectly();
        return;
    }
    std::vector<PlotPaneSelection> panes = plotPanes_;
    for (PlotPaneSelection& pane : panes)
        apply(pane.viewConfig);
    setPlotPanesValue(std::move(panes));
    updateRuntimePlotPanes();
}

// This setter, like the ones below it, compares only against the global config. A pane that
// differs is left as it is when the global value already matches.
void BridgeClient::setDecimationMethod(DecimationMethod method) {
    if (viewConfig_.decimationMethod == method)
        return;
    applyGlobalViewChange([method](ViewConfig& c) { c.decimationMethod = method; });
}

void BridgeClient::setResolutionMultiplier(std::int64_t multiplier) {
    const std::int64_t value = clampedResolutionMultiplier(multiplier);
    if (viewConfig_.resolutionMultiplier == value)
        return;
    applyGlobalViewChange([value](ViewConfig& c) { c.resolutionMultiplier = value; });
}

void BridgeClient::setDetrend(DetrendMethod method) {
    if (viewConfig_.detrend == method)
        return;
    applyGlobalViewChange([method](ViewConfig& c) { c.detrend = method; });
}

void BridgeClient::setFFTLogX(bool on) {
    if (viewConfig_.fftLogX == on)
        return;
    applyGlobalViewChange([on](ViewConfig& c) { c.fftLogX = on; });
}

void BridgeClient::setFFTLogY(bool on) {
    if (viewConfig_.fftLogY == on)
        return;
    applyGlobalViewChange([on](ViewConfig& c) { c.fftLogY = on; });
}

// Clamped first, so an out-of-range request that clamps to the current length is ignored. Changes
// smaller than windowChangeThreshold are dropped.
void BridgeClient::setWindowSeconds(double seconds) {
    const double value = clampedWindowSeconds(seconds);
    if (std::abs(value - viewConfig_.windowSeconds) < windowChangeThreshold)
        return;
    applyGlobalViewChange([value](ViewConfig& c) { c.windowSeconds = value; });
}

// Takes effect only when the rounded width moves by at least plotWidthChangeThreshold in either
// direction. The difference is taken in 128 bits so extreme widths cannot overflow the
// subtraction.
void BridgeClient::setPlotWidthPixels(double width) {
    // A width that is not finite or does not fit is treated like a change under the threshold.
    const std::optional<std::int64_t> value = roundedPlotWidth(width);
    if (!value)
        return;
    const __int128 difference = __int128(*value) - viewConfig_.plotWidthPixels;
    if (difference < plotWidthChangeThreshold && difference > -plotWidthChangeThreshold)
        return;
    const std::int64_t pixels = *value;
    applyGlobalViewChange([pixels](ViewConfig& c) { c.plotWidthPixels = pixels; });
}

// Only in inspection mode. Non-finite or zero shifts are ignored.
void BridgeClient::panTimeseriesViewport(double seconds) {
    if (!isInspectionMode_ || !std::isfinite(seconds) || seconds == 0)
        return;
    setPlaybackPosition(playbackPosition_ + seconds);
}

// A factor above 1 narrows the window: old 10 s with factor 2 asks for 5 s, before clamping.
// Non-finite, zero or negative factors are ignored. The old length is floored at 1e-6 so the
// division has a positive base.
void BridgeClient::zoomTimeseriesWindow(double factor, double anchorFraction) {
    if (!std::isfinite(factor) || !(factor > 0))
        return;
    const double old = std::max(viewConfig_.windowSeconds, 0.000001);
    const double wanted = clampedWindowSeconds(old / factor);
    if (std::abs(old - wanted) < windowChangeThreshold)
        return;
    // The viewport end is read before the window changes.
    const double end = plotFrames_->latestViewportEnd().value_or(playbackPosition_);
    setWindowSeconds(wanted);
    if (isInspectionMode_ && playbackEnd_ > playbackStart_) {
        // The anchor is clamped to [0, 1], and NaN counts as 0. New position minus wanted equals
        // end minus old at t = 0, so that edge stays put. At t = 1 the end stays put. For example,
        // end 100, old 10, wanted 5 and t = 0 give 95.
        const double t = anchorFraction > 0 ? std::min(anchorFraction, 1.0) : 0.0;
        setPlaybackPosition(end + (1 - t) * (wanted - old));
    }
}

// A pane with a stored frame reports the frame's mode, which can differ from its configured mode.
PlotMode BridgeClient::plotMode(const PlotPaneSelection& pane) const {
    if (const PlotFrameStore::FrameState* frame = plotFrames_->frame(pane.id))
        return frame->mode;
    return pane.viewConfig.mode;
}

// An unknown pane id falls back to the global config.
ViewConfig BridgeClient::viewConfig(std::int64_t paneId) const {
    if (const auto index = paneIndex(paneId))
        return plotPanes_[*index].viewConfig;
    return viewConfig_;
}

std::optional<double> BridgeClient::plotTimeOriginSeconds() const {
    return isInspectionMode_ ? logStartSeconds_ : livePlotStartSeconds_;
}

// Largest window length over all panes, or the global one when there are none.
double BridgeClient::maximumWindowSeconds() const {
    if (plotPanes_.empty())
        return viewConfig_.windowSeconds;
    double largest = plotPanes_.front().viewConfig.windowSeconds;
    for (const PlotPaneSelection& pane : plotPanes_)
        largest = std::max(largest, pane.viewConfig.windowSeconds);
    return largest;
}

// NaN is the default, so a missing value and an infinite one both give defaultWindowSeconds. A
// stored finite value is clamped into range.
double BridgeClient::loadDefaultWindowSeconds() {
    const double stored = UserDefaults::shared().doubleValue(
        QStringLiteral("view.defaultWindowSeconds"), std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(stored))
        return defaultWindowSeconds;
    return std::clamp(stored, minWindowSeconds, maxWindowSeconds);
}

// Defaults to true when nothing is stored.
bool BridgeClient::loadSuppressCommHubDefaultPlot() {
    return UserDefaults::shared().boolValue(QStringLiteral("view.suppressCommHubDefaultPlot"),
                                            true);
}

// Uses the exact lookup only, so a column matched only by resolveColumnIndex still counts as
// missing. Publishes only when some pane lost a column.
void BridgeClient::removeColumnsMissingFromDevices() {
    // A column the devices do not have draws nothing, yet would keep the default plot away.
    std::vector<PlotPaneSelection> panes = plotPanes_;
    bool changed = false;
    for (PlotPaneSelection& pane : panes)
        changed |= std::erase_if(pane.columns, [this](const ColumnKey& key) {
                       return !findColumnIndex(key, devices_);
                   }) > 0;
    if (!changed)
        return;
    setPlotPanesValue(std::move(panes));
    updateRuntimePlotPanes();
}

// Only when no column is active and a pane exists. The first pane gets every column of stream 1
// from the first device that has one, skipping comm or hub boards when suppression is on.
void BridgeClient::enableDefaultStreamSelection() {
    if (!activeColumns_.empty() || plotPanes_.empty())
        return;
    const std::int64_t target = plotPanes_.front().id;
    const bool suppress = loadSuppressCommHubDefaultPlot();
    std::optional<std::vector<ColumnKey>> keys;
    for (const DeviceInfo& device : devices_) {
        if (suppress &&
            (isCommOrHubBoardName(device.meta.name) || isCommOrHubBoardName(device.route)))
            continue;
        if (device.streams.empty())
            continue;
        const auto stream = std::find_if(device.streams.begin(), device.streams.end(),
                                         [](const StreamInfo& s) { return s.streamId == 1; });
        if (stream == device.streams.end())
            continue;
        keys.emplace();
        for (const ColumnInfo& column : stream->columns)
            keys->push_back(column.key);
        // The search stops at that device even if its stream 1 has no columns. In that case
        // nothing is selected.
        break;
    }
    if (!keys || keys->empty())
        return;
    setColumns(*keys, target, true);
}

// Exact match. Only the first device with the key's route, and its first stream with the key's
// stream id, are searched. A miss there ends the search even if later entries share the route or
// id.
std::optional<BridgeClient::ColumnPosition>
BridgeClient::findColumnIndex(const ColumnKey& key, const std::vector<DeviceInfo>& devices) {
    for (std::size_t d = 0; d < devices.size(); ++d) {
        if (devices[d].route != key.route)
            continue;
        const auto& streams = devices[d].streams;
        for (std::size_t s = 0; s < streams.size(); ++s) {
            if (streams[s].streamId != key.streamId)
                continue;
            const auto& columns = streams[s].columns;
            for (std::size_t c = 0; c < columns.size(); ++c)
                if (columns[c].key == key)
                    return ColumnPosition{d, s, c};
            return std::nullopt;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// Falls back to matching stream id and column index on any route. Only a unique match counts: two
// devices with stream 1, both with that column index, give nullopt.
std::optional<BridgeClient::ColumnPosition>
BridgeClient::resolveColumnIndex(const ColumnKey& key, const std::vector<DeviceInfo>& devices) {
    if (auto found = findColumnIndex(key, devices))
        return found;
    std::optional<ColumnPosition> match;
    for (std::size_t d = 0; d < devices.size(); ++d) {
        const auto& streams = devices[d].streams;
        for (std::size_t s = 0; s < streams.size(); ++s) {
            if (streams[s].streamId != key.streamId)
                continue;
            const auto& columns = streams[s].columns;
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (columns[c].key.columnIndex != key.columnIndex)
                    continue;
                if (match)
                    return std::nullopt; // ambiguous
                match = ColumnPosition{d, s, c};
            }
        }
    }
    return match;
}
