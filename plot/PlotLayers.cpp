/*
 * Draws the plot's three layers into a QPainter, with the geometry they share. AxisMap turns axis
 * values into screen coordinates, linear or log10, for the grid, the traces and
 * plotAxisFraction(). appendTraceSegments() maps, filters, folds and clips one series into line
 * segments, which PlotTraceLayer::draw strokes either through drawTraceLines(), possibly straight
 * into an image's pixels, or as one path per series for vector output. The axes layer draws grid,
 * frame, labels and extra axes or the empty text; the offset layer draws the recording offset
 * under the plot's right edge and reports its bounds.
 */
#include "plot/PlotLayers.h"

#include "plot/NumericDisplayPolicy.h"
#include "plot/PlotAxisLabels.h"
#include "plot/PlotPixelLines.h"
#include "plot/PlotProfiler.h"
#include "plot/PlotStyle.h"
#include "plot/PlotTextWidths.h"
#include "plot/PlotTraceRaster.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The smallest positive double: it floors spans and log arguments so that neither division nor
// log10 meets zero or a negative.
constexpr double leastPositive = std::numeric_limits<double>::denorm_min();

enum class Anchor { leading, centre, trailing };

// Text whose vertical middle sits at y, anchored horizontally at x.
void drawAnchoredText(QPainter& p, const QString& text, double x, double y, Anchor anchor) {
    // A box far larger than any single line, so the alignment flags alone place the text against x
    // and y.
    constexpr double wide = 4000, tall = 200;
    QRectF box;
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    switch (anchor) {
    case Anchor::leading:
        box = QRectF(x, y - tall / 2, wide, tall);
        flags |= Qt::AlignLeft;
        break;
    case Anchor::trailing:
        box = QRectF(x - wide, y - tall / 2, wide, tall);
        flags |= Qt::AlignRight;
        break;
    case Anchor::centre:
        box = QRectF(x - wide / 2, y - tall / 2, wide, tall);
        flags |= Qt::AlignHCenter;
        break;
    }
    p.drawText(box, flags, text);
}

// Maps values of one axis interval into screen coordinates of the plot rectangle.
struct AxisMap {
    double origin = 0; // transformed lower bound
    double scale = 0;  // screen units per transformed unit
    double start = 0;  // screen coordinate of the lower bound
    bool logarithmic = false;

    // Upwards axes get a negative scale, so larger values move up from the screen start: range
    // 0..10, start 300, length 200 gives a scale of −20, and 5 maps to 300 − 100 = 200.
    AxisMap(PlotRange range, bool log, double screenStart, double screenLength, bool upwards)
        : logarithmic(log) {
        const double lo = transform(range.lower, log);
        const double hi = transform(range.upper, log);
        // An empty, reversed or NaN span becomes the smallest positive span; the huge scale that
        // results is absorbed by the callers' finiteness checks and clipping.
        const double span = hi - lo > leastPositive ? hi - lo : leastPositive;
        origin = lo;
        scale = (upwards ? -screenLength : screenLength) / span;
        start = screenStart;
    }
    static double transform(double v, bool log) {
        // Non-positive values map to log10 of the smallest double, about −323.3, instead of NaN or
        // −infinity.
        return log ? std::log10(v > leastPositive ? v : leastPositive) : v;
    }
    double operator()(double v) const {
        return start + (transform(v, logarithmic) - origin) * scale;
    }
};

// Liang-Barsky: clips the segment to the rectangle; false when nothing is left.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r) {
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1)
                return false;
            if (t > t0)
                t0 = t;
        } else {
            if (t < t0)
                return false;
            if (t < t1)
                t1 = t;
        }
    }
    // Both new ends are computed from the original start point.
    const QPointF start = a;
    if (t1 < 1)
        b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    if (t0 > 0)
        a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    return true;
}

const char* modeWord(PlotMode mode) {
    return mode == PlotMode::fft ? "fft" : "timeseries";
}

std::string sizeText(QSizeF size) {
    return std::to_string(long(size.width())) + "x" + std::to_string(long(size.height()));
}

} // namespace

