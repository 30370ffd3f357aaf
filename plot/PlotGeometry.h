#pragma once

#include "plot/PlotCanvasInputs.h"

#include <QRectF>
#include <QSizeF>

// The usual width right of the plot rectangle: y tick labels up to about nine characters
// wide and the vertical title beside them.
inline constexpr double plotUsualRightInset = 104;
// The share of the canvas right of the plot that extra axes are given, at the most.
inline double plotExtraAxesRoom(double canvasWidth) {
    return 0.28 * canvasWidth;
}
// The most room right of the plot that wide labels take: the plot keeps most of the canvas.
inline double plotMaxLabelRightInset(double canvasWidth) {
    return 0.4 * canvasWidth;
}
// Width kept free right of the plot rectangle for tick labels, the title and extra axes; wider
// for the inputs' labelRightInset, as far as the plot keeps most of the canvas.
double rightPlotInset(const PlotCanvasInputs& inputs, QSizeF canvasSize);
// The data area inside a canvas of this size; the cursor uses the same rule as the drawing.
QRectF plotRectangle(const PlotCanvasInputs& inputs, QSizeF canvasSize);
