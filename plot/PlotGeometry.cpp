/*
 * Computes the plot's data rectangle inside a canvas: the right inset from the number of vertical
 * axes and the label width, the top from the inputs, and the bottom from whether x labels and the
 * recording-offset line show.
 */
#include "plot/PlotGeometry.h"

#include <cmath>

namespace {

double atLeast(double value, double floor) {
    return value >= floor ? value : floor;
}

double atMost(double value, double ceiling) {
    return value <= ceiling ? value : ceiling;
}

} // namespace

double rightPlotInset(const PlotCanvasInputs& inputs, QSizeF canvasSize) {
    // n is the number of axes that need room right of the plot; independent axes with their labels
    // need one per series: a reservation of 1 with 3 such series gives n = 3.
    int n = inputs.rightAxisReservationCount;
    if (inputs.showsIndependentAxisLabels &&
        inputs.verticalAxisMode == VerticalAxisMode::independent && inputs.series.size() >= 2 &&
        int(inputs.series.size()) > n)
        n = int(inputs.series.size());
    // For two or more axes the room is the smaller of max(0.28·width, 104) and max(82 + 36n, 104):
    // at width 1000 and n = 3 that is min(280, 190) = 190, and at width 500 it is min(140, 190) =
    // 140.
    const double inset =
        n <= 1 ? plotUsualRightInset
               : atMost(atLeast(plotExtraAxesRoom(canvasSize.width()), plotUsualRightInset),
                        atLeast(82.0 + 36.0 * n, plotUsualRightInset));
    // Wide labels take room from the plot, but never most of it.
    if (inputs.labelRightInset > inset)
        return atLeast(atMost(inputs.labelRightInset, plotMaxLabelRightInset(canvasSize.width())),
                       inset);
    return inset;
}

QRectF plotRectangle(const PlotCanvasInputs& inputs, QSizeF canvasSize) {
    const double right = rightPlotInset(inputs, canvasSize);
    const double top = inputs.topPlotInset >= 0 ? inputs.topPlotInset : 0; // NaN counts as 0
    double bottom = 0;
    if (inputs.showsXAxisLabels) {
        const bool offsetLine = inputs.mode == PlotMode::timeseries &&
                                inputs.recordingStartSeconds &&
                                std::isfinite(*inputs.recordingStartSeconds);
        // The extra 12 units hold the offset line; the test uses the same input conditions as
        // recordingOffsetText() but not its plan.
        bottom = offsetLine ? 62 : 50;
    }
    // Width and height never fall below 20, so a tiny canvas still gets a usable rectangle, even
    // one reaching past the canvas.
    const double width = atLeast(canvasSize.width() - 0.5 - right, 20);
    const double height = atLeast(canvasSize.height() - top - bottom, 20);
    return QRectF(0.5, top, width, height);
}
