#pragma once

#include <QImage>
#include <QRect>

#include <vector>

class QPainter;

// Pictures of single smoke puffs, one per size, drawn once and then copied wherever a puff of
// that size is: filling an antialiased ellipse costs many times what copying its pixels does,
// and the raster engine hands large fills to a pool of threads besides. A puff is placed on
// the nearest whole device pixel with the nearest whole radius (in device pixels), half a
// pixel from where its ellipse lies at most.
class SmokeSprites {
public:
    // The grey of the platform's smoke, and the clear edge each picture keeps around its
    // ellipse for the antialiased rim.
    static QColor color();
    static constexpr int edge = 1;

    // Device pixels per point of the pictures made from now on; a change drops the old ones.
    void setDevicePixelRatio(double ratio);
    double devicePixelRatio() const { return ratio_; }

    // Where the picture of a puff goes: its device-pixel rectangle (in the device pixels of
    // the area drawn into).
    struct Placement {
        int radius = 0; // device pixels
        QRect pixels;
    };
    Placement place(const QRectF& ellipse) const;

    // Copies the puff's picture to its place at that opacity; the painter draws in device
    // pixels.
    void draw(QPainter& painter, const Placement& placement, double opacity);

    // Frees every picture.
    void clear();

private:
    const QImage& picture(int radius);

    double ratio_ = 1;
    std::vector<QImage> byRadius_;
};
