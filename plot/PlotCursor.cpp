/*
 * Builds the cursor read-out for one plot pane from the inputs, widget size, mouse location and
 * the evaluated data plan. The mouse x is mapped to a data x across the plan's x range, linearly
 * or in log10. For each series, the point nearest that x is found within the window that
 * cursorSearchWindow narrows by binary search. It is then placed on screen and given a text from
 * formatCursorY, with formatCursorX for the shared x. Each call is timed and reported with how
 * many points were checked.
 */
#include "plot/PlotCursor.h"

#include "plot/NumericDisplayPolicy.h"
#include "plot/PlotAxisDescriptor.h"
#include "plot/PlotGeometry.h"
#include "plot/PlotProfiler.h"

#include <cmath>
#include <string>

namespace {

// Floor for log10 and for spans, so neither a zero, negative or NaN value nor equal bounds yields
// an infinite or NaN result.
constexpr double leastPositive = std::numeric_limits<double>::denorm_min();

double transformed(double v, bool log) {
    return log ? std::log10(v > leastPositive ? v : leastPositive) : v;
}

double spanOf(double a, double b) {
    const double d = b - a;
    return d > leastPositive ? d : leastPositive;
}

} // namespace

// Keeps only each value's id, screen point and y text, so the label and color of a selection play
// no part in its signature.
std::optional<CursorSelectionSignature>
cursorSelectionSignature(const std::optional<CursorSelection>& selection) {
    if (!selection)
        return std::nullopt;
    CursorSelectionSignature signature;
    signature.values.reserve(selection->values.size());
    for (const CursorValue& v : selection->values)
        signature.values.push_back({v.id, v.screenPoint, v.yText});
    return signature;
}

QString formatCursorY(double value, const QString& units) {
    QString text;
    const double a = std::fabs(value);
    // Example: 123456 and 0.00000123 take the exponent form, 0.0005 takes five decimals, and 42.5
    // takes six significant digits.
    if (value == 0 || std::isnan(value))
        text = NumericDisplayPolicy::significant(value, 6);
    else if (a >= 100000 || a < 0.00001)
        text = QString::fromStdString(NumericDisplayPolicy::cExponent(value, 4));
    else if (a < 0.001)
        text = NumericDisplayPolicy::fixed(value, 5);
    else
        text = NumericDisplayPolicy::significant(value, 6);
    if (!units.isEmpty())
        text += u' ' + units;
    return text;
}

QString formatCursorX(double value, PlotMode mode) {
    if (mode == PlotMode::fft)
        return plotFormatTick(value) + QStringLiteral(" Hz");
    return QString::fromStdString(NumericDisplayPolicy::cFixed(value, 3)) + QStringLiteral(" s");
}

std::size_t totalPointCount(const std::vector<PlotSeries>& series) {
    std::size_t total = 0;
    for (const PlotSeries& s : series)
        total += s.pointList().size();
    return total;
}

std::pair<std::size_t, std::size_t> cursorSearchWindow(const std::vector<PlotPoint>& points,
                                                       double cursorX) {
    const std::size_t n = points.size();
    // Fewer than 26 points, or a last x not at least the first (NaN included), scans the whole
    // series.
    if (n < 26 || !(points.back().x >= points.front().x))
        return {0, n};
    // First index whose x >= cursorX (NaN x compare false and move the search right).
    std::size_t lo = 0, hi = n;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (points[mid].x >= cursorX)
            hi = mid;
        else
            lo = mid + 1;
    }
    const std::size_t k = lo;
    // Twelve points before k and twelve from k on, end exclusive: n=100, k=50 gives [38, 63), and
    // k=5 gives [0, 18).
    return {k >= 12 ? k - 12 : 0, k + 13 < n ? k + 13 : n};
}