namespace {

// The image a painter draws on when segments can be drawn into its pixels directly: a
// premultiplied image, scaled by the pixel scale only, nothing clipped.
QImage* traceRasterTarget(QPainter& painter, double pixelScale) {
    QPaintDevice* device = painter.device();
    // Any clip, any composition mode other than SourceOver, opacity below 1, another image format
    // or any other transform (a translation included) sends the drawing back through QPainter.
    if (!device || device->devType() != QInternal::Image || painter.hasClipping() ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1)
        return nullptr;
    // The cast is valid because devType() reported an image.
    auto* image = static_cast<QImage*>(device);
    const QTransform transform = painter.deviceTransform();
    if (image->format() != QImage::Format_ARGB32_Premultiplied ||
        transform != QTransform::fromScale(pixelScale, pixelScale))
        return nullptr;
    return image;
}

} // namespace

void drawTraceLines(QPainter& painter, const std::vector<QLineF>& segments, const QColor& color,
                    double pixelScale) {
    // A pixel scale of 0 (vector output, or the default) never tries the direct path. Ends and
    // width are scaled to device pixels, so 1.6 units at scale 2 become 3.2 pixels, and the whole
    // series is blended once in its colour.
    if (QImage* target = pixelScale > 0 ? traceRasterTarget(painter, pixelScale) : nullptr) {
        PlotTraceRaster raster(*target);
        for (const QLineF& line : segments)
            raster.addSegment(line.p1() * pixelScale, line.p2() * pixelScale,
                              traceLineWidth * pixelScale);
        raster.blend(color.rgba());
        return;
    }
    // Separate segments, not one polyline: the raster engine strokes a wide antialiased
    // polyline as one huge path, many times slower. Square caps overlap the short segments
    // of dense traces so their joints leave no gaps.
    QPen pen(color, traceLineWidth);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.drawLines(segments.data(), int(segments.size()));
}

double plotAxisFraction(double value, PlotRange range, bool logarithmic) {
    // Start 0 and length 1, not upwards: the lower bound maps to 0 and the upper to 1, and values
    // outside give fractions outside [0, 1]; on a log range 1..100, 10 maps to 0.5.
    const AxisMap map(range, logarithmic, 0, 1, false);
    return map(value);
}

void appendTraceSegments(const std::vector<PlotPoint>& points, PlotRange xRange, bool logX,
                         PlotRange yRange, bool logY, QRectF plotRect, QSizeF canvasSize,
                         double pixelScale, std::vector<QLineF>& out, PlotMode mode) {
    const AxisMap mapX(xRange, logX, plotRect.left(), plotRect.width(), false);
    const AxisMap mapY(yRange, logY, plotRect.bottom(), plotRect.height(), true);
    // Coordinates far outside the canvas draw nothing visible but slow the rasterizer down
    // or overflow it: segments are clipped to a generous band around the canvas.
    const double margin = std::max({canvasSize.width(), canvasSize.height(), 100.0});
    const QRectF guard(-margin, -margin, canvasSize.width() + 2 * margin,
                       canvasSize.height() + 2 * margin);
    const double guardLeft = guard.left(), guardRight = guard.right();
    const double guardTop = guard.top(), guardBottom = guard.bottom();
    // Folding needs device columns; with a pixel scale of 0 each point forms its own group and is
    // joined to the previous one by a plain segment.
    const bool fold = pixelScale > 0;

    auto addSegment = [&](QPointF a, QPointF b) {
        const auto within = [&](QPointF p) { // inline: this runs for every segment
            return p.x() >= guardLeft && p.x() <= guardRight && p.y() >= guardTop &&
                   p.y() <= guardBottom;
        };
        // Segments with both ends in the band skip clipping, which would return them unchanged.
        const bool inside = within(a) && within(b);
        if (inside || clipSegment(a, b, guard))
            out.emplace_back(a, b);
    };

    // A group is a run of consecutive kept points in one device column: its first and last point,
    // its y extremes and its count; previousLast joins each group to the one before.
    bool havePrevious = false;
    QPointF previousLast;
    bool haveGroup = false;
    double groupColumn = 0;
    QPointF first, last;
    double minY = 0, maxY = 0;
    int count = 0;
    // Emits the link from the previous group's last point to this group's first, then, for two or
    // more points with different y, a vertical line at the first point's x. Points in one column
    // at y 50, 20 and 40 give a line from 20 to 50, and the next group is joined from the point at
    // 40.
    auto flush = [&] {
        if (!haveGroup)
            return;
        if (havePrevious)
            addSegment(previousLast, first);
        if (count > 1 && minY < maxY)
            addSegment(QPointF(first.x(), minY), QPointF(first.x(), maxY));
        previousLast = last;
        havePrevious = true;
    };

    for (const PlotPoint& point : points) {
        const PlotPoint pt = plottedPoint(point, mode);
        if (!std::isfinite(pt.x) || !std::isfinite(pt.y))
            continue;
        // Points out of the x range or non-positive on a log axis are dropped without breaking the
        // line: the next kept point joins the last one kept. Points outside the y range are kept
        // and left to clipping.
        if ((logX && !(pt.x > 0)) || (logY && !(pt.y > 0)) || !xRange.contains(pt.x))
            continue;
        const double sx = mapX(pt.x), sy = mapY(pt.y);
        if (!std::isfinite(sx) || !std::isfinite(sy))
            continue;
        const QPointF screen(sx, sy);
        // At pixel scale 2, x = 10.3 falls in device column floor(20.6) = 20.
        const double column = fold ? std::floor(sx * pixelScale) : 0;
        // Only consecutive points merge; a point back in an earlier column starts a new group.
        if (fold && haveGroup && column == groupColumn) {
            last = screen;
            if (sy < minY)
                minY = sy;
            if (sy > maxY)
                maxY = sy;
            ++count;
            continue;
        }
        flush();
        haveGroup = true;
        groupColumn = column;
        first = last = screen;
        minY = maxY = sy;
        count = 1;
    }
    // The last group is emitted here; a series with one kept point yields no segment.
    flush();
}

