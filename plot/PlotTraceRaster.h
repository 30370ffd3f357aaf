#pragma once

#include <QPointF>
#include <QRgb>

class QImage;
struct PlotLineCoverage;

// Draws one trace line straight into a premultiplied ARGB32 image, in device pixels. A trace
// of a few thousand short segments costs the raster engine several hundred nanoseconds a
// segment in per-call set-up; here a segment costs about what its pixels cost.
//
// The segments of a line are gathered as coverage first and blended once, so the line comes
// out as one antialiased stroke: where its short segments overlap (every joint of a dense
// trace, and the min/max span of each pixel column with the segments into and out of it) they
// count once, not blended twice, which would bead the line and darken its edges. Each pixel
// column is sampled along four upright lines; the stretch of a line inside a segment's
// square-capped rectangle is exact, so level edges are antialiased exactly and upright ones
// (the sides of the spans) in quarters of a pixel.
//
// One line at a time per thread: the coverage buffer is kept per thread between lines.
class PlotTraceRaster {
public:
    // `image` must be Format_ARGB32_Premultiplied and stay alive while this draws.
    explicit PlotTraceRaster(QImage& image);
    ~PlotTraceRaster(); // drops coverage that was not blended
    PlotTraceRaster(const PlotTraceRaster&) = delete;
    PlotTraceRaster& operator=(const PlotTraceRaster&) = delete;

    // Adds a segment `width` pixels wide with square caps, like a QPen of that width.
    void addSegment(QPointF from, QPointF to, double width);
    // Blends the line gathered so far in `color` and starts a new one.
    void blend(QRgb color);

private:
    // Adds an axis-aligned rectangle, in pixels.
    void addRectangle(double left, double top, double right, double bottom);
    // The sample lines from x `left` to `right` within the image, their columns marked as
    // touched; false where there are none.
    bool claimSampleLines(double left, double right, int& first, int& last);

    unsigned char* bits_;
    qsizetype bytesPerLine_;
    int width_, height_;
    PlotLineCoverage& coverage_;
};
