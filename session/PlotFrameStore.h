#pragma once

#include "core/PlotModel.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class BridgeClient;

// The newest plot frame of each pane, kept for the plot views. Only the session writes it;
// the plot hosts alone observe it, so a frame redraws plots and nothing else. changed() is
// emitted after every modification; a plot redraws its traces when its pane's revision moves.
class PlotFrameStore final : public QObject {
    Q_OBJECT
public:
    struct FrameState {
        std::vector<PlotSeries> series; // points are shared, never copied
        PlotMode mode = PlotMode::timeseries;
        std::optional<double> viewportEnd;
        std::uint64_t revision = 0;
    };

    explicit PlotFrameStore(QObject* parent = nullptr);

    // Frames by pane id; ids that name no pane may be present too.
    const std::map<std::int64_t, FrameState>& paneFrames() const { return paneFrames_; }
    const FrameState* frame(std::int64_t paneId) const;
    // Viewport end of the frame applied last (or the playback position).
    std::optional<double> latestViewportEnd() const { return latestViewportEnd_; }

    // The first maxCount series of the pane's newest frame; empty without a frame.
    std::vector<PlotSeries> series(const PlotPaneSelection& pane, std::size_t maxCount) const;
    std::vector<PlotSeries> series(std::int64_t paneId, std::size_t maxCount) const;
    // The pane frame's viewport end, else latestViewportEnd.
    std::optional<double> viewportEnd(const PlotPaneSelection& pane) const;
    std::optional<double> viewportEnd(std::int64_t paneId) const;
    // The frame's revision, 0 without a frame.
    std::uint64_t revision(std::int64_t paneId) const;

signals:
    void changed();

private:
    friend class BridgeClient;
    void setFrame(std::int64_t paneId, FrameState state, std::optional<double> latestEnd);
    void setLatestViewportEnd(std::optional<double> end);
    bool removeFrame(std::int64_t paneId);
    void clearFrames();

    std::map<std::int64_t, FrameState> paneFrames_;
    std::optional<double> latestViewportEnd_;
};