void PlotAxesLayer::draw(QPainter& painter) const {
    const auto start = PlotProfiler::start();
    drawGrid(painter);
    if (descriptor.hasData) {
        // Placed once and shared, so the tick labels and the extra axes see the same label
        // rectangles.
        const PlotAxisPlacement placement = plotAxisPlacement(*this);
        drawAxisLabels(painter, placement);
        drawIndependentAxes(painter, placement);
    } else {
        drawEmpty(painter);
    }
    PlotProfiler::finish("plot.axes.draw", start, [&] {
        return std::string("mode=") + modeWord(descriptor.mode) +
               " hasData=" + (descriptor.hasData ? "true" : "false") +
               " size=" + sizeText(canvasSize);
    });
}

void PlotAxesLayer::drawGrid(QPainter& painter) const {
    const AxisMap mapX(descriptor.xRange, descriptor.useLogX, plotRect.left(), plotRect.width(),
                       false);
    const AxisMap mapY(descriptor.yRange, descriptor.useLogY, plotRect.bottom(), plotRect.height(),
                       true);
    PlotPixelLines lines(painter);
    // Positions that map to non-finite values are skipped, so undrawable ticks leave no line.
    auto grid = [&](const std::vector<double>& xs, const std::vector<double>& ys, double width,
                    const QColor& color) {
        for (const double t : xs)
            if (const double x = mapX(t); std::isfinite(x))
                lines.vertical(x, plotRect.top(), plotRect.bottom(), width, color);
        for (const double t : ys)
            if (const double y = mapY(t); std::isfinite(y))
                lines.horizontal(y, plotRect.left(), plotRect.right(), width, color);
    };
    // Back to front: faint subticks, then stronger ticks, then the frame over both.
    grid(descriptor.xSubticks, descriptor.ySubticks, 0.7, PlotStyle::secondary(scheme, 0.08));
    grid(descriptor.xTicks, descriptor.yTicks, 1.0, PlotStyle::secondary(scheme, 0.22));
    lines.frame(plotRect, 1.0, PlotStyle::secondary(scheme, 0.45));
}

void PlotAxesLayer::drawAxisLabels(QPainter& painter, const PlotAxisPlacement& placement) const {
    using Kind = PlotAxisLabel::Kind;
    drawPlotAxisLabels(painter, placement.labels,
                       {Kind::xTick, Kind::yTick, Kind::xTitle, Kind::verticalTitle});
}

