#include "plot/PlotTraceRaster.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// x * a / 255 for each byte of a premultiplied pixel, rounded.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// Source over destination, both premultiplied.
inline std::uint32_t over(std::uint32_t dst, std::uint32_t src) {
    return src + byteMul(dst, 255 - qAlpha(src));
}

// How much of the unit interval centred on x lies inside [-half, half], at most `most`
// (2 * half when that is under a pixel, else 1).
inline float overlap(float x, float half, float most) {
    return std::clamp(half + 0.5f - std::abs(x), 0.0f, most);
}

// Where a row crosses a band |(x - mx) * slope + cy * weight| < reach (cy: the row centre's
// offset from my): from left + cy * step to right + cy * step. A band without a slope
// leaves x free; the rows it excludes lie outside the segment's extent or get no coverage.
struct Band {
    double left = -1e9, right = 1e9, step = 0;

    Band(double mx, double slope, double weight, double reach) {
        if (slope == 0)
            return;
        left = mx - reach / slope;
        right = mx + reach / slope;
        if (left > right)
            std::swap(left, right);
        step = -weight / slope;
    }
};

// ceil and floor for values well within int range, without a library call.
inline int ceilToInt(double v) {
    const int i = int(v);
    return i + (i < v);
}
inline int floorToInt(double v) {
    const int i = int(v);
    return i - (i > v);
}

} // namespace

PlotTraceRaster::PlotTraceRaster(QImage& image)
    : bits_(image.bits()), bytesPerLine_(image.bytesPerLine()), width_(image.width()),
      height_(image.height()) {}

void PlotTraceRaster::blendRow(int row, int left, int right, QRgb premultiplied) {
    auto* line = reinterpret_cast<std::uint32_t*>(bits_ + row * bytesPerLine_);
    if (qAlpha(premultiplied) == 255) {
        std::fill(line + left, line + right, premultiplied);
        return;
    }
    for (int x = left; x < right; ++x)
        line[x] = over(line[x], premultiplied);
}

void PlotTraceRaster::fillPixels(int left, int top, int right, int bottom, QRgb color) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    if (left >= right || qAlpha(color) == 0)
        return;
    const QRgb premultiplied = qPremultiply(color);
    for (int row = top; row < bottom; ++row)
        blendRow(row, left, right, premultiplied);
}

void PlotTraceRaster::strokeSegment(QPointF from, QPointF to, double width, QRgb color) {
    // Callers clip to a band around the image; anything beyond it would overflow pixel indices.
    constexpr double far = 1e7;
    if (!(std::abs(from.x()) < far && std::abs(from.y()) < far && std::abs(to.x()) < far &&
          std::abs(to.y()) < far && width > 0 && width < far) ||
        qAlpha(color) == 0)
        return;
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Along (u) and across (n) the segment; a point has no direction and is drawn as a square.
    const double ux = length > 0 ? dx / length : 1.0, uy = length > 0 ? dy / length : 0.0;
    const double nx = -uy, ny = ux;
    const double mx = (from.x() + to.x()) / 2, my = (from.y() + to.y()) / 2;
    const double halfLength = length / 2 + width / 2; // square caps
    const double halfWidth = width / 2;
    // Pixel centres farther than half a pixel outside the stroke get nothing.
    const double reachAlong = halfLength + 0.5, reachAcross = halfWidth + 0.5;
    const double extentY = std::abs(uy) * reachAlong + std::abs(ny) * reachAcross;
    const Band along(mx, ux, uy, reachAlong), across(mx, nx, ny, reachAcross);
    const int firstRow = std::max(0, int(std::floor(my - extentY - 0.5)));
    const int lastRow = std::min(height_ - 1, int(std::ceil(my + extentY - 0.5)));
    const QRgb premultiplied = qPremultiply(color);
    const bool opaque = qAlpha(color) == 255;
    const auto fHalfLength = float(halfLength), fHalfWidth = float(halfWidth);
    const float mostAlong = std::min(1.0f, 2 * fHalfLength);
    const float mostAcross = std::min(1.0f, 2 * fHalfWidth);
    const auto stepAlong = float(ux), stepAcross = float(nx);
    // Rows where every pixel lies within the stroke's length take their coverage from the
    // distance across alone.
    const double inner = halfLength - 0.5;
    for (int row = firstRow; row <= lastRow; ++row) {
        const double cy = row + 0.5 - my;
        const double xFrom = std::max(along.left + cy * along.step, across.left + cy * across.step);
        const double xTo = std::min(along.right + cy * along.step, across.right + cy * across.step);
        // Clamped before the conversion: a band nearly parallel to the rows reaches far out.
        const int first = ceilToInt(std::clamp(xFrom - 0.5, 0.0, double(width_)));
        const int last = floorToInt(std::clamp(xTo - 0.5, -1.0, double(width_ - 1)));
        if (first > last)
            continue;
        auto* line = reinterpret_cast<std::uint32_t*>(bits_ + row * bytesPerLine_);
        const double alongFirst = (first + 0.5 - mx) * ux + cy * uy;
        const double alongLast = alongFirst + (last - first) * ux;
        // Single precision from here: offsets of a few pixels, steps of under one.
        auto a = float(alongFirst);
        auto n = float((first + 0.5 - mx) * nx + cy * ny);
        const bool wholeLength = std::max(std::abs(alongFirst), std::abs(alongLast)) <= inner;
        for (int x = first; x <= last; ++x, a += stepAlong, n += stepAcross) {
            float coverage = overlap(n, fHalfWidth, mostAcross);
            if (!wholeLength)
                coverage *= overlap(a, fHalfLength, mostAlong);
            const auto share = std::uint32_t(coverage * 255.0f + 0.5f);
            if (share >= 255)
                line[x] = opaque ? premultiplied : over(line[x], premultiplied);
            else if (share > 0)
                line[x] = over(line[x], byteMul(premultiplied, share));
        }
    }
}
