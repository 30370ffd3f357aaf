/*
 * Paints small line icons for graph controls with QPainter, each Kind stroked inside the given
 * rectangle inset by 2 px. colors() picks the pen pair first: when selected, the accent and a
 * fainter accent; otherwise the two foreground tones. paint() strokes the main shape in primary
 * and the supporting lines or curve in secondary. The Lorentzian and rising-log curves are sampled
 * into point lists and then joined into paths.
 */
#include "widgets/GraphControlIcon.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Joins the points in order with straight segments; an empty list gives an empty path.
QPainterPath pathThrough(const std::vector<QPointF>& points) {
    QPainterPath path;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            path.moveTo(points[i]);
        else
            path.lineTo(points[i]);
    }
    return path;
}

// Every pen has round caps; the miter limit of 10 only matters for thinPen, the one pen with miter
// joins.
QPen strokePen(const QColor& color, qreal width, Qt::PenJoinStyle join) {
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, join);
    pen.setMiterLimit(10);
    return pen;
}

QPen mainPen(const QColor& c) {
    return strokePen(c, 1.65, Qt::RoundJoin);
}
QPen thinPen(const QColor& c) {
    return strokePen(c, 1.2, Qt::MiterJoin);
}
QPen curvePen(const QColor& c) {
    return strokePen(c, 1.3, Qt::RoundJoin);
}

void strokePath(QPainter& p, const QPainterPath& path, const QPen& pen) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

} // namespace

GraphControlIcon::Colors GraphControlIcon::colors(bool isSelected, const QColor& accent,
                                                  const QColor& foreground,
                                                  const QColor& secondaryForeground) {
    if (isSelected) {
        QColor secondary = accent;
        // The secondary colour keeps the accent's hue at 68% of its opacity: an opaque accent
        // gives alpha 0.68.
        secondary.setAlphaF(accent.alphaF() * 0.68f);
        return {accent, secondary};
    }
    return {foreground, secondaryForeground};
}

// A Lorentzian peak, y = b - a/(1+u²) with u = (x-c)/g, sampled at 44 even steps across the width.
// The peak at the centre rises 0.86 of the height above b, which lies 1 px above the bottom. Width
// 20 gives g = 2.6, so the curve reaches half height 2.6 px either side of the centre; g never
// falls below 1, so a narrow rect still gives a finite, sharp peak.
std::vector<QPointF> GraphControlIcon::lorentzianPoints(const QRectF& r) {
    const double b = r.bottom() - 1;
    const double a = 0.86 * r.height();
    const double g = std::max(1.0, 0.13 * r.width());
    const double c = r.center().x();
    std::vector<QPointF> points;
    points.reserve(44);
    for (int i = 0; i < 44; ++i) {
        const double x = r.left() + r.width() * i / 43.0;
        const double u = (x - c) / g;
        points.emplace_back(x, b - a / (1 + u * u));
    }
    return points;
}

std::vector<QPointF> GraphControlIcon::risingLogPoints(const QRectF& q) {
    std::vector<QPointF> points;
    points.reserve(28);
    for (int i = 0; i < 28; ++i) {
        const double t = i / 27.0;
        points.emplace_back(q.left() + t * q.width(),
                            q.bottom() - q.height() * std::log(1 + 8 * t) / std::log(9.0));
    }
    return points;
}

QPainterPath GraphControlIcon::lorentzianPath(const QRectF& r) {
    return pathThrough(lorentzianPoints(r));
}

QPainterPath GraphControlIcon::risingLogPath(const QRectF& q) {
    return pathThrough(risingLogPoints(q));
}

