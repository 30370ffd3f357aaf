#include "plot/PlotOverlays.h"

#include "plot/PlotGeometry.h"
#include "plot/PlotLegendNames.h"
#include "plot/PlotStyle.h"
#include "plot/PlotTextWidths.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr double padding = 8;
constexpr double spacing = 6;
constexpr double swatchWidth = 18;
constexpr double valueRowWidth = 260;
constexpr double columnGap = 16;
// A label is never shortened below this, so that it still names its trace.
constexpr double minimumLabelWidth = 80;
// Beside a cursor's value a name is shown down to this (a few letters and the ellipsis).
constexpr double leastReadOutLabelWidth = 28;
// The share of the plot's width the legend takes at most, so that most of the data stays in
// view, unless its names would be cut below minimumLabelWidth there.
constexpr double widestLegendShare = 0.5;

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

double legendRowHeight() {
    return std::max(QFontMetricsF(PlotStyle::bodyFont()).height(), 4.0);
}

QPointF legendOrigin(const PlotCanvasInputs& inputs) {
    return {inputs.legendSafeAreaInsets.left() + 8, inputs.legendSafeAreaInsets.top() + 3};
}

// One box-filter pass along lines of n pixels, stride apart; edges repeat the end pixels.
void boxBlurLine(QRgb* data, int n, int stride, int radius, std::vector<QRgb>& line) {
    line.resize(std::size_t(n));
    for (int i = 0; i < n; ++i)
        line[std::size_t(i)] = data[i * stride];
    const auto at = [&](int i) { return line[std::size_t(std::clamp(i, 0, n - 1))]; };
    const int count = 2 * radius + 1;
    int sum[4] = {0, 0, 0, 0};
    for (int k = -radius; k <= radius; ++k) {
        const QRgb p = at(k);
        sum[0] += qAlpha(p), sum[1] += qRed(p), sum[2] += qGreen(p), sum[3] += qBlue(p);
    }
    for (int i = 0; i < n; ++i) {
        const int half = count / 2; // rounded, so repeated passes do not darken
        data[i * stride] = qRgba((sum[1] + half) / count, (sum[2] + half) / count,
                                 (sum[3] + half) / count, (sum[0] + half) / count);
        const QRgb out = at(i - radius), in = at(i + radius + 1);
        sum[0] += qAlpha(in) - qAlpha(out), sum[1] += qRed(in) - qRed(out);
        sum[2] += qGreen(in) - qGreen(out), sum[3] += qBlue(in) - qBlue(out);
    }
}

// Three box passes each way: close to a Gaussian blur. The image is premultiplied ARGB.
void blur(QImage& image, int radius) {
    if (radius < 1 || image.isNull())
        return;
    const int w = image.width(), h = image.height();
    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    const int stride = int(image.bytesPerLine() / 4);
    std::vector<QRgb> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            boxBlurLine(pixels + y * stride, w, 1, radius, line);
        for (int x = 0; x < w; ++x)
            boxBlurLine(pixels + x, h, stride, radius, line);
    }
}

