#include "plot/PlotTraceRaster.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Upright sample lines per pixel column. Along each line a stroke covers an interval, exact
// in y; the pixel's coverage is the mean over its lines.
constexpr int samples = 4;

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

// Where an upright line at x offset o from a segment's middle runs inside one of the
// segment's bands |o * along + t * up| <= reach: t from o * slope - half to o * slope + half
// (t: y offset from the middle). A band level with the rows leaves t free; the lines it
// excludes lie outside the segment's extent.
struct Band {
    double slope = 0, half = 1e9;

    Band(double along, double up, double reach) {
        if (std::abs(up) < 1e-12)
            return;
        slope = -along / up;
        half = std::abs(reach / up);
    }
};

// ceil for positive values well within int range, without a library call.
inline int ceilToInt(double v) {
    const int i = int(v);
    return i + (i < v);
}

} // namespace

// The coverage of the line being drawn, kept per thread between lines: for every pixel, how
// much of each of its sample lines lies within the line, one byte each. Every cell is zero
// outside a line; the rows each column touched bound what blending reads and clears.
struct PlotLineCoverage {
    std::vector<std::uint8_t> cells; // row-major, `width * samples` a row
    std::vector<int> top, bottom;    // rows touched in each column; top > bottom: none
    int width = 0, height = 0;
    int left = 0, right = -1; // columns touched
    bool inUse = false;

    void begin(int w, int h) {
        Q_ASSERT(!inUse);
        inUse = true;
        width = std::max(w, 0);
        height = std::max(h, 0);
        const std::size_t size = std::size_t(width) * std::size_t(height) * samples;
        if (cells.size() < size)
            cells.resize(size, 0);
        if (top.size() < std::size_t(width)) {
            top.resize(std::size_t(width), INT_MAX);
            bottom.resize(std::size_t(width), -1);
        }
        left = width;
        right = -1;
    }

    std::uint8_t* cell(int row, int x) {
        return cells.data() + (std::size_t(row) * std::size_t(width) + std::size_t(x)) * samples;
    }

    // Hands each touched pixel's coverage (0 ... 255) to `blendPixel` and zeroes it.
    template <typename Blend> void drain(Blend&& blendPixel) {
        for (int x = left; x <= right; ++x) {
            for (int row = top[std::size_t(x)]; row <= bottom[std::size_t(x)]; ++row) {
                std::uint8_t* lines = cell(row, x);
                int sum = 0;
                for (int s = 0; s < samples; ++s)
                    sum += lines[s];
                if (sum) {
                    blendPixel(row, x, std::uint32_t((sum + samples / 2) / samples));
                    std::fill_n(lines, samples, std::uint8_t(0));
                }
            }
            top[std::size_t(x)] = INT_MAX;
            bottom[std::size_t(x)] = -1;
        }
        left = width;
        right = -1;
    }
};

namespace {
thread_local PlotLineCoverage lineCoverage;
} // namespace

PlotTraceRaster::PlotTraceRaster(QImage& image)
    : bits_(image.bits()), bytesPerLine_(image.bytesPerLine()), width_(image.width()),
      height_(image.height()), coverage_(lineCoverage) {
    coverage_.begin(width_, height_);
}

PlotTraceRaster::~PlotTraceRaster() {
    coverage_.drain([](int, int, std::uint32_t) {});
    coverage_.inUse = false;
}

void PlotTraceRaster::blend(QRgb color) {
    const QRgb premultiplied = qPremultiply(color);
    const bool opaque = qAlpha(color) == 255;
    coverage_.drain([&](int row, int x, std::uint32_t share) {
        auto& pixel = reinterpret_cast<std::uint32_t*>(bits_ + row * bytesPerLine_)[x];
        if (share == 255)
            pixel = opaque ? premultiplied : over(pixel, premultiplied);
        else
            pixel = over(pixel, byteMul(premultiplied, share));
    });
}

void PlotTraceRaster::addSegment(QPointF from, QPointF to, double width) {
    // Callers clip to a band around the image; anything beyond it would overflow pixel indices.
    constexpr double far = 1e7;
    if (!(std::abs(from.x()) < far && std::abs(from.y()) < far && std::abs(to.x()) < far &&
          std::abs(to.y()) < far && width > 0 && width < far))
        return;
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Along (u) and across (n) the segment; a point has no direction and is drawn as a square.
    const double ux = length > 0 ? dx / length : 1.0, uy = length > 0 ? dy / length : 0.0;
    const double nx = -uy, ny = ux;
    const double mx = (from.x() + to.x()) / 2, my = (from.y() + to.y()) / 2;
    const double halfLength = length / 2 + width / 2; // square caps
    const double halfWidth = width / 2;
    const double extentX = std::abs(ux) * halfLength + std::abs(nx) * halfWidth;
    // Sample line s lies at x = (s + 0.5) / samples.
    const double firstLine = std::ceil((mx - extentX) * samples - 0.5);
    const double lastLine = std::floor((mx + extentX) * samples - 0.5);
    const int first = int(std::max(firstLine, 0.0));
    const int last = int(std::min(lastLine, double(width_) * samples - 1));
    const Band along(ux, uy, halfLength), across(nx, ny, halfWidth);
    PlotLineCoverage& c = coverage_;
    for (int line = first; line <= last; ++line) {
        const double offset = (line + 0.5) / samples - mx;
        // Where this sample line runs inside the stroke.
        const double alongMiddle = my + offset * along.slope;
        const double acrossMiddle = my + offset * across.slope;
        const double top = std::max({alongMiddle - along.half, acrossMiddle - across.half, 0.0});
        const double bottom =
            std::min({alongMiddle + along.half, acrossMiddle + across.half, double(height_)});
        if (!(top < bottom))
            continue;
        const int x = line / samples, sample = line % samples;
        const int firstRow = int(top), lastRow = ceilToInt(bottom) - 1;
        // The larger share, not a sum: segments of one line overlap at every joint.
        auto add = [&](int row, double inside) {
            const auto share = std::uint8_t(inside * 255.0 + 0.5);
            std::uint8_t& cell = c.cell(row, x)[sample];
            cell = std::max(cell, share);
        };
        if (firstRow == lastRow) {
            add(firstRow, bottom - top);
        } else {
            add(firstRow, firstRow + 1 - top);
            for (int row = firstRow + 1; row < lastRow; ++row)
                c.cell(row, x)[sample] = 255;
            add(lastRow, bottom - lastRow);
        }
        c.top[std::size_t(x)] = std::min(c.top[std::size_t(x)], firstRow);
        c.bottom[std::size_t(x)] = std::max(c.bottom[std::size_t(x)], lastRow);
        c.left = std::min(c.left, x);
        c.right = std::max(c.right, x);
    }
}
