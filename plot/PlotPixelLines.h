#pragma once

#include <QColor>
#include <QRectF>
#include <QTransform>

#include <initializer_list>

class QPainter;

// Horizontal and vertical lines of the axes layer (grid, frame) filled as the pixel rows or
// columns they cover, each partly covered pixel with its share of the colour. That is what
// an antialiased stroke of the same width gives, at a fraction of the raster engine's cost
// for long lines. On other devices (PDF) and turned painters the lines are stroked as usual.
class PlotPixelLines {
public:
    explicit PlotPixelLines(QPainter& painter);

    void vertical(double x, double top, double bottom, double width, const QColor& color);
    void horizontal(double y, double left, double right, double width, const QColor& color);
    // The outline of a rectangle, each pixel covered once.
    void frame(const QRectF& rect, double width, const QColor& color);

private:
    // A box in device pixels filled with `color` at `opacity`, edge pixels by their share.
    void fillDeviceBox(double left, double top, double right, double bottom, const QColor& color,
                       double opacity);
    void fillDeviceBoxes(std::initializer_list<QRectF> boxes, const QColor& color, double opacity);
    void stroke(const QPointF& from, const QPointF& to, double width, const QColor& color);

    QPainter& painter_;
    bool onPixels_ = false;
    QTransform toDevice_;
    double deviceWidth_ = 0, deviceHeight_ = 0, ratio_ = 1;
};