void PlotAxesLayer::drawIndependentAxes(QPainter& painter,
                                        const PlotAxisPlacement& placement) const {
    const std::vector<double>& xs = placement.axisXs;
    if (xs.empty())
        return;
    const std::vector<PlotAxisLabel>& labels = placement.labels;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    const double top = plotRect.top(), bottom = plotRect.bottom(), mid = plotRect.center().y();
    // Each x position needs a matching entry in descriptor.independentAxes, taken by the same
    // index.
    for (std::size_t o = 0; o < xs.size(); ++o) {
        const PlotIndependentAxisDescriptor& d = descriptor.independentAxes[o];
        // The colour follows the series index of the axis, wrapping round the palette.
        const QColor c = traceColors[std::size_t(d.index) % traceColors.size()];
        const double x = xs[o];
        QPainterPath path;
        // The axis line with 8-unit caps at top and bottom; the middle tick follows.
        path.moveTo(x, top);
        path.lineTo(x, bottom);
        path.moveTo(x - 4, top);
        path.lineTo(x + 4, top);
        path.moveTo(x - 4, bottom);
        path.lineTo(x + 4, bottom);
        // A value written on the middle line begins just right of the axis, where the tick's
        // right half would read as its minus sign: there the tick keeps to the axis' left.
        const QRectF rightHalf(x, mid - 1.5, 8, 3);
        const bool valueBesideTick =
            std::any_of(labels.begin(), labels.end(), [&](const PlotAxisLabel& label) {
                return label.kind == PlotAxisLabel::Kind::independentAxis &&
                       label.rect.intersects(rightHalf);
            });
        path.moveTo(x - 3, mid);
        path.lineTo(valueBesideTick ? x : x + 3, mid);
        // Stroked 1.2 wide at 86% of the series colour's opacity.
        painter.setPen(QPen(PlotStyle::withOpacity(c, 0.86), 1.2));
        painter.drawPath(path);
    }
    painter.restore();
    // The labels come after restore(), so they are drawn over the axis lines.
    drawPlotAxisLabels(painter, labels, {PlotAxisLabel::Kind::independentAxis});
}

void PlotAxesLayer::drawEmpty(QPainter& painter) const {
    painter.save();
    painter.setPen(PlotStyle::secondary(scheme));
    painter.setFont(PlotStyle::title3Font());
    // Centred on one line where it fits the plot, else in lines inside it: never across the
    // plot's frame.
    const QRectF inside = plotRect.adjusted(6, 0, -6, 0);
    if (painter.fontMetrics().horizontalAdvance(descriptor.emptyText) <= inside.width())
        drawAnchoredText(painter, descriptor.emptyText, plotRect.center().x(),
                         plotRect.center().y(), Anchor::centre);
    else
        painter.drawText(inside, Qt::AlignCenter | Qt::TextWordWrap, descriptor.emptyText);
    painter.restore();
}