void GraphControlIcon::paint(QPainter& p, const QRectF& rect, Kind kind, const Colors& colors) {
    // A rect 4 px or less across in either direction leaves nothing to draw.
    const QRectF r = rect.adjusted(2, 2, -2, -2);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const double minX = r.left(), minY = r.top(), maxX = r.right(), maxY = r.bottom();
    const double midX = r.center().x(), midY = r.center().y(), w = r.width(), h = r.height();
    // save/restore keep antialiasing and the pens set below from leaking into the caller's
    // painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (kind) {
    case Kind::fft:
        strokePath(p, lorentzianPath(r), mainPen(colors.primary));
        break;
    case Kind::offset: {
        // Two sine traces with bases at 36% and 66% of the height and an amplitude of 20%. Each
        // spans 2.35π, about 1.17 cycles, and the second is shifted by a quarter period.
        for (int trace = 0; trace < 2; ++trace) {
            const double base = minY + (trace == 0 ? 0.36 : 0.66) * h;
            const double amplitude = 0.2 * h;
            const double phase = trace == 0 ? 0 : std::numbers::pi / 2;
            std::vector<QPointF> points;
            for (int i = 0; i < 36; ++i) {
                const double t = i / 35.0;
                points.emplace_back(
                    minX + w * t, base - amplitude * std::sin(2.35 * std::numbers::pi * t + phase));
            }
            strokePath(p, pathThrough(points),
                       mainPen(trace == 0 ? colors.primary : colors.secondary));
        }
        break;
    }
    case Kind::labels: {
        QPainterPath axis;
        const double ax = midX - 0.14 * w;
        axis.moveTo(ax, minY);
        axis.lineTo(ax, maxY);
        for (double y : {minY, midY, maxY}) {
            axis.moveTo(midX - 0.26 * w, y);
            axis.lineTo(midX + 0.08 * w, y);
        }
        strokePath(p, axis, mainPen(colors.primary));
        QPainterPath lines;
        for (double y : {minY + 1.5, midY, maxY - 1.5}) {
            lines.moveTo(midX + 0.22 * w, y);
            lines.lineTo(maxX, y);
        }
        strokePath(p, lines, thinPen(colors.secondary));
        break;
    }
    case Kind::logX: {
        QPainterPath axis;
        axis.moveTo(minX, maxY);
        axis.lineTo(maxX, maxY);
        for (double x : {minX, minX + 0.48 * w, maxX}) {
            axis.moveTo(x, maxY);
            axis.lineTo(x, maxY - 0.28 * h);
        }
        strokePath(p, axis, mainPen(colors.primary));
        // The curve sits inside the axis box, inset by 8% of the width and 16% of the height on
        // each side.
        strokePath(p, risingLogPath(r.adjusted(0.08 * w, 0.16 * h, -0.08 * w, -0.16 * h)),
                   curvePen(colors.secondary));
        break;
    }
    case Kind::logY: {
        QPainterPath axis;
        axis.moveTo(minX, minY);
        axis.lineTo(minX, maxY);
        for (double y : {minY, minY + 0.48 * h, maxY}) {
            axis.moveTo(minX, y);
            axis.lineTo(minX + 0.28 * w, y);
        }
        strokePath(p, axis, mainPen(colors.primary));
        strokePath(p, risingLogPath(r.adjusted(0.18 * w, 0.08 * h, -0.18 * w, -0.08 * h)),
                   curvePen(colors.secondary));
        break;
    }
    case Kind::autoCapture: {
        // The dial's radius is 36% of the shorter side, and its centre lies 4% of the height below
        // the middle. Its two hands start at the centre.
        const double radius = 0.36 * std::min(w, h);
        const double cx = midX, cy = midY + 0.04 * h;
        QPainterPath watch;
        watch.addEllipse(QPointF(cx, cy), radius, radius);
        watch.moveTo(cx, cy);
        watch.lineTo(cx, cy - 0.62 * radius);
        watch.moveTo(cx, cy);
        watch.lineTo(cx + 0.52 * radius, cy + 0.16 * radius);
        strokePath(p, watch, mainPen(colors.primary));
        QPainterPath crown;
        crown.moveTo(midX - 0.16 * w, minY);
        crown.lineTo(midX + 0.16 * w, minY);
        strokePath(p, crown, thinPen(colors.secondary));
        break;
    }
    }
    p.restore();
}
