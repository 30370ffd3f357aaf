#include "plot/PlotOverlays.h"

#include "plot/PlotStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <map>

namespace {

constexpr double padding = 8;
constexpr double spacing = 6;
constexpr double swatchWidth = 18;
constexpr double valueRowWidth = 260;
constexpr double maxLabelWidth = 220;

QFont semiboldDigitsFont() {
    QFont font = PlotStyle::bodyMonospacedDigitsFont();
    font.setWeight(QFont::DemiBold);
    return font;
}

std::map<ColumnKey, const CursorValue*>
valuesByID(const std::optional<CursorSelection>& selection) {
    std::map<ColumnKey, const CursorValue*> map;
    if (selection)
        for (const CursorValue& v : selection->values)
            map.emplace(v.id, &v);
    return map;
}

struct RowMetrics {
    double height = 0;
    double naturalWidth = 0;
};

QPointF legendOrigin(const PlotCanvasInputs& inputs) {
    return {inputs.legendSafeAreaInsets.left() + 8, inputs.legendSafeAreaInsets.top() + 3};
}

} // namespace

void drawPlotCursorOverlay(QPainter& painter, const CursorSelection& selection, QRectF plotRect,
                           PlotColorScheme scheme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen dashed(PlotStyle::secondary(scheme, 0.72), 1.0);
    dashed.setDashPattern({5, 5});
    dashed.setCapStyle(Qt::FlatCap);
    painter.setPen(dashed);
    painter.drawLine(QPointF(selection.screenX, plotRect.top()),
                     QPointF(selection.screenX, plotRect.bottom()));
    for (const CursorValue& v : selection.values) {
        const QPointF at = v.screenPoint;
        if (!std::isfinite(at.x()) || !std::isfinite(at.y()) || std::fabs(at.y()) > 1e6)
            continue;
        QPen guide(PlotStyle::withOpacity(v.color, 0.58), 1.0);
        guide.setDashPattern({5, 5});
        guide.setCapStyle(Qt::FlatCap);
        painter.setPen(guide);
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(QPointF(plotRect.left(), at.y()), QPointF(plotRect.right(), at.y()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(v.color);
        painter.drawEllipse(at, 4.5, 4.5);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.92f), 2.0));
        painter.drawEllipse(at, 4.5, 4.5);
    }
    painter.restore();
}

bool plotLegendVisible(const PlotCanvasInputs& inputs, bool hasSelection, bool dropTargeted) {
    return (hasSelection || inputs.showKey) && (!inputs.series.empty() || dropTargeted);
}

PlotLegendLayout plotLegendLayout(const PlotCanvasInputs& inputs,
                                  const std::optional<CursorSelection>& selection) {
    const QFontMetricsF body(PlotStyle::bodyFont());
    const QFontMetricsF digits(PlotStyle::bodyMonospacedDigitsFont());
    const QFontMetricsF semibold(semiboldDigitsFont());
    const auto values = valuesByID(selection);
    const bool showsValues = selection.has_value();
    const double rowHeight = std::max(body.height(), 4.0);
    const QPointF origin = legendOrigin(inputs);

    PlotLegendLayout layout;
    double y = origin.y() + padding;
    double contentWidth = 0;
    if (inputs.series.empty()) {
        contentWidth = 18;
        y += 18;
    } else {
        for (std::size_t i = 0; i < inputs.series.size(); ++i) {
            const PlotSeries& s = inputs.series[i];
            double width =
                swatchWidth + spacing + std::min(body.horizontalAdvance(s.label), maxLabelWidth);
            if (const auto found = values.find(s.key); found != values.end())
                width += 12 + digits.horizontalAdvance(found->second->yText);
            if (showsValues && width < valueRowWidth)
                width = valueRowWidth;
            if (i > 0)
                y += spacing;
            layout.rowRects.emplace_back(origin.x() + padding, y, width, rowHeight);
            y += rowHeight;
            contentWidth = std::max(contentWidth, width);
        }
    }
    if (selection) {
        y += spacing;
        const double lineWidth = 18 + spacing + semibold.horizontalAdvance(selection->xText);
        contentWidth = std::max(contentWidth, lineWidth);
        y += std::max(18.0, semibold.height());
    }
    y += padding;
    layout.frame = QRectF(origin.x(), origin.y(), contentWidth + 2 * padding, y - origin.y());
    return layout;
}