// What the legend covers, blurred like frosted glass. The blur runs on a quarter-size copy
// (the legend repaints with every frame), drawn back smoothly enlarged.
QImage frostedBackdrop(const QRectF& frame, double ratio, const PlotLegendBackdrop& below) {
    const QSize pixels(int(std::ceil(frame.width() * ratio)),
                       int(std::ceil(frame.height() * ratio)));
    const QSize small((pixels.width() + 3) / 4, (pixels.height() + 3) / 4);
    if (pixels.isEmpty())
        return {};
    QImage under(pixels, QImage::Format_ARGB32_Premultiplied);
    under.setDevicePixelRatio(ratio);
    under.fill(below.canvasColor);
    {
        QPainter p(&under);
        p.translate(-frame.topLeft());
        for (const QImage* layer : below.layers)
            if (layer && !layer->isNull())
                p.drawImage(QPointF(0, 0), *layer);
    }
    // Averaging down keeps thin traces as faint colour instead of dropping them.
    QImage frosted = under.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    blur(frosted, 2); // about 8 units at full size
    return frosted;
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

namespace {

// One legend row's parts: the label's natural width and the value text's, if any.
struct LegendRowWidths {
    double label = 0;
    double value = 0; // 0: no value text
};

// Rows stacked top to bottom into as many columns as the height allows, each column as wide
// as its widest row; labels are shortened only as far as the width makes them.
struct LegendColumns {
    std::size_t rowsPerColumn = 1;
    std::size_t count = 1;
    double labelCap = 0;
    double rowFloor = 0; // the least width of a row (rows with values line up)
    bool fits = true;    // every label whole within the width
};

// The width of the rows in columns with labels cut to `cap`, gaps included.
double columnsWidth(const std::vector<LegendRowWidths>& rows, std::size_t rowsPerColumn, double cap,
                    double rowFloor) {
    double total = 0;
    for (std::size_t first = 0; first < rows.size(); first += rowsPerColumn) {
        double column = 0;
        for (std::size_t i = first; i < std::min(rows.size(), first + rowsPerColumn); ++i) {
            const LegendRowWidths& r = rows[i];
            double w = swatchWidth + spacing + std::min(r.label, cap);
            if (r.value > 0)
                w += 12 + r.value;
            column = std::max(column, std::max(w, rowFloor));
        }
        total += (first > 0 ? columnGap : 0) + column;
    }
    return total;
}

double longestLabel(const std::vector<LegendRowWidths>& rows) {
    double w = 0;
    for (const LegendRowWidths& r : rows)
        w = std::max(w, r.label);
    return w;
}

std::size_t rowsPerColumn(std::size_t rows, double rowHeight, double height) {
    return std::clamp<std::size_t>(
        std::size_t(std::max(0.0, std::floor((height + spacing) / (rowHeight + spacing)))), 1,
        std::max<std::size_t>(rows, 1));
}

LegendColumns fitColumns(const std::vector<LegendRowWidths>& rows, double rowHeight, double height,
                         double width, bool showsValues) {
    LegendColumns c;
    const std::size_t n = std::max<std::size_t>(rows.size(), 1);
    c.rowsPerColumn = rowsPerColumn(rows.size(), rowHeight, height);
    c.count = (n + c.rowsPerColumn - 1) / c.rowsPerColumn;
    // Rows with values line up at one width, narrowed where that many columns would not fit.
    if (showsValues)
        c.rowFloor = std::clamp((width - double(c.count - 1) * columnGap) / double(c.count), 0.0,
                                valueRowWidth);
    const double longest = longestLabel(rows);
    c.labelCap = longest;
    if (columnsWidth(rows, c.rowsPerColumn, longest, c.rowFloor) <= width)
        return c;
    // The widest cap that fits, found by halving; never below the least that names a trace.
    c.fits = false;
    double lo = minimumLabelWidth, hi = longest;
    for (int step = 0; step < 20 && hi - lo > 0.5; ++step) {
        const double mid = (lo + hi) / 2;
        (columnsWidth(rows, c.rowsPerColumn, mid, c.rowFloor) <= width ? lo : hi) = mid;
    }
    c.labelCap = lo;
    if (columnsWidth(rows, c.rowsPerColumn, lo, c.rowFloor) <= width)
        return c;
    // The legend stays inside its plot: the names are cut further, to their first and last
    // letters if need be.
    lo = 0, hi = minimumLabelWidth;
    for (int step = 0; step < 20 && hi - lo > 0.5; ++step) {
        const double mid = (lo + hi) / 2;
        (columnsWidth(rows, c.rowsPerColumn, mid, c.rowFloor) <= width ? lo : hi) = mid;
    }
    c.labelCap = lo;
    // A cursor's values matter more than the names: where the room left names too short to
    // read, the rows show swatch and value alone.
    if (showsValues && c.labelCap < leastReadOutLabelWidth)
        c.labelCap = 0;
    return c;
}

PlotLegendLayout layoutLegend(const PlotCanvasInputs& inputs,
                              const std::optional<CursorSelection>& selection, QSizeF canvasSize,
                              const std::optional<QRectF>& keepClear) {
    // Measured with every paint of every pane: the widths are kept, not shaped each time.
    const PlotTextWidths body(PlotStyle::bodyFont());
    const PlotTextWidths digits(PlotStyle::bodyMonospacedDigitsFont());
    const PlotTextWidths semibold(semiboldDigitsFont());
    const auto values = valuesByID(selection);
    const bool showsValues = selection.has_value();
    const double rowHeight = legendRowHeight();
    const double timeLineHeight =
        selection ? std::max(18.0, QFontMetricsF(semiboldDigitsFont()).height()) : 0.0;
    QPointF origin = legendOrigin(inputs);

    std::vector<LegendRowWidths> rows;
    for (const PlotSeries& s : inputs.series) {
        LegendRowWidths r{body.advance(s.label), 0};
        if (const auto found = values.find(s.key); found != values.end())
            r.value = digits.advance(found->second->yText);
        rows.push_back(r);
    }

    // The room: over the plot rectangle, left of the pane's controls. When the controls leave
    // too little beside them, the legend goes below them instead.
    const QRectF plot = plotRectangle(inputs, canvasSize);
    // A column reaches down at most to the plot's middle, so that most of the traces stay in
    // view; longer legends flow into further columns.
    const auto roomBelow = [&](double top, bool half = true) {
        return std::min(plot.bottom() - top, half ? plot.height() / 2 : plot.height()) -
               2 * padding - (selection ? spacing + timeLineHeight : 0);
    };
    // Across, the legend takes about half the plot's width at most, its longer names cut there
    // (their tooltips read them whole); wider only as far as its columns need to show each name
    // at least as long as what still names a trace.
    const double named = std::min(minimumLabelWidth, longestLabel(rows));
    const double needed =
        columnsWidth(rows, rowsPerColumn(rows.size(), rowHeight, roomBelow(origin.y())), named, 0);
    const double widest = std::max(widestLegendShare * plot.width(), needed + 2 * padding);
    double right = std::min(plot.right(), origin.x() + widest);
    if (const auto& clear = keepClear; clear && clear->isValid()) {
        const double beside = std::min(right, clear->left() - 6);
        const LegendColumns c = fitColumns(rows, rowHeight, roomBelow(origin.y()),
                                           beside - origin.x() - 2 * padding, showsValues);
        // Below the controls when the names are whole there and not beside them: the room
        // there is the plot's whole width. A row must fit there, or the legend would spill
        // over the tick labels and titles under the plot.
        const double belowTop = std::max(origin.y(), clear->bottom() + 3);
        const bool rowFitsBelow = roomBelow(belowTop) >= rowHeight;
        const bool wholeBelow = !c.fits && rowFitsBelow &&
                                fitColumns(rows, rowHeight, roomBelow(belowTop),
                                           right - origin.x() - 2 * padding, showsValues)
                                    .fits;
        if (c.fits || !rowFitsBelow || (c.labelCap >= 2 * minimumLabelWidth && !wholeBelow))
            right = beside;
        else
            origin.setY(belowTop);
        // Controls as wide as the plot, with no row's room under them: the legend gives way
        // while they show, rather than lie over them.
        if (right == beside && beside - origin.x() - 2 * padding < swatchWidth + spacing)
            return {};
    }
    const double width = right - origin.x() - 2 * padding;
    LegendColumns columns = fitColumns(rows, rowHeight, roomBelow(origin.y()), width, showsValues);
    // Where the columns of the upper half run past the plot's side, they reach further down.
    // So do a cursor's values with no room left for names beside them in the upper half: the
    // read-out shows only while the pointer rests on the plot, and rows without names cannot
    // be told apart.
    const bool runsPast =
        columnsWidth(rows, columns.rowsPerColumn, columns.labelCap, columns.rowFloor) > width;
    if (runsPast || (showsValues && !rows.empty() && columns.labelCap == 0)) {
        const LegendColumns deeper =
            fitColumns(rows, rowHeight, roomBelow(origin.y(), false), width, showsValues);
        if (runsPast || deeper.labelCap > 0)
            columns = deeper;
    }

    PlotLegendLayout layout;
    double contentWidth = 0, contentBottom = origin.y() + padding;
    if (inputs.series.empty()) {
        contentWidth = 18;
        contentBottom += 18;
    }
    double columnLeft = origin.x() + padding;
    for (std::size_t first = 0; first < rows.size(); first += columns.rowsPerColumn) {
        const std::size_t last = std::min(rows.size(), first + columns.rowsPerColumn);
        double columnWidth = 0;
        std::vector<double> widths;
        for (std::size_t i = first; i < last; ++i) {
            const LegendRowWidths& r = rows[i];
            double w = swatchWidth + spacing + std::min(r.label, columns.labelCap);
            if (r.value > 0)
                w += 12 + r.value;
            w = std::max(w, columns.rowFloor);
            widths.push_back(w);
            columnWidth = std::max(columnWidth, w);
        }
        double y = origin.y() + padding;
        for (std::size_t i = first; i < last; ++i) {
            if (i > first)
                y += spacing;
            // Rows of a placed cursor line up at one width; others keep their natural width.
            const double w = showsValues ? columnWidth : widths[i - first];
            layout.rowRects.emplace_back(columnLeft, y, w, rowHeight);
            layout.labelWidths.push_back(std::min(rows[i].label, columns.labelCap));
            y += rowHeight;
        }
        contentBottom = std::max(contentBottom, y);
        contentWidth = columnLeft + columnWidth - (origin.x() + padding);
        columnLeft += columnWidth + columnGap;
    }
    if (selection) {
        const double lineWidth = 18 + spacing + semibold.advance(selection->xText);
        contentWidth = std::max(contentWidth, lineWidth);
        layout.cursorTimeRect =
            QRectF(origin.x() + padding, contentBottom + spacing, lineWidth, timeLineHeight);
        contentBottom += spacing + timeLineHeight;
    }
    layout.frame = QRectF(origin.x(), origin.y(), contentWidth + 2 * padding,
                          contentBottom + padding - origin.y());
    // A plot too short for even one row inside it shows no legend, rather than one over the
    // tick labels and titles around it.
    for (const QRectF& row : layout.rowRects)
        if (row.bottom() > plot.bottom() + 0.5 || row.right() > plot.right() + 0.5)
            return {};
    return layout;
}

} // namespace

PlotLegendLayout plotLegendLayout(const PlotCanvasInputs& inputs,
                                  const std::optional<CursorSelection>& selection,
                                  QSizeF canvasSize) {
    PlotLegendLayout layout = layoutLegend(inputs, selection, canvasSize, inputs.legendKeepClear);
    // The pane draws a cursor: its values show, where the faded controls are if need be.
    if (selection && layout.rowRects.empty() && !inputs.series.empty() && inputs.legendKeepClear)
        layout = layoutLegend(inputs, selection, canvasSize, std::nullopt);
    return layout;
}

std::vector<QString> plotLegendShownNames(const PlotCanvasInputs& inputs,
                                          const PlotLegendLayout& layout) {
    std::vector<QString> labels;
    for (std::size_t i = 0; i < layout.rowRects.size(); ++i)
        labels.push_back(inputs.series[i].label);
    return plotLegendRowNames(labels, layout.labelWidths,
                              PlotTextWidths(PlotStyle::bodyFont()));
}

double plotLegendHeight(std::size_t rows) {
    const double n = double(std::max<std::size_t>(rows, 1));
    return 2 * padding + n * legendRowHeight() + (n - 1) * spacing;
}

void drawPlotLegendBackdrop(QPainter& painter, const QRectF& frame,
                            const PlotLegendBackdrop& backdrop) {
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    std::vector<qint64> layerKeys;
    for (const QImage* layer : backdrop.layers)
        layerKeys.push_back(layer ? layer->cacheKey() : 0);
    PlotFrostedBackdropCache* cache = backdrop.cache;
    QImage made;
    const QImage* frosted = &made;
    if (cache && cache->frame == frame && cache->ratio == ratio &&
        cache->canvas == backdrop.canvasColor.rgba() && cache->layerKeys == layerKeys) {
        frosted = &cache->frosted;
    } else {
        made = frostedBackdrop(frame, ratio, backdrop);
        if (cache) {
            *cache = PlotFrostedBackdropCache();
            cache->frame = frame;
            cache->ratio = ratio;
            cache->canvas = backdrop.canvasColor.rgba();
            cache->layerKeys = std::move(layerKeys);
            cache->frosted = made;
        }
    }
    if (frosted->isNull())
        return;
    QPainterPath shape;
    shape.addRoundedRect(frame, 6, 6);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.drawImage(QRectF(frame.topLeft(), QSizeF(frosted->size()) * 4 / ratio), *frosted);
    painter.restore();
}

PlotLegendMaterial plotLegendMaterial(PlotColorScheme scheme) {
    return scheme == PlotColorScheme::dark ? PlotLegendMaterial{0.12, 0.045, 0.22}
                                           : PlotLegendMaterial{0.24, 0.1, 0.34};
}

QVariantAnimation* makePlotDropHighlightAnimation(QObject* parent) {
    auto* animation = new QVariantAnimation(parent);
    animation->setObjectName(QStringLiteral("plotDropHighlight"));
    animation->setDuration(160);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(0.0);
    animation->setEndValue(0.0);
    return animation;
}

double plotDropHighlightLevel(const QVariantAnimation& animation) {
    const QVariant value = animation.currentValue();
    return value.isValid() ? value.toDouble() : 0.0;
}

void setPlotDropHighlightTarget(QVariantAnimation& animation, bool targeted) {
    const double target = targeted ? 1.0 : 0.0;
    if (animation.endValue().toDouble() == target)
        return;
    const double from = plotDropHighlightLevel(animation);
    animation.stop();
    animation.setStartValue(from);
    animation.setEndValue(target);
    animation.start();
}

void drawPlotLegend(QPainter& painter, const PlotCanvasInputs& inputs,
                    const std::optional<CursorSelection>& selection, QSizeF canvasSize,
                    const std::vector<QColor>& colors, double dropHighlight, PlotColorScheme scheme,
                    const std::optional<PlotLegendBackdrop>& backdrop) {
    const PlotLegendLayout layout = plotLegendLayout(inputs, selection, canvasSize);
    if (layout.frame.isEmpty())
        return;
    const PlotLegendMaterial material = plotLegendMaterial(scheme);
    const auto values = valuesByID(selection);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Frosted glass: the plot under the legend blurred, tinted and overlaid with white, with
    // a thin inner border.
    QPainterPath shape;
    shape.addRoundedRect(layout.frame, 6, 6);
    if (backdrop)
        drawPlotLegendBackdrop(painter, layout.frame, *backdrop);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, float(material.tintOpacity)));
    painter.drawPath(shape);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, float(material.overlayOpacity)));
    painter.drawPath(shape);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(material.borderOpacity)), 1.0));
    painter.drawRoundedRect(layout.frame.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    painter.setClipPath(shape);

    const QFont body = PlotStyle::bodyFont();
    const QFont digits = PlotStyle::bodyMonospacedDigitsFont();
    const std::vector<QString> names = plotLegendShownNames(inputs, layout);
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
        if (const double labelWidth = layout.labelWidths[i]; labelWidth > 0) {
            painter.drawText(
                QRectF(row.left() + swatchWidth + spacing, row.top(), labelWidth + 1, row.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, names[i]);
        }
        if (const auto found = values.find(s.key); found != values.end()) {
            painter.setFont(digits);
            painter.drawText(row, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                             found->second->yText);
        }
        bottom = row.bottom();
    }
    if (selection) {
        const QRectF icon(layout.frame.left() + padding, layout.cursorTimeRect->top(), 18, 18);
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
    if (dropHighlight > 0) {
        painter.setPen(QPen(PlotStyle::accent(scheme, 0.65 * std::min(dropHighlight, 1.0)), 1.0));
        painter.drawRoundedRect(layout.frame.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    }
    painter.restore();
}
