#pragma once

#include "core/ColumnKey.h"
#include "plot/PlotCanvasInputs.h"
#include "plot/PlotDataPlan.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

// One trace at the cursor: its nearest point and the value text.
struct CursorValue {
    ColumnKey id;
    QString label;
    QColor color;
    QPointF screenPoint;
    QString yText;
};

// The cursor read-out of one plot.
struct CursorSelection {
    double screenX = 0;
    QString xText;
    std::vector<CursorValue> values;
};

// What the host is told about: a new report happens only when this changes, so moving the
// mouse along the same points stays quiet. Points compare numerically (NaN equals nothing).
struct CursorValueSignature {
    ColumnKey id;
    QPointF screenPoint;
    QString yText;
    friend bool operator==(const CursorValueSignature& a, const CursorValueSignature& b) {
        return a.id == b.id && a.screenPoint.x() == b.screenPoint.x() &&
               a.screenPoint.y() == b.screenPoint.y() && a.yText == b.yText;
    }
};

struct CursorSelectionSignature {
    std::vector<CursorValueSignature> values;
    friend bool operator==(const CursorSelectionSignature&,
                           const CursorSelectionSignature&) = default;
};

std::optional<CursorSelectionSignature>
cursorSelectionSignature(const std::optional<CursorSelection>& selection);

QString formatCursorY(double value, const QString& units);
QString formatCursorX(double value, PlotMode mode);

std::size_t totalPointCount(const std::vector<PlotSeries>& series);

// The nearest point of every trace to the mouse location (view coordinates); absent outside
// the plot rectangle or without data. `visited` (optional) receives the points examined.
std::optional<CursorSelection> cursorSelection(const PlotCanvasInputs& inputs, QSizeF size,
                                               QPointF location,
                                               const std::optional<PlotDataPlan>& plan,
                                               const std::vector<QColor>& colors,
                                               std::size_t* visited = nullptr);

// The index range [first, end) of points examined for a cursor value: a window of at most
// 25 points around the bisection result for series of 26+ points with ascending ends,
// otherwise all points.
std::pair<std::size_t, std::size_t> cursorSearchWindow(const std::vector<PlotPoint>& points,
                                                       double cursorX);