void drawPlotLegend(QPainter& painter, const PlotCanvasInputs& inputs,
                    const std::optional<CursorSelection>& selection,
                    const std::vector<QColor>& colors, bool dropTargeted, PlotColorScheme scheme) {
    const PlotLegendLayout layout = plotLegendLayout(inputs, selection);
    const bool dark = scheme == PlotColorScheme::dark;
    const auto values = valuesByID(selection);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    // A translucent material: a frosted base, a white tint and a thin inner border.
    QPainterPath shape;
    shape.addRoundedRect(layout.frame, 6, 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor(28, 30, 34, 228) : QColor(246, 246, 248, 235));
    painter.drawPath(shape);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, dark ? 0.12f * 0.5f : 0.24f * 0.5f));
    painter.drawPath(shape);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, dark ? 0.045f : 0.1f));
    painter.drawPath(shape);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, dark ? 0.22f : 0.34f), 1.0));
    painter.drawRoundedRect(layout.frame.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    painter.setClipPath(shape);

    const QFont body = PlotStyle::bodyFont();
    const QFont digits = PlotStyle::bodyMonospacedDigitsFont();
    const QFontMetricsF bodyMetrics(body);
    double bottom = layout.frame.top() + padding;
    if (inputs.series.empty()) {
        const QRectF box(layout.frame.left() + padding, bottom, 18, 18);
        painter.setPen(QPen(PlotStyle::secondary(scheme), 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = box.center();
        painter.drawLine(QPointF(c.x() - 6, c.y()), QPointF(c.x() + 6, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - 6), QPointF(c.x(), c.y() + 6));
        bottom = box.bottom();
    }
    for (std::size_t i = 0; i < layout.rowRects.size(); ++i) {
        const PlotSeries& s = inputs.series[i];
        const QRectF row = layout.rowRects[i];
        const QColor color = colors.empty() ? QColor(Qt::gray) : colors[i % colors.size()];
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(row.left(), row.center().y() - 2, swatchWidth, 4), 2, 2);
        painter.setBrush(Qt::NoBrush);
        painter.setFont(body);
        painter.setPen(PlotStyle::primary(scheme));
        const QString label = bodyMetrics.elidedText(s.label, Qt::ElideMiddle, maxLabelWidth);
        painter.drawText(
            QRectF(row.left() + swatchWidth + spacing, row.top(), maxLabelWidth, row.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
        if (const auto found = values.find(s.key); found != values.end()) {
            painter.setFont(digits);
            painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                             found->second->yText);
        }
        bottom = row.bottom();
    }
    if (selection) {
        const QRectF icon(layout.frame.left() + padding, bottom + spacing, 18, 18);
        const QColor secondary = PlotStyle::secondary(scheme);
        painter.setPen(QPen(secondary, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(icon.center().x(), icon.top() + 0.18 * icon.height()),
                         QPointF(icon.center().x(), icon.top() + 0.82 * icon.height()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(secondary);
        painter.drawEllipse(icon.center(), 3, 3);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(secondary);
        painter.setFont(semiboldDigitsFont());
        painter.drawText(QRectF(icon.right() + spacing, icon.top(), 1000, icon.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, selection->xText);
    }
    painter.setClipping(false);
    if (dropTargeted) {
        painter.setPen(QPen(PlotStyle::accent(scheme, 0.65), 1.0));
        painter.drawRoundedRect(layout.frame.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    }
    painter.restore();
}
