#pragma once

#include "core/PlotModel.h"

#include <QMarginsF>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <vector>

// Everything a pane's host hands to its PlotCanvas on each frame: the pane's newest series
// and the window's display choices. Plain values, so the plan, the axes and the cursor can
// be computed and tested without a widget.
struct PlotCanvasInputs {
    std::int64_t paneID = 0;
    std::vector<PlotSeries> series; // at most 5
    // The pane plots columns, whether or not their data are at hand: an empty plot then asks
    // for no streams.
    bool columnsChosen = false;
    PlotMode mode = PlotMode::timeseries;
    VerticalAxisMode verticalAxisMode = VerticalAxisMode::independent;
    bool showsIndependentAxisLabels = true;
    double windowSeconds = 10;
    std::optional<double> viewportEnd;
    std::uint64_t plotRevision = 0;
    std::optional<double> recordingStartSeconds;
    bool fftLogX = true;
    bool fftLogY = true;
    bool showKey = true;
    bool showsXAxisLabels = true;
    double topPlotInset = 0;
    int rightAxisReservationCount = 1;
    // The room right of the plot that y tick labels too wide for the usual room need, with a
    // line of the vertical title beside them (plotLabelRightInset); 0 for the usual room. The
    // panes of a stack share their widest, so that their plots keep one width.
    double labelRightInset = 0;
    // Only left (leading) and top are used: the legend keeps clear of them.
    QMarginsF legendSafeAreaInsets;
    // Where the pane's own controls show over the canvas (canvas coordinates), none while they
    // are faded out: the legend stays left of them, or below them when that leaves it too
    // little room.
    std::optional<QRectF> legendKeepClear;
};

enum class PlotColorScheme : std::uint8_t { light, dark };
