#pragma once

#include "plot/PlotLayers.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <initializer_list>
#include <vector>

class QPainter;

// Where the axes layer puts its texts: tick labels, the two axis titles and the labels of
// the extra vertical axes. Each text sits where the axis rules put it; y tick labels stay at
// their ticks' heights. A text that would be cut at the canvas's edge or cover another one
// (ticks too dense for a short or narrow pane, stacked independent-axis labels) is left out,
// so every text drawn is whole and legible.
struct PlotAxisLabel {
    enum class Kind { xTick, yTick, xTitle, verticalTitle, independentAxis, undrawnTrace };
    Kind kind = Kind::yTick;
    QString text;
    // The text's box in canvas coordinates (turned a quarter for verticalTitle, which comes as
    // one label per line of the title).
    QRectF rect;
    QColor color;
    // A thin outline of this colour (the canvas's) around the glyphs: lines that cross the
    // text stay visible between the letters but keep clear of their strokes.
    QColor halo;
    // The pixel size of a title made smaller to fit its pane whole (0: the kind's own font).
    int pixelSize = 0;
    // The whole text where this one is cut with an ellipsis (empty: shown whole).
    QString wholeText{};
};

// The texts of a layer and the x positions of its extra vertical axes (whose texts cross no
// axis), placed together.
struct PlotAxisPlacement {
    std::vector<PlotAxisLabel> labels;
    std::vector<double> axisXs; // empty where fewer than two extra axes fit
};
PlotAxisPlacement plotAxisPlacement(const PlotAxesLayer& layer);
std::vector<PlotAxisLabel> plotAxisLabels(const PlotAxesLayer& layer);
std::vector<double> plotIndependentAxisXs(const PlotAxesLayer& layer);
// The room right of the plot (PlotCanvasInputs::labelRightInset) that these axes' texts need
// in a canvas of this size: the y tick labels, the vertical title whole beside them (in as many
// lines as its length needs) and the extra axes with their texts, in columns or close together,
// whichever the most room the plot gives holds (none where neither does), where the usual room
// is too narrow for them (values near 1e307 read "-1.2254e+307"; four axes of "-1,065 mdps");
// 0 where it holds them. Rounded up to steps of 8, so that texts a little wider or narrower
// keep the room as it is.
double plotLabelRightInset(const PlotAxisDescriptor& descriptor, QSizeF canvasSize);

// The notes that name the traces no axis can hold, one line each at the plot's bottom left,
// in the trace's colour; drawn over the traces.
std::vector<PlotAxisLabel> plotUndrawnTraceNotes(const PlotAxesLayer& layer);

// Draws the labels of the given kinds, each over its halo.
void drawPlotAxisLabels(QPainter& painter, const std::vector<PlotAxisLabel>& labels,
                        std::initializer_list<PlotAxisLabel::Kind> kinds);
