#pragma once

#include "plot/PlotCanvasInputs.h"

#include <cmath>
#include <vector>

inline PlotSeries makeSeries(int column, std::vector<PlotPoint> points,
                             QString label = QStringLiteral("S"), QString units = QString()) {
    return PlotSeries{ColumnKey{QStringLiteral("/"), 1, column}, std::move(label), std::move(units),
                      100, makePlotPoints(std::move(points))};
}

// A series whose y runs from lo to hi over x 0 ... 9.
inline PlotSeries rampSeries(int column, double lo, double hi) {
    std::vector<PlotPoint> points;
    for (int i = 0; i < 10; ++i)
        points.push_back({double(i), lo + (hi - lo) * i / 9});
    return makeSeries(column, std::move(points));
}

// 1,000 points 0 ... 999 at x = i * 0.01 with y = sin.
inline std::vector<PlotPoint> sortedPoints(std::size_t n, double dx = 0.01) {
    std::vector<PlotPoint> points;
    for (std::size_t i = 0; i < n; ++i)
        points.push_back({double(i) * dx, std::sin(double(i) * 0.1)});
    return points;
}
