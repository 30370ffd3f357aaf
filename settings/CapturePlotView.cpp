/*
 * A widget that paints a capture chart from CapturePlotData. setData stores data that differs and
 * asks for a repaint. Each paint picks the trace colour from the stored palette of the light or
 * dark appearance and passes it to the static draw. draw asks axes for the plot rectangle, ranges,
 * ticks and labels, then paints the grid, frame, trace, labels and titles. The widget also
 * repaints when either stored palette changes.
 */
#include "settings/CapturePlotView.h"

#include "core/UserDefaults.h"
#include "plot/PlotTracePalette.h"

#include "widgets/AccessibleStates.h"

#include <QPainter>
#include <QPainterPath>

namespace {

double xPosition(double value, CaptureChartGeometry::Range range, const QRectF& plot) {
    // fraction pins values outside the range to the plot's edges.
    return plot.left() + plot.width() * CaptureChartGeometry::fraction(value, range);
}
double yPosition(double value, CaptureChartGeometry::Range range, const QRectF& plot) {
    // Screen y grows downward, so the fraction is measured up from the bottom edge.
    return plot.bottom() - plot.height() * CaptureChartGeometry::fraction(value, range);
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

CapturePlotView::CapturePlotView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Only the two palette keys cause a repaint; every other default change is ignored.
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(PlotTracePalette::lightPaletteKey) ||
            key == QLatin1String(PlotTracePalette::darkPaletteKey))
            update();
    });
}

void CapturePlotView::setData(const CapturePlotData& data) {
    // Equal data skips both the accessible-name update and the repaint.
    if (data == data_)
        return;
    data_ = data;
    AccessibleStates::setName(this, data_.title);
    update();
}

bool CapturePlotView::isDarkAppearance() const {
    // A window colour with lightness below 128, on Qt's 0...255 scale, counts as dark.
    return palette().color(QPalette::Window).lightness() < 128;
}

QColor CapturePlotView::traceColor() const {
    const bool dark = isDarkAppearance();
    const QString key = QString::fromLatin1(dark ? PlotTracePalette::darkPaletteKey
                                                 : PlotTracePalette::lightPaletteKey);
    const QString raw =
        UserDefaults::shared().stringValue(key, dark ? PlotTracePalette::defaultDarkRawValue()
                                                     : PlotTracePalette::defaultLightRawValue());
    const auto colors =
        PlotTracePalette::colors(raw, dark ? PlotTracePalette::defaultDarkHexColors()
                                           : PlotTracePalette::defaultLightHexColors());
    // A palette that yields no colour falls back to blue.
    return colors.empty() ? QColor(Qt::blue) : colors.front();
}

void CapturePlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, size(), data_, traceColor(), palette().color(QPalette::WindowText), font());
}

std::optional<CapturePlotView::Axes> CapturePlotView::axes(const QSizeF& size,
                                                           const CapturePlotData& data) {
    using namespace CaptureChartGeometry;
    const auto plotRectangle = plotRect(size.width(), size.height());
    if (!plotRectangle || data.points.empty())
        return std::nullopt;
    std::vector<double> xs;
    std::vector<double> ys;
    xs.reserve(data.points.size());
    ys.reserve(data.points.size());
    for (const PlotPoint& point : data.points) {
        xs.push_back(point.x);
        ys.push_back(point.y);
    }
    Axes axes;
    axes.plot = *plotRectangle;
    // x gets 2% padding and y 8%, so the trace stays clear of the top and bottom of the frame.
    axes.x = paddedRange(xs, 0.02);
    axes.y = paddedRange(ys, 0.08);
    axes.xTicks = axisTicks(axes.x, tickTargetCount(axes.plot.width()));
    axes.yTicks = axisTicks(axes.y, tickTargetCount(axes.plot.height()));
    // Labels match the ticks index for index, and draw relies on this.
    axes.xLabels = tickLabels(axes.xTicks);
    axes.yLabels = tickLabels(axes.yTicks);
    return axes;
}