std::optional<CursorSelection> cursorSelection(const PlotCanvasInputs& inputs, QSizeF size,
                                               QPointF location,
                                               const std::optional<PlotDataPlan>& plan,
                                               const std::vector<QColor>& colors,
                                               std::size_t* visitedOut) {
    const auto start = PlotProfiler::start();
    std::size_t visited = 0;
    std::optional<CursorSelection> result;
    // The immediately called lambda lets each early return still reach the visited count and the
    // profiler report.
    [&] {
        const QRectF rect = plotRectangle(inputs, size);
        if (!rect.contains(location) || !plan || !plan->hasData)
            return;
        const bool logX = plan->useLogX, logY = plan->useLogY;
        const double lower = plan->xRange.lower, upper = plan->xRange.upper;
        // Width below 1 divides by 1 instead, and t is clamped to [0, 1]. Example: left 50, width
        // 200, mouse x 150 gives t=0.5. That is x 5 on a linear range 0..10, or 10^1 = 10 on a log
        // range 1..100.
        double t = (location.x() - rect.left()) / (rect.width() >= 1 ? rect.width() : 1.0);
        t = t >= 0 ? (t <= 1 ? t : 1) : 0;
        const double tl = transformed(lower, logX), tu = transformed(upper, logX);
        const double cursorValue =
            logX ? std::pow(10.0, tl + (tu - tl) * t) : lower + (upper - lower) * t;
        const double xTextValue =
            inputs.mode == PlotMode::timeseries ? cursorValue - upper : cursorValue;
        const double tCursor = transformed(cursorValue, logX);
        const double xSpan = spanOf(tl, tu);

        CursorSelection selection;
        for (std::size_t i = 0; i < inputs.series.size(); ++i) {
            const PlotSeries& s = inputs.series[i];
            // A spectrum holds amplitude densities: per root hertz of the column's units, as
            // the axis title says.
            const QString readoutUnits = inputs.mode == PlotMode::fft && !s.units.isEmpty()
                                             ? s.units + QStringLiteral("/sqrt(Hz)")
                                             : s.units;
            PlotRange yRange = plan->sharedYRange;
            // Independent axes use the series' own range when the plan has one for its key;
            // otherwise the shared range applies.
            if (inputs.verticalAxisMode == VerticalAxisMode::independent &&
                !plan->seriesYRanges.empty())
                if (const auto found = plan->seriesYRanges.find(s.key);
                    found != plan->seriesYRanges.end())
                    yRange = found->second;
            const auto& points = s.pointList();
            const auto [first, end] = cursorSearchWindow(points, cursorValue);
            // The nearest point where the plot places it; the read-out tells its own value
            // ("inf" for a spectrum's peak beyond the largest double, marked at the top).
            std::optional<PlotPoint> best;
            double value = 0;
            double bestDistance = 0;
            // Nearest by transformed x alone; with a strict comparison, a tie keeps the earlier
            // point.
            for (std::size_t k = first; k < end; ++k) {
                ++visited;
                const PlotPoint p = plottedPoint(points[k], inputs.mode);
                if (!std::isfinite(p.x) || !std::isfinite(p.y))
                    continue;
                if ((logX && p.x <= 0) || (logY && p.y <= 0) || p.x < lower || p.x > upper)
                    continue;
                const double distance = std::fabs(transformed(p.x, logX) - tCursor);
                if (!best || distance < bestDistance) {
                    best = p;
                    // The text uses the point's own y, while the marker uses the plotted point.
                    value = points[k].y;
                    bestDistance = distance;
                }
            }
            if (!best)
                continue;
            // Colors repeat by series index; an empty list gives a default QColor.
            const QColor color = colors.empty() ? QColor() : colors[i % colors.size()];
            const double fx = (transformed(best->x, logX) - tl) / xSpan;
            const double yl = transformed(yRange.lower, logY), yu = transformed(yRange.upper, logY);
            // A range that cannot be drawn places no marker; the read-out still gives the value.
            const double fy = isDrawablePlotRange(yRange, logY)
                                  ? (transformed(best->y, logY) - yl) / spanOf(yl, yu)
                                  : std::nan("");
            // An undrawable y range leaves fy NaN, so the screen y is NaN too.
            const QPointF screen(rect.left() + fx * rect.width(),
                                 rect.bottom() - fy * rect.height());
            selection.values.push_back(
                {s.key, s.label, color, screen, formatCursorY(value, readoutUnits)});
        }
        // No series had a point in range, so the result stays absent.
        if (selection.values.empty())
            return;
        selection.screenX = rect.left() + rect.width() * (tCursor - tl) / xSpan;
        selection.xText = formatCursorX(xTextValue, inputs.mode);
        result = std::move(selection);
    }();
    // The count is reported even when no selection was made.
    if (visitedOut)
        *visitedOut = visited;
    PlotProfiler::finish("plot.cursor", start, [&] {
        return std::string("mode=") + (inputs.mode == PlotMode::fft ? "fft" : "timeseries") +
               " series=" + std::to_string(inputs.series.size()) +
               " points=" + std::to_string(totalPointCount(inputs.series)) +
               " checked=" + std::to_string(visited);
    });
    return result;
}
