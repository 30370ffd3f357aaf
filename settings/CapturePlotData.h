#pragma once

#include "core/PlotModel.h"
#include "core/RpcModel.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// A capture setting's value read as chart data: the "points" pairs or the "text" table, titled
// from "metadata". Every point is finite and the list is never empty.
struct CapturePlotData {
    QString title;
    QString xTitle;
    QString yTitle;
    std::vector<PlotPoint> points;

    // No data for an absent value, a value that is not an object, or one without points.
    static std::optional<CapturePlotData> make(const std::optional<JSONValue>& value,
                                               const QString& fallbackTitle);
    static std::vector<PlotPoint> pointsFrom(const JSONValue::Object& members);
    static std::vector<PlotPoint> textTablePoints(const QString& text);
    static QString axisTitle(const QString& name, const QString& units);

    friend bool operator==(const CapturePlotData&, const CapturePlotData&) = default;
};

// The capture chart's layout and scale rules, separate from painting.
namespace CaptureChartGeometry {

struct Range {
    double lower = 0;
    double upper = 1;
    friend bool operator==(const Range&, const Range&) = default;
};

Range paddedRange(const std::vector<double>& values, double fraction);
// Round ticks across the range, at most 12; values that should be 0 are written as 0.
std::vector<double> majorTicks(Range range, int targetCount);
// The ticks an axis shows: the major ticks that lie within the range; when fewer than two do,
// the target count is raised until two do, so an axis always carries a readable scale.
std::vector<double> axisTicks(Range range, int targetCount);
// The digits of "%.3g" below 10, else of "%.4g", with the locale's decimal mark; for
// |v| < 0.001 (v != 0) or >= 10000 the exponent form that every number display shares;
// extraDigits more significant digits.
QString tickLabel(double value, int extraDigits = 0);
// The labels of one axis' ticks (ascending): tickLabel of each, with as many more digits as the
// step needs for neighbours to read apart.
std::vector<QString> tickLabels(const std::vector<double>& ticks);
// The plot rectangle of a canvas, none when either side is 120 points or less.
std::optional<QRectF> plotRect(double width, double height);
// The tick target count for a plot side: side / 95, truncated, limited to 2...6.
int tickTargetCount(double side);
// Fraction of a value within a range (0.5 for a range without a finite positive span).
double fraction(double value, Range range);

} // namespace CaptureChartGeometry
