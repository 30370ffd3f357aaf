/*
 * Keeps two maps keyed by pane id, one for the vertical axis mode and one for the labels. Every
 * write, even one that stores the value already there, emits changed().
 */
#include "app/plotarea/PaneAxisChoices.h"

#include <utility>

VerticalAxisMode PaneAxisChoices::verticalAxisMode(std::int64_t paneId) const {
    auto it = verticalAxisModes_.find(paneId);
    return it == verticalAxisModes_.end() ? VerticalAxisMode::independent : it->second;
}

bool PaneAxisChoices::independentAxisLabels(std::int64_t paneId) const {
    auto it = independentAxisLabels_.find(paneId);
    // A lookup with find() adds no entry, so reading a pane leaves both maps as they were.
    return it != independentAxisLabels_.end() && it->second;
}

void PaneAxisChoices::setVerticalAxisMode(std::int64_t paneId, VerticalAxisMode mode) {
    verticalAxisModes_[paneId] = mode;
    emit changed();
}

void PaneAxisChoices::setIndependentAxisLabels(std::int64_t paneId, bool on) {
    independentAxisLabels_[paneId] = on;
    emit changed();
}

// Erasing an id that has no entry does nothing, yet changed() is still emitted.
void PaneAxisChoices::forget(std::int64_t paneId) {
    independentAxisLabels_.erase(paneId);
    verticalAxisModes_.erase(paneId);
    emit changed();
}

// The given maps replace the old ones whole, so a pane missing from them falls back to the
// defaults.
void PaneAxisChoices::replace(std::map<std::int64_t, VerticalAxisMode> modes,
                              std::map<std::int64_t, bool> labels) {
    verticalAxisModes_ = std::move(modes);
    independentAxisLabels_ = std::move(labels);
    emit changed();
}
