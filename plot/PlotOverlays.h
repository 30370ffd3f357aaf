#pragma once

#include "plot/PlotCanvasInputs.h"
#include "plot/PlotCursor.h"

#include <QColor>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

// Dashed cursor line, per-trace guide lines and markers. Takes no mouse events.
void drawPlotCursorOverlay(QPainter& painter, const CursorSelection& selection, QRectF plotRect,
                           PlotColorScheme scheme);

// The legend's geometry: its frame and one rectangle per series row (hit areas for the
// row drag), in canvas coordinates.
struct PlotLegendLayout {
    QRectF frame;
    std::vector<QRectF> rowRects;
};

// Whether the legend is shown at all: a cursor or showKey, and a series or a hovering drop.
bool plotLegendVisible(const PlotCanvasInputs& inputs, bool hasSelection, bool dropTargeted);

PlotLegendLayout plotLegendLayout(const PlotCanvasInputs& inputs,
                                  const std::optional<CursorSelection>& selection);
void drawPlotLegend(QPainter& painter, const PlotCanvasInputs& inputs,
                    const std::optional<CursorSelection>& selection,
                    const std::vector<QColor>& colors, bool dropTargeted, PlotColorScheme scheme);
