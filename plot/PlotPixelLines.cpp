/*
 * Draws the axes layer's straight lines into an image as filled pixel boxes, not as antialiased
 * strokes. The constructor decides once, from the painter's device and transform, whether that is
 * possible. vertical, horizontal and frame each map their line into device pixels and widen it by
 * half its thickness on each side. The box is then split per axis into a partly covered first
 * pixel, a fully covered run and a partly covered last pixel, and each part is filled at the
 * colour's alpha scaled by its coverage. When the device is not an image, or the transform turns
 * or flips, they fall back to QPainter strokes.
 */
#include "plot/PlotPixelLines.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The pixel columns (or rows) a span [a, b) covers: a partly covered first and last one and
// the fully covered run between them.
struct Piece {
    int start, end;
    double coverage;
};

int pieces(double a, double b, Piece out[3]) {
    const double fa = std::floor(a), fb = std::floor(b);
    if (fa == fb) {
        out[0] = {int(fa), int(fa) + 1, b - a};
        return 1;
    }
    int n = 0;
    out[n++] = {int(fa), int(fa) + 1, fa + 1 - a};
    if (fb > fa + 1)
        out[n++] = {int(fa) + 1, int(fb), 1.0};
    if (b > fb)
        out[n++] = {int(fb), int(fb) + 1, b - fb};
    return n;
}

// Like the raster engine's thin lines: under a pixel wide, drawn a pixel wide and fainter.
struct Thickness {
    double across, opacity;
};
Thickness thickness(double devicePixels) {
    return devicePixels < 1 ? Thickness{1, devicePixels} : Thickness{devicePixels, 1};
}

} // namespace

PlotPixelLines::PlotPixelLines(QPainter& painter) : painter_(painter) {
    QPaintDevice* device = painter.device();
    toDevice_ = painter.deviceTransform();
    // Only an image with a pure positive scale (and translation) keeps lines on the pixel grid; a
    // rotation, shear or mirror falls back to strokes.
    onPixels_ = device && device->devType() == QInternal::Image &&
                toDevice_.type() <= QTransform::TxScale && toDevice_.m11() > 0 &&
                toDevice_.m22() > 0;
    if (onPixels_) {
        deviceWidth_ = device->width(); // an image's size is in pixels
        deviceHeight_ = device->height();
        ratio_ = device->devicePixelRatioF();
    }
}

void PlotPixelLines::fillDeviceBox(double left, double top, double right, double bottom,
                                   const QColor& color, double opacity) {
    // The box is clipped to the image first, so pieces() never produces pixels outside it.
    left = std::max(left, 0.0);
    top = std::max(top, 0.0);
    right = std::min(right, deviceWidth_);
    bottom = std::min(bottom, deviceHeight_);
    if (!(left < right && top < bottom))
        return;
    Piece columns[3], rows[3];
    const int columnCount = pieces(left, right, columns);
    const int rowCount = pieces(top, bottom, rows);
    const double alpha = color.alphaF() * opacity;
    for (int c = 0; c < columnCount; ++c)
        for (int r = 0; r < rowCount; ++r) {
            QColor share = color;
            // The opacity of a corner part is the product of both coverages; for example, 0.7 ×
            // 0.6 at full alpha gives 0.42.
            share.setAlphaF(
                float(std::clamp(alpha * columns[c].coverage * rows[r].coverage, 0.0, 1.0)));
            // A share that rounds to alpha 0 is skipped instead of drawn invisibly.
            if (share.alpha() == 0)
                continue;
            painter_.fillRect(QRect(columns[c].start, rows[r].start,
                                    columns[c].end - columns[c].start, rows[r].end - rows[r].start),
                              share);
        }
}

void PlotPixelLines::stroke(const QPointF& from, const QPointF& to, double width,
                            const QColor& color) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setPen(QPen(color, width));
    painter_.drawLine(from, to);
    painter_.restore();
}

void PlotPixelLines::fillDeviceBoxes(std::initializer_list<QRectF> boxes, const QColor& color,
                                     double opacity) {
    painter_.save();
    // The engine scales by the image's pixel ratio below the world transform: undone here,
    // so one unit is one pixel.
    painter_.setWorldTransform(QTransform::fromScale(1 / ratio_, 1 / ratio_));
    painter_.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF& box : boxes)
        fillDeviceBox(box.left(), box.top(), box.right(), box.bottom(), color, opacity);
    painter_.restore();
}

void PlotPixelLines::vertical(double x, double top, double bottom, double width,
                              const QColor& color) {
    if (!onPixels_) {
        stroke(QPointF(x, top), QPointF(x, bottom), width, color);
        return;
    }
    const QPointF a = toDevice_.map(QPointF(x, std::min(top, bottom)));
    const QPointF b = toDevice_.map(QPointF(x, std::max(top, bottom)));
    // The thickness of a vertical line runs across x, so it scales with the horizontal factor m11;
    // horizontal() uses m22 for the same reason.
    const Thickness t = thickness(width * toDevice_.m11());
    // Both ends are also extended by half the thickness, which matches what a square-capped stroke
    // covers.
    const double half = t.across / 2; // square caps
    fillDeviceBoxes(
        {QRectF(QPointF(a.x() - half, a.y() - half), QPointF(a.x() + half, b.y() + half))}, color,
        t.opacity);
}

void PlotPixelLines::horizontal(double y, double left, double right, double width,
                                const QColor& color) {
    if (!onPixels_) {
        stroke(QPointF(left, y), QPointF(right, y), width, color);
        return;
    }
    const QPointF a = toDevice_.map(QPointF(std::min(left, right), y));
    const QPointF b = toDevice_.map(QPointF(std::max(left, right), y));
    const Thickness t = thickness(width * toDevice_.m22());
    const double half = t.across / 2;
    fillDeviceBoxes(
        {QRectF(QPointF(a.x() - half, a.y() - half), QPointF(b.x() + half, a.y() + half))}, color,
        t.opacity);
}

void PlotPixelLines::frame(const QRectF& rect, double width, const QColor& color) {
    if (!onPixels_) {
        painter_.save();
        painter_.setRenderHint(QPainter::Antialiasing, true);
        painter_.setBrush(Qt::NoBrush);
        painter_.setPen(QPen(color, width));
        painter_.drawRect(rect);
        painter_.restore();
        return;
    }
    // The rectangle is normalized first, so a negative width or height still maps to a proper
    // device box.
    const QRectF r = toDevice_.mapRect(rect.normalized());
    const Thickness tx = thickness(width * toDevice_.m11());
    const Thickness ty = thickness(width * toDevice_.m22());
    const double hx = tx.across / 2, hy = ty.across / 2;
    // Top and bottom edges run the full width; the sides fill only what lies between them,
    // so the corners are not covered twice.
    fillDeviceBoxes(
        {QRectF(QPointF(r.left() - hx, r.top() - hy), QPointF(r.right() + hx, r.top() + hy)),
         QRectF(QPointF(r.left() - hx, r.bottom() - hy), QPointF(r.right() + hx, r.bottom() + hy)),
         QRectF(QPointF(r.left() - hx, r.top() + hy), QPointF(r.left() + hx, r.bottom() - hy)),
         QRectF(QPointF(r.right() - hx, r.top() + hy), QPointF(r.right() + hx, r.bottom() - hy))},
        color, std::min(tx.opacity, ty.opacity));
}
