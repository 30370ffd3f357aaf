/*
 * Keeps the newest plot frame of each pane in a map keyed by pane id, along with the viewport end
 * of the last applied frame. Readers look up a pane by id or by selection. Writers, reached only
 * through the friend class, replace, remove or clear frames. Every write that changes something
 * emits changed().
 */
#include "session/PlotFrameStore.h"

#include <algorithm>

PlotFrameStore::PlotFrameStore(QObject* parent) : QObject(parent) {}

const PlotFrameStore::FrameState* PlotFrameStore::frame(std::int64_t paneId) const {
    const auto it = paneFrames_.find(paneId);
    return it == paneFrames_.end() ? nullptr : &it->second;
}

std::vector<PlotSeries> PlotFrameStore::series(const PlotPaneSelection& pane,
                                               std::size_t maxCount) const {
    return series(pane.id, maxCount);
}

std::vector<PlotSeries> PlotFrameStore::series(std::int64_t paneId, std::size_t maxCount) const {
    const FrameState* state = frame(paneId);
    if (!state)
        return {};
    // Keeps at most maxCount series from the front, in frame order.
    const std::size_t n = std::min(maxCount, state->series.size());
    return {state->series.begin(), state->series.begin() + std::ptrdiff_t(n)};
}

std::optional<double> PlotFrameStore::viewportEnd(const PlotPaneSelection& pane) const {
    return viewportEnd(pane.id);
}

std::optional<double> PlotFrameStore::viewportEnd(std::int64_t paneId) const {
    // Falls back to the latest viewport end when the pane has no frame, or has a frame without an
    // end.
    if (const FrameState* state = frame(paneId); state && state->viewportEnd)
        return state->viewportEnd;
    return latestViewportEnd_;
}

std::uint64_t PlotFrameStore::revision(std::int64_t paneId) const {
    const FrameState* state = frame(paneId);
    return state ? state->revision : 0;
}

void PlotFrameStore::setFrame(std::int64_t paneId, FrameState state,
                              std::optional<double> latestEnd) {
    // Overwrites the latest end even with none. The revision comes inside state from the caller
    // and is not raised here.
    latestViewportEnd_ = latestEnd;
    paneFrames_[paneId] = std::move(state);
    emit changed();
}

void PlotFrameStore::setLatestViewportEnd(std::optional<double> end) {
    latestViewportEnd_ = end;
    emit changed();
}

bool PlotFrameStore::removeFrame(std::int64_t paneId) {
    const auto it = paneFrames_.find(paneId);
    // An unknown pane returns false and emits nothing.
    if (it == paneFrames_.end())
        return false;
    paneFrames_.erase(it);
    emit changed();
    return true;
}

void PlotFrameStore::clearFrames() {
    // Clearing an empty store emits nothing.
    if (paneFrames_.empty())
        return;
    paneFrames_.clear();
    emit changed();
}
