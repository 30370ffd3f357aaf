#pragma once

#include "core/PlotModel.h"

#include <cstdint>
#include <optional>
#include <vector>

// The arithmetic of the stacked plot panes: label bands, shared right-axis reservation,
// pane heights and rail insets. Pure functions over what one layout pass
// reads of the session and the window.
namespace PlotAreaLayout {

// What the layout needs to know of one visible pane.
struct PaneFacts {
    PlotMode displayedMode = PlotMode::timeseries; // newest frame's mode, else configured
    VerticalAxisMode verticalAxisMode = VerticalAxisMode::independent; // window's choice
    bool labelsOn = false; // the pane's entry in independentAxisLabelVisibility
    int seriesCount = 0;   // series of the newest frame, at most 5
    bool operator==(const PaneFacts&) const = default;
};

// The pane that carries the time axis' labels and title: the lowest time-series pane with
// traces, so that a time series above a spectrum or above panes still empty keeps its time
// axis; the lowest time-series pane where none has traces; the last where all show spectra.
std::optional<std::size_t> timeAxisPane(const std::vector<PaneFacts>& panes);
// Height of the x-axis label band under each pane (the canvas's bottom margin): spectra and
// the time-axis pane have one; a pane without traces has none.
std::vector<double> paneAxisInsets(const std::vector<PaneFacts>& panes,
                                   std::optional<double> plotTimeOriginSeconds);
// The right axis columns every pane reserves so the plots line up.
int sharedRightAxisReservationCount(const std::vector<PaneFacts>& panes);
// Equal share of the height after the label bands are taken out (at least 1).
double paneHeight(double totalHeight, const std::vector<double>& insets);
// The least height of a pane's plot, in whole pixels: room at its top for the legend's rows in
// one column, and under its control rail (ending railBottom below the plot's top; 0 without a
// rail) for a legend of one row, so that the legend neither spills over the tick labels and
// titles around the plot nor spreads across the data, and does not give way to the controls.
double minimumPlotHeight(const PaneFacts& pane, double railBottom);
// Whole-pixel heights of the panes (label bands included): the equal share, a pane's least
// height where the share is below it (the others share what is left). They add up to the
// height exactly while the least heights fit (remainder pixels go to the panes); otherwise
// every pane keeps its least height and the stack is taller than the height.
std::vector<int> paneHeights(int totalHeight, const std::vector<double>& insets,
                             const std::vector<double>& minimumPlotHeights);
// Distance of a pane's control rail from the trailing edge.
double plotControlTrailingInset(const PaneFacts& pane, double width, int rightAxisReservationCount);
// Extra space above the plot rectangle, and the rail's distance from the top.
double topPlotInset(PlotMode displayedMode, int index);
double railTopPadding(PlotMode displayedMode, int index);
// A pane at index in a list of count panes can move by offset.
bool canMove(std::optional<int> index, int offset, int count);

} // namespace PlotAreaLayout