void CapturePlotView::draw(QPainter& painter, const QSizeF& size, const CapturePlotData& data,
                           const QColor& trace, const QColor& secondary, const QFont& font) {
    using namespace CaptureChartGeometry;
    const auto chartAxes = axes(size, data);
    if (!chartAxes)
        return;
    const QRectF plot = chartAxes->plot;
    const Range xRange = chartAxes->x;
    const Range yRange = chartAxes->y;
    const auto& xTicks = chartAxes->xTicks;
    const auto& yTicks = chartAxes->yTicks;

    // save and restore keep the antialiasing, pens, font, translation and rotation set here from
    // reaching the caller's later painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Every grid line goes into one path, so the grid is stroked in a single call.
    QPainterPath grid;
    for (double t : xTicks) {
        const double x = xPosition(t, xRange, plot);
        grid.moveTo(x, plot.top());
        grid.lineTo(x, plot.bottom());
    }
    for (double t : yTicks) {
        const double y = yPosition(t, yRange, plot);
        grid.moveTo(plot.left(), y);
        grid.lineTo(plot.right(), y);
    }
    painter.setPen(QPen(withAlpha(secondary, 0.18), 1));
    painter.drawPath(grid);
    painter.setPen(QPen(withAlpha(secondary, 0.38), 1));
    painter.drawRect(plot);

    // The trace: line segments (a wide antialiased path is slow on the raster engine).
    QPen tracePen(trace, 1.8, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    tracePen.setMiterLimit(10);
    painter.setPen(tracePen);
    // A single point draws no trace, since a segment needs two.
    if (data.points.size() > 1) {
        std::vector<QLineF> segments;
        segments.reserve(data.points.size() - 1);
        QPointF previous(xPosition(data.points[0].x, xRange, plot),
                         yPosition(data.points[0].y, yRange, plot));
        for (std::size_t i = 1; i < data.points.size(); ++i) {
            const QPointF next(xPosition(data.points[i].x, xRange, plot),
                               yPosition(data.points[i].y, yRange, plot));
            segments.emplace_back(previous, next);
            previous = next;
        }
        painter.drawLines(segments.data(), int(segments.size()));
    }

    QFont labelFont = font;
    painter.setFont(labelFont);
    painter.setPen(withAlpha(secondary, 0.75));
    const QFontMetricsF metrics(labelFont);
    for (std::size_t i = 0; i < xTicks.size(); ++i) {
        const double t = xTicks[i];
        const QString& text = chartAxes->xLabels[i];
        const double px = xPosition(t, xRange, plot);
        // A label is centred under its tick, but one within 3 of the left edge starts at the edge
        // and one within 3 of the right edge ends there, so edge labels stay under the frame.
        const double x = std::clamp(px, plot.left() + 3, plot.right() - 3);
        const double width = metrics.horizontalAdvance(text);
        double left = x - width / 2;
        if (px <= plot.left() + 3)
            left = x;
        else if (px >= plot.right() - 3)
            left = x - width;
        // The x labels are centred 14 below the bottom of the plot.
        painter.drawText(
            QRectF(left, plot.bottom() + 14 - metrics.height() / 2, width + 1, metrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    for (std::size_t i = 0; i < yTicks.size(); ++i) {
        const double t = yTicks[i];
        const QString& text = chartAxes->yLabels[i];
        const double y = yPosition(t, yRange, plot);
        // The y labels start 7 right of the plot and are centred on their tick.
        painter.drawText(QRectF(plot.right() + 7, y - metrics.height() / 2,
                                metrics.horizontalAdvance(text) + 1, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    const double xTitleWidth = metrics.horizontalAdvance(data.xTitle);
    // The x title is centred under the plot, its bottom 10 above the bottom of the canvas.
    painter.drawText(QRectF(plot.center().x() - xTitleWidth / 2,
                            size.height() - 10 - metrics.height(), xTitleWidth + 1,
                            metrics.height()),
                     Qt::AlignCenter, data.xTitle);
    // The y title's centre sits 68 right of the plot, but never nearer than 12 to the canvas's
    // right edge; rotated by 90 degrees, it reads top to bottom.
    painter.translate(std::min(size.width() - 12, plot.right() + 68), plot.center().y());
    painter.rotate(90);
    const double yTitleWidth = metrics.horizontalAdvance(data.yTitle);
    painter.drawText(
        QRectF(-yTitleWidth / 2, -metrics.height() / 2, yTitleWidth + 1, metrics.height()),
        Qt::AlignCenter, data.yTitle);
    painter.restore();
}
