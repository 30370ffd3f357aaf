#pragma once

#include "plot/PlotCanvasInputs.h"
#include "plot/PlotCursor.h"

#include <QColor>
#include <QImage>
#include <QRectF>

#include <optional>
#include <vector>

class QObject;
class QPainter;
class QVariantAnimation;

// Dashed cursor line, per-trace guide lines and markers. Takes no mouse events.
void drawPlotCursorOverlay(QPainter& painter, const CursorSelection& selection, QRectF plotRect,
                           PlotColorScheme scheme);

// The legend's geometry: its frame, one rectangle per series row (hit areas for the row
// drag) and the cursor-time line while a cursor is placed, in canvas coordinates.
struct PlotLegendLayout {
    QRectF frame;
    std::vector<QRectF> rowRects;
    std::vector<double> labelWidths; // per row: its label's room (plotLegendRowNames cuts it)
    std::optional<QRectF> cursorTimeRect;
};

// The legend's translucent material: what lies under the legend, blurred, then white at the
// tint opacity, white at the overlay opacity, and a 1-unit inner border of white.
struct PlotLegendMaterial {
    double tintOpacity = 0;
    double overlayOpacity = 0;
    double borderOpacity = 0;
};
PlotLegendMaterial plotLegendMaterial(PlotColorScheme scheme);

// The legend's drop highlight (0 none ... 1 full), eased in and out over 0.16 s when a
// plot-column drag enters or leaves.
QVariantAnimation* makePlotDropHighlightAnimation(QObject* parent);
void setPlotDropHighlightTarget(QVariantAnimation& animation, bool targeted);
double plotDropHighlightLevel(const QVariantAnimation& animation);

// Whether the legend is shown at all: a cursor or showKey, and a series or a hovering drop.
bool plotLegendVisible(const PlotCanvasInputs& inputs, bool hasSelection, bool dropTargeted);

// Laid out for a canvas of this size: the rows stay over the plot rectangle and clear of the
// pane's controls while they show, each column reaching at most to the plot's middle, in as
// many columns as that needs, the legend at most about half the plot's width (wider only where
// its names would be cut shorter than what names a trace); labels are shortened only to share
// the width there is (and cut so that the rows still read apart, plotLegendRowNames). Where the
// controls leave no room for a row, the legend without a cursor gives way to them, while a
// cursor's read-out takes their place. A plot too small to hold even one row inside it gets an
// empty layout: no legend.
PlotLegendLayout plotLegendLayout(const PlotCanvasInputs& inputs,
                                  const std::optional<CursorSelection>& selection,
                                  QSizeF canvasSize);
// The names the layout's rows show, each cut to its room (plotLegendRowNames).
std::vector<QString> plotLegendShownNames(const PlotCanvasInputs& inputs,
                                          const PlotLegendLayout& layout);
// The height of a legend frame holding `rows` rows in one column, no cursor placed: what a pane
// keeps room for.
double plotLegendHeight(std::size_t rows);

struct PlotLegendBackdrop;
// The last frosted backdrop a plot made: while its frame and what lies below stay as they were
// (the plot repainted for what passes over it, such as the smoke), the blur is not made again.
class PlotFrostedBackdropCache {
    friend void drawPlotLegendBackdrop(QPainter&, const QRectF&, const PlotLegendBackdrop&);
    QRectF frame;
    double ratio = 0;
    QRgb canvas = 0;
    std::vector<qint64> layerKeys; // QImage::cacheKey(): a changed image has a new one
    QImage frosted;
};
// What the legend covers, for its material's blur: the canvas colour and the layer images
// (canvas-sized) drawn over it.
struct PlotLegendBackdrop {
    QColor canvasColor;
    std::vector<const QImage*> layers;
    PlotFrostedBackdropCache* cache = nullptr; // none: made anew each time
};

// The frosted part of the legend's material alone: the backdrop blurred inside the legend's
// rounded frame. drawPlotLegend draws the rest over it (tint, overlay, border, rows).
void drawPlotLegendBackdrop(QPainter& painter, const QRectF& frame,
                            const PlotLegendBackdrop& backdrop);

void drawPlotLegend(QPainter& painter, const PlotCanvasInputs& inputs,
                    const std::optional<CursorSelection>& selection, QSizeF canvasSize,
                    const std::vector<QColor>& colors, double dropHighlight, PlotColorScheme scheme,
                    const std::optional<PlotLegendBackdrop>& backdrop = std::nullopt);
