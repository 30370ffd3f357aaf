// The plot's own pixel drawing (trace segments, grid lines) against what QPainter draws for
// the same strokes, and its staying inside the image whatever the coordinates.
#include "plot/PlotLayers.h"
#include "plot/PlotPixelLines.h"
#include "plot/PlotTextWidths.h"
#include "plot/PlotTraceRaster.h"
#include "plot/PlotTraceRenderer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr QRgb ink = 0xff3b8f6d;

QImage blankImage(QSize size = QSize(64, 48)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// How far two drawings of the same strokes are apart, in alpha: the largest difference at
// one pixel, and the total ink (the alpha sum) of each.
struct InkComparison {
    int largestPixelDifference = 0;
    double inkA = 0, inkB = 0;
};

InkComparison compareInk(const QImage& a, const QImage& b) {
    InkComparison out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int alphaA = qAlpha(a.pixel(x, y)), alphaB = qAlpha(b.pixel(x, y));
            out.largestPixelDifference =
                std::max(out.largestPixelDifference, std::abs(alphaA - alphaB));
            out.inkA += alphaA / 255.0;
            out.inkB += alphaB / 255.0;
        }
    return out;
}

QImage qtStroke(QSize size, QPointF from, QPointF to, double width) {
    QImage image = blankImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen{QColor::fromRgba(ink), width};
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.drawLine(from, to);
    return image;
}

} // namespace

TEST(PlotTraceRaster, StrokesLikeTheRasterEngine) {
    struct Case {
        QPointF from, to;
        double width;
    };
    const Case cases[] = {
        {{10, 20}, {50, 20}, 1.6},        // horizontal
        {{20.3, 5.2}, {20.3, 40.7}, 1.6}, // vertical, off the pixel grid
        {{8, 40}, {40, 8}, 1.6},          // 45 degrees
        {{5.5, 10.25}, {55.1, 30.6}, 1.6},
        {{30, 3}, {31, 44}, 1.6},          // steep, one column over: a dense trace
        {{12, 12}, {13, 13.5}, 1.6},       // shorter than its width
        {{7.5, 30}, {60, 36}, 3.2},        // the same at a pixel ratio of 2
        {{25.7, 25.2}, {25.7, 25.2}, 1.6}, // a point: a square
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x() << "," << c.from.y() << " to " << c.to.x()
                                        << "," << c.to.y() << " width " << c.width);
        QImage ours = blankImage();
        PlotTraceRaster raster(ours);
        raster.addSegment(c.from, c.to, c.width);
        raster.blend(ink);
        const InkComparison result = compareInk(ours, qtStroke(ours.size(), c.from, c.to, c.width));
        EXPECT_GT(result.inkB, 0.0);
        EXPECT_NEAR(result.inkA, result.inkB, 0.06 * result.inkB + 0.3);
        // Edges may differ by a fraction of a pixel's coverage; a stroke moved or widened by
        // half a pixel differs by half the colour or more.
        EXPECT_LE(result.largestPixelDifference, 80);
    }
}

TEST(PlotTraceRaster, FullyCoveredPixelsTakeTheColourAndEdgesBlend) {
    QImage image = blankImage();
    image.fill(QColor(Qt::white));
    PlotTraceRaster raster(image);
    raster.addSegment({10, 20.5}, {50, 20.5}, 1.6);
    raster.blend(ink);
    EXPECT_EQ(image.pixel(30, 20), ink);
    // 0.3 of the rows above and below is covered: a blend of the colour over white.
    const QColor edge = QColor::fromRgb(image.pixel(30, 19));
    EXPECT_NEAR(edge.redF(), 0.3 * QColor::fromRgba(ink).redF() + 0.7, 0.02);
    EXPECT_EQ(image.pixel(30, 17), qRgb(255, 255, 255));
}

