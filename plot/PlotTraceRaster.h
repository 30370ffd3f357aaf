#pragma once

#include <QPointF>
#include <QRgb>

class QImage;

// Draws trace lines straight into a premultiplied ARGB32 image, in device pixels. A trace of
// a few thousand short segments costs the raster engine several hundred nanoseconds a
// segment in per-call set-up; here a segment costs about what its pixels cost. Coverage is
// the overlap of each pixel with the stroke's square-capped rectangle, taken along and across
// the segment: exact for horizontal and vertical lines, within a few percent otherwise.
class PlotTraceRaster {
public:
    // `image` must be Format_ARGB32_Premultiplied and stay alive while this draws.
    explicit PlotTraceRaster(QImage& image);

    // A segment `width` pixels wide with square caps, like a QPen of that width.
    void strokeSegment(QPointF from, QPointF to, double width, QRgb color);
    // Whole pixels from column `left` to `right` (exclusive) and row `top` to `bottom`.
    void fillPixels(int left, int top, int right, int bottom, QRgb color);

private:
    void blendRow(int row, int left, int right, QRgb premultiplied);

    unsigned char* bits_;
    qsizetype bytesPerLine_;
    int width_, height_;
};
