#include "plot/PlotTraceRaster.h"

#include <QImage>

#include <algorithm>
#include <array>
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
        const double perUp = 1 / up;
        slope = -along * perUp;
        half = std::abs(reach * perUp);
    }
};

// ceil and floor for values well within int range, without a library call.
inline int ceilToInt(double v) {
    const int i = int(v);
    return i + (i < v);
}
inline int floorToInt(double v) {
    const int i = int(v);
    return i - (v < i);
}

} // namespace

// The coverage of the line being drawn, kept per thread between lines: for every pixel, how
// much of each of its four sample lines lies within the line, one byte each, packed in one
// word. Columns are stored one after the other, so the upright runs of a dense trace and the
// blending walk memory in order. Every word is zero outside a line; the rows each column
// touched bound what blending reads and clears.
struct PlotLineCoverage {
    static_assert(samples == 4, "four one-byte sample lines fill a word");
    std::vector<std::uint32_t> cells; // cells[x * height + row]
    std::vector<int> top, bottom;     // rows touched in each column; top > bottom: none
    int width = 0, height = 0;
    int left = 0, right = -1; // columns that may have been touched
    bool inUse = false;

    void begin(int w, int h) {
        Q_ASSERT(!inUse);
        inUse = true;
        width = std::max(w, 0);
        height = std::max(h, 0);
        const std::size_t size = std::size_t(width) * std::size_t(height);
        if (cells.size() < size)
            cells.resize(size, 0);
        if (top.size() < std::size_t(width)) {
            top.resize(std::size_t(width), INT_MAX);
            bottom.resize(std::size_t(width), -1);
        }
        left = width;
        right = -1;
    }

    std::uint32_t* column(int x) { return cells.data() + std::size_t(x) * std::size_t(height); }

    void touch(int x, int firstRow, int lastRow) {
        top[std::size_t(x)] = std::min(top[std::size_t(x)], firstRow);
        bottom[std::size_t(x)] = std::max(bottom[std::size_t(x)], lastRow);
    }