// Pixels are written through raw row pointers: the image lies in a larger buffer whose
// margins must come through every stroke untouched.
TEST(PlotTraceRaster, NeverWritesOutsideTheImage) {
    constexpr int width = 40, height = 30, margin = 8;
    constexpr int stride = width + 2 * margin;
    constexpr quint32 guard = 0x5a5a5a5a;
    std::vector<quint32> buffer(std::size_t(stride) * (height + 2 * margin), guard);
    QImage image(reinterpret_cast<uchar*>(buffer.data() + margin * stride + margin), width, height,
                 stride * 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        QPointF from, to;
    };
    const Case cases[] = {
        {{-30, 10}, {80, 12}},          // across and beyond both sides
        {{-1000, 15}, {3000, 15.0001}}, // nearly level, far out on both sides
        {{5, 15}, {30, 15 + 1e-9}},     // so nearly level that its rows reach out of int range
        {{20, -500}, {20.0001, 900}},   // nearly upright, far above and below
        {{12, 3}, {12 + 1e-9, 25}},
        {{100, 5}, {120, 6}},     // wholly right of the image
        {{-50, -50}, {-20, -10}}, // wholly above left
        {{10, 40}, {60, 200}},    // below
        {{-5, 0.5}, {3, 0.5}},    // the first pixel
        {{39.9, 29.9}, {45, 35}}, // the last pixel's corner
        {{-2e6, 10}, {2e6, 11}},  // far, yet within what callers may pass
        {{1e9, 5}, {-1e9, 6}},    // beyond it: skipped
        {{nan, 5}, {10, 6}},
        {{inf, 5}, {10, 6}},
    };
    PlotTraceRaster raster(image);
    for (const Case& c : cases)
        raster.addSegment(c.from, c.to, 3.2);
    raster.blend(ink);
    for (int y = 0; y < height + 2 * margin; ++y)
        for (int x = 0; x < stride; ++x) {
            const bool inside =
                y >= margin && y < margin + height && x >= margin && x < margin + width;
            if (!inside) {
                ASSERT_EQ(buffer[std::size_t(y) * stride + x], guard) << x << "," << y;
            }
        }
    EXPECT_EQ(image.pixel(0, 0), ink);
    EXPECT_EQ(image.pixel(width - 1, height - 1), ink);
}

namespace {

// A plot of one trace over x 0 ... 10 and y -1 ... 1.
PlotTraceLayer singleTraceLayer(std::vector<PlotPoint> points) {
    PlotTraceLayer layer;
    layer.revision = 1;
    layer.canvasSize = QSizeF(150, 60);
    layer.plotRect = QRectF(10.5, 8, 120, 44);
    layer.traceColors = {QColor::fromRgba(ink)};
    layer.plan = PlotDataPlan{{0, 10}, {-1, 1}, {}, false, false, true, {}};
    layer.series = {PlotSeries{ColumnKey{QStringLiteral("/"), 1, 0},
                               QStringLiteral("S"),
                               {},
                               100,
                               makePlotPoints(std::move(points))}};
    layer.mode = PlotMode::timeseries;
    layer.effectiveAxisMode = VerticalAxisMode::shared;
    return layer;
}

// QPainter's antialiased drawing of the layer's folded points as one line 1.6 wide. The
// segments' square-capped strokes are merged into one outline first: stroked as separate
// subpaths, QPainter adds up the coverage where they overlap, which at every joint of dense
// data would make the line heavier than it is.
QImage antialiasedLine(const PlotTraceLayer& layer, double ratio) {
    std::vector<QLineF> segments;
    appendTraceSegments(layer.series[0].pointList(), layer.plan->xRange, false,
                        layer.plan->sharedYRange, false, layer.plotRect, layer.canvasSize, ratio,
                        segments);
    QPainterPath path;
    for (const QLineF& line : segments) {
        path.moveTo(line.p1());
        path.lineTo(line.p2());
    }
    QPainterPathStroker stroker;
    stroker.setWidth(traceLineWidth);
    stroker.setCapStyle(Qt::SquareCap);
    QImage image((layer.canvasSize * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(stroker.createStroke(path).simplified(), QColor::fromRgba(ink));
    return image;
}

// The sum of alpha differences, as a share of the reference's ink.
double inkDifference(const QImage& ours, const QImage& reference) {
    double difference = 0, total = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const int a = qAlpha(ours.pixel(x, y)), b = qAlpha(reference.pixel(x, y));
            difference += std::abs(a - b);
            total += b;
        }
    return difference / total;
}

// Deterministic noise in [-1, 1].
double noise(int i) {
    const double v = std::sin(i * 12.9898) * 43758.5453;
    return 2 * (v - std::floor(v)) - 1;
}

} // namespace

// Dense data folds into one min/max span per pixel column. The spans are part of the line:
// antialiased at their ends and sides like the rest of it, where pixel blocks would make a
// hard-edged staircase and a flat line two whole pixels thick.
TEST(PlotTraceLayer, TracesMatchAnAntialiasedLineOfTheFoldedPoints) {
    struct Case {
        const char* name;
        int count; // over 120 units: 4 or 8 points per pixel column
        std::function<double(double x, int i)> y;
    };
    const Case cases[] = {
        {"dense noisy", 960, [](double x, int i) { return 0.5 * std::sin(x) + 0.3 * noise(i); }},
        {"dense smooth", 960, [](double x, int) { return 0.8 * std::sin(x * 1.7); }},
        {"flat with noise", 480, [](double, int i) { return 0.1 + 0.004 * noise(i); }},
        {"steep ramp", 480, [](double x, int) { return std::clamp((x - 4) * 0.9, -0.9, 0.9); }},
        {"steps", 480,
         [](double x, int) { return std::fmod(std::floor(x / 1.3), 2) == 0 ? -0.5 : 0.6; }},
    };
    for (const Case& c : cases)
        for (const double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " at pixel ratio " << ratio);
            std::vector<PlotPoint> points;
            for (int i = 0; i < c.count; ++i) {
                const double x = 10.0 * i / (c.count - 1);
                points.push_back({x, c.y(x, i)});
            }
            const PlotTraceLayer layer = singleTraceLayer(std::move(points));
            const QImage ours = PlotTraceRenderer::renderNow(layer, ratio);
            const QImage reference = antialiasedLine(layer, ratio);
            const InkComparison result = compareInk(ours, reference);
            EXPECT_NEAR(result.inkA, result.inkB, 0.03 * result.inkB);
            EXPECT_LE(inkDifference(ours, reference), 0.07);
            // A whole pixel where the line covers a third of it differs by 170.
            EXPECT_LE(result.largestPixelDifference, 70);
        }
}

