// Binary plot frames into the PlotFrameStore: pause and resume, the live plot start and
// the document's change counter.
#include "session/BridgeClient.h"

#include "session/BridgeEventProfiler.h"
#include "session/PlotFrameDecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The least time between two log revision raises caused by live frames.
constexpr auto logRevisionFrameSpacing = std::chrono::milliseconds(500);

} // namespace

// Gives a label of the form "device stream.column" together with the column's units. A key that
// does not resolve against the current devices gets the fallback label and no units.
std::pair<QString, QString> BridgeClient::plotMetadata(const ColumnKey& key) const {
    if (const auto position = resolveColumnIndex(key, devices_)) {
        const DeviceInfo& device = devices_[position->device];
        const StreamInfo& stream = device.streams[position->stream];
        const ColumnInfo& column = stream.columns[position->column];
        return {device.meta.name + u' ' + stream.name + u'.' + column.name, column.units};
    }
    return {fallbackPlotLabel(key), QString()};
}

// Decodes a frame and then applies it, holds it or drops it. A decode failure with no error given
// reports the default error's text. In inspection mode, a frame replaces anything held for its
// pane and is applied at once. While paused in live mode, only the newest frame for each pane is
// held.
void BridgeClient::handleBinaryPlotFrame(const QByteArray& bytes) {
    const std::uint64_t start = BridgeEventProfiler::startTime();
    PlotFrameDecodeResult result = decodeBinaryPlotFrame(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
        [this](const ColumnKey& key) { return plotMetadata(key); });
    if (!result.frame) {
        appendError(QStringLiteral("Failed to decode binary plot frame: ") +
                    result.error.value_or(BinaryPlotDecodeError{}).text());
        return;
    }
    DecodedPlotFrame& frame = *result.frame;
    BridgeEventProfiler::record("plot.receive", start, std::int64_t(bytes.size()),
                                std::int64_t(frame.series.size()), std::int64_t(frame.pointCount()),
                                frame.viewportEnd);
    if (!isInspectionMode_) {
        raiseLogRevisionForLiveFrame();
        // This must run before the snapshot moves the series out of the frame.
        updateLivePlotStartIfNeeded(frame.mode, frame.viewportEnd, frame.series);
    }
    PlotSnapshot snapshot{frame.paneId, frame.mode, frame.viewportEnd, std::move(frame.series)};
    if (!snapshot.viewportEnd && snapshot.series.empty() && keepsShownData(snapshot.paneId))
        return;
    if (isInspectionMode_) {
        pendingPlotSnapshots_.erase(snapshot.paneId);
        applyPlotSnapshot(std::move(snapshot));
    } else if (isPlotPaused_) {
        const std::int64_t paneId = snapshot.paneId;
        pendingPlotSnapshots_.insert_or_assign(paneId, std::move(snapshot));
    } else {
        applyPlotSnapshot(std::move(snapshot));
    }
}

// A frame with neither data nor a time for a pane that plots columns says only that the core
// has nothing to give now (the device stopped sending, its connection ended), answering a new
// pane list (a mode, a log axis, a window length or a plot width changed). The pane keeps the
// data it shows, less the traces of columns it no longer plots; while paused, the frame held
// for the resume stays. A pane without columns takes the empty frame.
bool BridgeClient::keepsShownData(std::int64_t paneId) {
    // A held snapshot is pruned in place. A shown frame whose traces are all still plotted is kept
    // as it is. Otherwise it is applied again with only its plotted traces, which gives it a new
    // revision.
    const auto index = paneIndex(paneId);
    if (!index || plotPanes_[*index].columns.empty())
        return false;
    const std::set<ColumnKey>& columns = plotPanes_[*index].columns;
    const auto unplotted = [&](const PlotSeries& s) { return columns.count(s.key) == 0; };
    if (const auto held = pendingPlotSnapshots_.find(paneId); held != pendingPlotSnapshots_.end()) {
        std::erase_if(held->second.series, unplotted);
        return true;
    }
    const PlotFrameStore::FrameState* shown = plotFrames_->frame(paneId);
    if (!shown || shown->series.empty())
        return false;
    if (std::none_of(shown->series.begin(), shown->series.end(), unplotted))
        return true;
    PlotSnapshot kept{paneId, shown->mode, shown->viewportEnd, shown->series};
    std::erase_if(kept.series, unplotted);
    applyPlotSnapshot(std::move(kept));
    return true;
}