    // Hands each touched pixel's coverage (0 ... 255) to `blendPixel` and zeroes it.
    template <typename Blend> void drain(Blend&& blendPixel) {
        for (int x = left; x <= right; ++x) {
            std::uint32_t* words = column(x);
            for (int row = top[std::size_t(x)]; row <= bottom[std::size_t(x)]; ++row) {
                const std::uint32_t word = words[row];
                if (!word)
                    continue;
                const std::uint32_t pairs = (word & 0x00ff00ff) + ((word >> 8) & 0x00ff00ff);
                const std::uint32_t sum = (pairs & 0xffff) + (pairs >> 16);
                blendPixel(row, x, (sum + samples / 2) / samples);
                words[row] = 0;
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
    // The colour at every coverage, once per line rather than once per pixel.
    std::array<std::uint32_t, 256> tinted;
    for (std::uint32_t share = 0; share < 256; ++share)
        tinted[share] = byteMul(premultiplied, share);
    coverage_.drain([&](int row, int x, std::uint32_t share) {
        auto& pixel = reinterpret_cast<std::uint32_t*>(bits_ + row * bytesPerLine_)[x];
        if (share == 255 && opaque)
            pixel = premultiplied;
        else
            pixel = over(pixel, tinted[share]);
    });
}

namespace {

// The byte of sample line `sample` within a pixel's word, as it lies in memory.
inline std::uint8_t& sampleByte(std::uint32_t& word, int sample) {
    return reinterpret_cast<std::uint8_t*>(&word)[sample];
}

// Raises the coverage of sample lines `from` ... `to` of a pixel to at least `share`.
inline void raise(std::uint32_t& word, int from, int to, std::uint8_t share) {
    for (int s = from; s <= to; ++s) {
        std::uint8_t& cell = sampleByte(word, s);
        cell = std::max(cell, share);
    }
}

inline std::uint8_t shareOf(double inside) {
    return std::uint8_t(inside * 255.0 + 0.5);
}

// Where a stretch from `top` to `bottom` (top < bottom, within the image) lies in rows.
struct RowSpan {
    int firstRow, lastRow;
    std::uint8_t firstShare, lastShare; // coverage of the first and last row

    RowSpan(double top, double bottom) : firstRow(int(top)), lastRow(ceilToInt(bottom) - 1) {
        if (firstRow == lastRow) {
            firstShare = lastShare = shareOf(bottom - top);
        } else {
            firstShare = shareOf(firstRow + 1 - top);
            lastShare = shareOf(bottom - lastRow);
        }
    }
};

} // namespace

bool PlotTraceRaster::claimSampleLines(double left, double right, int& first, int& last) {
    // Sample line s lies at x = (s + 0.5) / samples.
    first = std::max(ceilToInt(left * samples - 0.5), 0);
    last = std::min(floorToInt(right * samples - 0.5), width_ * samples - 1);
    if (first > last)
        return false;
    coverage_.left = std::min(coverage_.left, first / samples);
    coverage_.right = std::max(coverage_.right, last / samples);
    return true;
}

void PlotTraceRaster::addRectangle(double left, double top, double right, double bottom) {
    top = std::max(top, 0.0);
    bottom = std::min(bottom, double(height_));
    int first = 0, last = 0;
    if (!(top < bottom) || !claimSampleLines(left, right, first, last))
        return;
    PlotLineCoverage& c = coverage_;
    const int firstX = first / samples, lastX = last / samples;
    const RowSpan rows(top, bottom);
    for (int x = firstX; x <= lastX; ++x) {
        const int from = x == firstX ? first % samples : 0;
        const int to = x == lastX ? last % samples : samples - 1;
        std::uint32_t* words = c.column(x);
        raise(words[rows.firstRow], from, to, rows.firstShare);
        if (rows.lastRow > rows.firstRow) {
            std::uint32_t full = 0;
            for (int s = from; s <= to; ++s)
                sampleByte(full, s) = 255;
            for (int row = rows.firstRow + 1; row < rows.lastRow; ++row)
                words[row] |= full;
            raise(words[rows.lastRow], from, to, rows.lastShare);
        }
        c.touch(x, rows.firstRow, rows.lastRow);
    }
}

void PlotTraceRaster::addSegment(QPointF from, QPointF to, double width) {
    // Callers clip to a band around the image; anything beyond it would overflow pixel indices.
    constexpr double far = 1e7;
    if (!(std::abs(from.x()) < far && std::abs(from.y()) < far && std::abs(to.x()) < far &&
          std::abs(to.y()) < far && width > 0 && width < far))
        return;
    const double halfWidth = width / 2;
    const double dx = to.x() - from.x(), dy = to.y() - from.y();
    // Level and upright segments (flat stretches, and the min/max spans of dense data) are
    // rectangles, square caps included; a point is a square.
    if (dx == 0 || dy == 0) {
        addRectangle(std::min(from.x(), to.x()) - halfWidth, std::min(from.y(), to.y()) - halfWidth,
                     std::max(from.x(), to.x()) + halfWidth,
                     std::max(from.y(), to.y()) + halfWidth);
        return;
    }
    const double length = std::sqrt(dx * dx + dy * dy);
    // Along (u) and across (n) the segment.
    const double perLength = 1 / length;
    const double ux = dx * perLength, uy = dy * perLength;
    const double nx = -uy, ny = ux;
    const double mx = (from.x() + to.x()) / 2, my = (from.y() + to.y()) / 2;
    const double halfLength = length / 2 + halfWidth; // square caps
    const double extentX = std::abs(ux) * halfLength + std::abs(nx) * halfWidth;
    const Band along(ux, uy, halfLength), across(nx, ny, halfWidth);
    // So nearly level or upright that the bands cannot tell: a rectangle too.
    if (along.slope == 0 && across.slope == 0) {
        const double halfHeight = std::min(along.half, across.half);
        addRectangle(mx - extentX, my - halfHeight, mx + extentX, my + halfHeight);
        return;
    }
    int first = 0, last = 0;
    if (!claimSampleLines(mx - extentX, mx + extentX, first, last))
        return;
    PlotLineCoverage& c = coverage_;
    const int firstX = first / samples, lastX = last / samples;

    // Along the sample lines, both bands move by a fixed step from one line to the next.
    const double firstOffset = (first + 0.5) / samples - mx;
    const double alongStep = along.slope / samples, acrossStep = across.slope / samples;
    double alongMiddle = my + firstOffset * along.slope;
    double acrossMiddle = my + firstOffset * across.slope;
    const double bottomLimit = double(height_);
    for (int x = firstX; x <= lastX; ++x) {
        const int from = x == firstX ? first % samples : 0;
        const int to = x == lastX ? last % samples : samples - 1;
        std::uint32_t* words = c.column(x);
        int columnTop = INT_MAX, columnBottom = -1;
        for (int s = from; s <= to; ++s, alongMiddle += alongStep, acrossMiddle += acrossStep) {
            const double top =
                std::max(std::max(alongMiddle - along.half, acrossMiddle - across.half), 0.0);
            const double bottom = std::min(
                std::min(alongMiddle + along.half, acrossMiddle + across.half), bottomLimit);
            if (!(top < bottom))
                continue;
            // The larger share, not a sum: segments of one line overlap at every joint.
            const RowSpan rows(top, bottom);
            raise(words[rows.firstRow], s, s, rows.firstShare);
            for (int row = rows.firstRow + 1; row < rows.lastRow; ++row)
                sampleByte(words[row], s) = 255;
            if (rows.lastRow > rows.firstRow)
                raise(words[rows.lastRow], s, s, rows.lastShare);
            columnTop = std::min(columnTop, rows.firstRow);
            columnBottom = std::max(columnBottom, rows.lastRow);
        }
        if (columnTop <= columnBottom)
            c.touch(x, columnTop, columnBottom);
    }
}
