#pragma once

#include "plot/PlotCanvasInputs.h"

#include <QRectF>
#include <QSizeF>

// Width kept free right of the plot rectangle for tick labels, the title and extra axes.
double rightPlotInset(const PlotCanvasInputs& inputs, QSizeF canvasSize);
// The data area inside a canvas of this size; the cursor uses the same rule as the drawing.
QRectF plotRectangle(const PlotCanvasInputs& inputs, QSizeF canvasSize);