// Raises the revision at most once in each 500 ms of scheduler time, and the first frame always
// raises it. For example, frames at 0, 200 and 600 ms raise it at 0 and at 600 ms.
void BridgeClient::raiseLogRevisionForLiveFrame() {
    const Clock now = scheduler_.now();
    if (lastLogRevisionMark_ && now - *lastLogRevisionMark_ < logRevisionFrameSpacing)
        return;
    lastLogRevisionMark_ = now;
    setLogRevision(logRevision_ + 1);
}

void BridgeClient::applyPlotSnapshot(PlotSnapshot snapshot) {
    const std::uint64_t start = BridgeEventProfiler::startTime();
    // The points are counted before the series are moved into the store's state.
    std::size_t points = 0;
    for (const PlotSeries& series : snapshot.series)
        points += series.points->size();
    const auto seriesCount = std::int64_t(snapshot.series.size());
    PlotFrameStore::FrameState state{std::move(snapshot.series), snapshot.mode,
                                     snapshot.viewportEnd, nextPlotRevision_};
    // Each applied snapshot gets the next revision number, and the unsigned counter wraps after
    // its maximum.
    nextPlotRevision_ += 1; // wraps
    plotFrames_->setFrame(snapshot.paneId, std::move(state), snapshot.viewportEnd);
    BridgeEventProfiler::record("plot.apply", start, std::nullopt, seriesCount,
                                std::int64_t(points), snapshot.viewportEnd);
}

// Inspection mode forces the pause on, whatever is asked. Pausing drops any held snapshots.
// Resuming applies the held snapshots in ascending pane-id order, which is the order of the map.
void BridgeClient::setPlotPaused(bool paused) {
    if (isInspectionMode_) {
        setIsPlotPaused(true);
        return;
    }
    if (paused == isPlotPaused_)
        return;
    setIsPlotPaused(paused);
    if (paused) {
        pendingPlotSnapshots_.clear();
        return;
    }
    std::map<std::int64_t, PlotSnapshot> held = std::move(pendingPlotSnapshots_);
    // A moved-from map is valid but its contents are unspecified, so it is cleared explicitly.
    pendingPlotSnapshots_.clear();
    for (auto& [paneId, snapshot] : held)
        applyPlotSnapshot(std::move(snapshot));
}

// FFT frames never set the start, and the first value set stays until it is cleared. The earliest
// finite x across all series is used, and the viewport end only when no point is finite. For
// example, points at x = 4.0, NaN and 2.5 set the start to 2.5.
void BridgeClient::updateLivePlotStartIfNeeded(PlotMode mode, std::optional<double> viewportEnd,
                                               const std::vector<PlotSeries>& series) {
    if (mode == PlotMode::fft || livePlotStartSeconds_)
        return;
    std::optional<double> earliest;
    for (const PlotSeries& s : series)
        for (const PlotPoint& point : *s.points)
            if (std::isfinite(point.x) && (!earliest || point.x < *earliest))
                earliest = point.x;
    if (earliest)
        setLivePlotStartSeconds(earliest);
    else if (viewportEnd && std::isfinite(*viewportEnd))
        setLivePlotStartSeconds(viewportEnd);
}

// The held snapshots go with the frames, so a later resume has nothing left to apply.
void BridgeClient::clearPlotOutput() {
    plotFrames_->clearFrames();
    pendingPlotSnapshots_.clear();
}