TEST(PlotPixelLines, GridLinesMatchAntialiasedStrokes) {
    struct Case {
        bool vertical;
        double at, width, ratio;
    };
    const Case cases[] = {
        {true, 20.5, 1.0, 1},  {true, 20.0, 1.0, 1},  {true, 17.3, 0.7, 1},
        {false, 9.75, 0.7, 1}, {false, 30.5, 1.0, 2}, {true, 12.2, 0.7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical " : "horizontal ") << c.at
                                        << " width " << c.width << " ratio " << c.ratio);
        const QSize pixels(int(48 * c.ratio), int(40 * c.ratio));
        QImage ours(pixels, QImage::Format_ARGB32_Premultiplied);
        QImage stroked(pixels, QImage::Format_ARGB32_Premultiplied);
        const QColor color = QColor::fromRgbF(0.2f, 0.2f, 0.3f, 0.45f);
        for (QImage* image : {&ours, &stroked}) {
            image->setDevicePixelRatio(c.ratio);
            image->fill(Qt::transparent);
        }
        {
            QPainter painter(&ours);
            PlotPixelLines lines(painter);
            if (c.vertical)
                lines.vertical(c.at, 5, 35, c.width, color);
            else
                lines.horizontal(c.at, 4, 44, c.width, color);
        }
        {
            QPainter painter(&stroked);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(color, c.width));
            painter.drawLine(c.vertical ? QLineF(c.at, 5, c.at, 35) : QLineF(4, c.at, 44, c.at));
        }
        const InkComparison result = compareInk(ours, stroked);
        EXPECT_GT(result.inkB, 0.0);
        EXPECT_NEAR(result.inkA, result.inkB, 0.05 * result.inkB + 0.5);
        EXPECT_LE(result.largestPixelDifference, 30);
    }
}

TEST(PlotPixelLines, FrameCoversEachPixelOnceAndTurnedPaintersStroke) {
    QImage image = blankImage();
    {
        QPainter painter(&image);
        PlotPixelLines(painter).frame(QRectF(10.5, 8.5, 30, 20), 1.0, QColor(0, 0, 0, 100));
    }
    EXPECT_EQ(qAlpha(image.pixel(10, 8)), 100); // a corner, not covered twice
    EXPECT_EQ(qAlpha(image.pixel(25, 8)), 100);
    EXPECT_EQ(qAlpha(image.pixel(10, 18)), 100);
    EXPECT_EQ(qAlpha(image.pixel(25, 18)), 0);

    // A turned painter: not a row or column of pixels any more, so QPainter strokes it.
    QImage ours = blankImage(), stroked = blankImage();
    for (QImage* target : {&ours, &stroked}) {
        QPainter painter(target);
        painter.translate(32, 24);
        painter.rotate(30);
        if (target == &ours) {
            PlotPixelLines(painter).vertical(0, -15, 15, 1.0, Qt::black);
        } else {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(Qt::black, 1.0));
            painter.drawLine(QPointF(0, -15), QPointF(0, 15));
        }
    }
    EXPECT_EQ(ours, stroked);
}

TEST(PlotTextWidths, AgreeWithTheFontsMetrics) {
    QFont font;
    font.setPointSizeF(11);
    const PlotTextWidths widths(font);
    const QFontMetricsF metrics(font);
    for (const QString& text : {QStringLiteral("-0.050"), QStringLiteral("12.5 mV"),
                                QStringLiteral("Time (s)"), QString()}) {
        EXPECT_EQ(widths.advance(text), metrics.horizontalAdvance(text)) << text.toStdString();
        EXPECT_EQ(widths.advance(text), metrics.horizontalAdvance(text)) << "kept";
    }
    const QString title = QStringLiteral("value (mixed units, independent axes)");
    for (const double room : {40.0, 120.0, 1000.0})
        EXPECT_EQ(widths.elided(title, Qt::ElideRight, room),
                  metrics.elidedText(title, Qt::ElideRight, room));
    // Another font keeps widths of its own.
    QFont larger = font;
    larger.setPointSizeF(22);
    EXPECT_GT(PlotTextWidths(larger).advance(QStringLiteral("-0.050")),
              widths.advance(QStringLiteral("-0.050")));
}
