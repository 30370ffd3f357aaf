/*
 * Keeps one antialiased grey ellipse picture per radius in device pixels, indexed by that radius
 * and drawn the first time it is needed. place turns a puff's ellipse into a radius and a
 * device-pixel rectangle, and draw copies the matching picture there. A change of device pixel
 * ratio drops every picture, since their sizes no longer match.
 */
#include "app/plotarea/SmokeSprites.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

QColor SmokeSprites::color() {
    return QColor(142, 142, 147);
}

void SmokeSprites::setDevicePixelRatio(double ratio) {
    if (ratio == ratio_)
        return;
    ratio_ = ratio;
    clear();
}

SmokeSprites::Placement SmokeSprites::place(const QRectF& ellipse) const {
    // A puff's ellipse is 2.2 radii wide and 1.25 high; its picture is placed by its centre.
    const double radius = ellipse.width() / 2.2 * ratio_;
    const int r = std::max(1, int(std::lround(radius)));
    const QPointF centre = ellipse.center() * ratio_;
    const QSize size(int(std::ceil(2.2 * r)) + 2 * edge, int(std::ceil(1.25 * r)) + 2 * edge);
    const QPointF pictureCentre(edge + 1.1 * r, edge + 0.625 * r);
    const QPointF topLeft = centre - pictureCentre;
    return {r, QRect(QPoint(int(std::lround(topLeft.x())), int(std::lround(topLeft.y()))), size)};
}

void SmokeSprites::draw(QPainter& painter, const Placement& placement, double opacity) {
    painter.setOpacity(opacity);
    painter.drawImage(placement.pixels.topLeft(), picture(placement.radius));
}

void SmokeSprites::clear() {
    // shrink_to_fit gives back the vector's room as well as the images.
    byRadius_.clear();
    byRadius_.shrink_to_fit();
}

const QImage& SmokeSprites::picture(int radius) {
    // The vector grows to reach the radius; a null image means that size has not been drawn yet.
    if (std::size_t(radius) >= byRadius_.size())
        byRadius_.resize(std::size_t(radius) + 1);
    QImage& image = byRadius_[std::size_t(radius)];
    if (image.isNull()) {
        image =
            QImage(int(std::ceil(2.2 * radius)) + 2 * edge,
                   int(std::ceil(1.25 * radius)) + 2 * edge, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color());
        painter.drawEllipse(QRectF(edge, edge, 2.2 * radius, 1.25 * radius));
    }
    return image;
}