void PlotTraceLayer::draw(QPainter& painter, Output output, double pixelScale) const {
    const auto start = PlotProfiler::start();
    // Without a plan, data, colours or a drawable x range, nothing is drawn, but the draw is still
    // profiled.
    if (plan && plan->hasData && !traceColors.empty() &&
        isDrawablePlotRange(plan->xRange, plan->useLogX)) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
        // Cleared for each series but never shrunk, so its capacity is kept from one draw to the
        // next on this thread.
        thread_local std::vector<QLineF> segments; // reused for all series and draws
        for (std::size_t i = 0; i < series.size(); ++i) {
            const PlotSeries& s = series[i];
            PlotRange yRange = plan->sharedYRange;
            // A series' own y range applies only in independent mode and when the plan has one for
            // its key; otherwise the shared range.
            if (effectiveAxisMode == VerticalAxisMode::independent && !plan->seriesYRanges.empty())
                if (const auto found = plan->seriesYRanges.find(s.key);
                    found != plan->seriesYRanges.end())
                    yRange = found->second;
            if (!isDrawablePlotRange(yRange, plan->useLogY))
                continue; // the axes say why
            segments.clear();
            // Vector output passes a pixel scale of 0, so its segments are not folded into
            // columns.
            appendTraceSegments(s.pointList(), plan->xRange, plan->useLogX, yRange, plan->useLogY,
                                plotRect, canvasSize, output == Output::raster ? pixelScale : 0.0,
                                segments, mode);
            if (segments.empty())
                continue;
            const QColor color = traceColors[i % traceColors.size()];
            QPen pen(color, traceLineWidth);
            if (output == Output::raster) {
                drawTraceLines(painter, segments, color, pixelScale);
            } else {
                // Flat caps and miter joins, so the PDF path ends exactly at the data and corners
                // stay sharp.
                pen.setCapStyle(Qt::FlatCap);
                pen.setJoinStyle(Qt::MiterJoin);
                painter.setPen(pen);
                QPainterPath path;
                // Starts as NaN, which equals no point, so the first segment always opens with
                // moveTo. Segments whose ends meet continue one subpath: (a, b), (b, c) become
                // moveTo a, lineTo b, lineTo c, while a gap or a clipped end starts a new one.
                QPointF at(std::nan(""), std::nan(""));
                for (const QLineF& line : segments) {
                    if (!(line.p1() == at))
                        path.moveTo(line.p1());
                    path.lineTo(line.p2());
                    at = line.p2();
                }
                painter.drawPath(path);
            }
        }
        painter.restore();
    }
    PlotProfiler::finish("plot.trace.draw", start, [&] {
        return std::string("mode=") + modeWord(mode) + " axis=" +
               (effectiveAxisMode == VerticalAxisMode::shared ? "shared" : "independent") +
               " series=" + std::to_string(series.size()) + " size=" + sizeText(canvasSize);
    });
}

namespace {

// The offset text's line: trailing at the plot's right edge, its middle this far below it.
constexpr double offsetTextBelowPlot = 41;

} // namespace

void PlotRecordingOffsetLayer::draw(QPainter& painter) const {
    if (!offsetText)
        return;
    painter.save();
    painter.setPen(PlotStyle::secondary(scheme));
    painter.setFont(PlotStyle::bodyMonospacedDigitsFont());
    drawAnchoredText(painter, *offsetText, plotRect.right(),
                     plotRect.bottom() + offsetTextBelowPlot, Anchor::trailing);
    painter.restore();
}

// The text's width plus 4 units on every side, centred 41 below the plot: width 60, height 16,
// right edge 500 and bottom 300 give a box from (436, 329) sized 68×24.
QRectF PlotRecordingOffsetLayer::bounds() const {
    if (!offsetText)
        return {};
    const QFontMetricsF metrics(PlotStyle::bodyMonospacedDigitsFont());
    const double width = metrics.horizontalAdvance(*offsetText);
    const double height = metrics.height();
    constexpr double edge = 4;
    return QRectF(plotRect.right() - width - edge,
                  plotRect.bottom() + offsetTextBelowPlot - height / 2 - edge, width + 2 * edge,
                  height + 2 * edge);
}

double recordingOffsetWidth(const std::optional<QString>& offsetText) {
    if (!offsetText)
        return 0;
    // Digits become zeros so the width changes only with the count of digits; "+ 12.34 s" is
    // measured as "+ 00.00 s", rounded up to whole units.
    QString zeros = *offsetText;
    for (QChar& c : zeros)
        if (c.isDigit())
            c = u'0';
    return std::ceil(PlotTextWidths(PlotStyle::bodyMonospacedDigitsFont()).advance(zeros));
}

std::optional<QString> recordingOffsetText(const PlotCanvasInputs& inputs,
                                           const std::optional<PlotDataPlan>& plan) {
    // No text without x labels, in FFT mode, without a finite recording start, or without a plan
    // whose upper x bound is finite.
    if (!inputs.showsXAxisLabels || inputs.mode != PlotMode::timeseries ||
        !inputs.recordingStartSeconds || !std::isfinite(*inputs.recordingStartSeconds) || !plan ||
        !std::isfinite(plan->xRange.upper))
        return std::nullopt;
    // The time at the right edge since the recording started, negative values shown as 0: upper
    // bound 125.5 and start 100 give 25.5.
    const double offset = plan->xRange.upper - *inputs.recordingStartSeconds;
    return "+ " + NumericDisplayPolicy::fixed(offset > 0 ? offset : 0.0, 2) + " s";
}
