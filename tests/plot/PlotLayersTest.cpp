#include "plot/PlotLayers.h"
#include "plot/PlotGeometry.h"
#include "plot/PlotTraceRenderer.h"

#include "PlotTestSupport.h"

#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

#include <limits>

TEST(PlotGeometry, RightInsetAndPlotRectangle) {
    PlotCanvasInputs in;
    EXPECT_EQ(plotRectangle(in, {600, 300}).width(), 495.5);

    in.series = {rampSeries(0, 0, 1), rampSeries(1, 0, 1), rampSeries(2, 0, 1)};
    in.showsIndependentAxisLabels = true;
    in.verticalAxisMode = VerticalAxisMode::independent;
    EXPECT_EQ(rightPlotInset(in, {1000, 300}), 190);
    EXPECT_EQ(rightPlotInset(in, {500, 300}), 140);
    in.verticalAxisMode = VerticalAxisMode::shared;
    EXPECT_EQ(rightPlotInset(in, {1000, 300}), 104);

    struct Case {
        bool labels;
        PlotMode mode;
        std::optional<double> recordingStart;
        double bottom;
    };
    const Case cases[] = {
        {true, PlotMode::timeseries, 3.0, 62},
        {true, PlotMode::timeseries, std::nullopt, 50},
        {true, PlotMode::timeseries, std::numeric_limits<double>::infinity(), 50},
        {true, PlotMode::fft, 3.0, 50},
        {false, PlotMode::timeseries, 3.0, 0},
    };
    for (const Case& c : cases) {
        PlotCanvasInputs b;
        b.showsXAxisLabels = c.labels;
        b.mode = c.mode;
        b.recordingStartSeconds = c.recordingStart;
        b.topPlotInset = 10;
        const QRectF r = plotRectangle(b, {600, 300});
        EXPECT_EQ(r.height(), 300 - 10 - c.bottom);
        EXPECT_EQ(r.top(), 10);
    }
    in.topPlotInset = -5;
    EXPECT_EQ(plotRectangle(in, {600, 30}).top(), 0);
    EXPECT_EQ(plotRectangle(in, {600, 30}).height(), 20);
    in.topPlotInset = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(plotRectangle(in, {600, 300}).top(), 0);
}

TEST(PlotLayers, TraceLayerRedrawRule) {
    PlotTraceLayer a;
    a.revision = 3;
    a.canvasSize = {100, 100};
    a.plan = PlotDataPlan{{0, 1}, {0, 1}, {}, false, false, true, {}};
    PlotTraceLayer b = a;
    b.series = {rampSeries(0, 0, 1)}; // series and colours are not compared
    b.traceColors = {Qt::red};
    EXPECT_EQ(a, b);
    b.revision = 4;
    EXPECT_FALSE(a == b);
    b = a;
    b.plan->xRange = {0, 2}; // a new range while paused redraws too
    EXPECT_FALSE(a == b);
    b = a;
    b.plan->useLogY = true;
    EXPECT_FALSE(a == b);
    b = a;
    b.traceColorSignature = "dark:";
    EXPECT_FALSE(a == b);
}

TEST(PlotLayers, SegmentsSkipInvalidPointsAndClipHugeOnes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<QLineF> out;
    const QRectF rect(0, 0, 100, 100);
    // A NaN in the middle joins its neighbours.
    appendTraceSegments({{0, 0}, {0.5, nan}, {1, 1}}, {0, 1}, false, {0, 1}, false, rect,
                        {100, 100}, 0, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], QLineF(0, 100, 100, 0));
    // A value far beyond the y range is clipped to the guard band, not dropped.
    out.clear();
    appendTraceSegments({{0, 0.5}, {1, 1e200}}, {0, 1}, false, {0, 1}, false, rect, {100, 100}, 0,
                        out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_LE(std::abs(out[0].p2().y()), 300);
    EXPECT_GT(out[0].p2().x(), 0);
    // A single valid point draws nothing.
    out.clear();
    appendTraceSegments({{0.5, 0.5}, {2, 1}}, {0, 1}, false, {0, 1}, false, rect, {100, 100}, 1,
                        out);
    EXPECT_TRUE(out.empty());
}

TEST(PlotLayers, SamplesInOnePixelColumnFoldIntoAnEnvelope) {
    std::vector<PlotPoint> points;
    for (int i = 0; i < 1000; ++i) // 1000 samples over 10 pixel columns
        points.push_back({i / 999.0, (i % 2) ? 1.0 : 0.0});
    std::vector<QLineF> folded, plain;
    const QRectF rect(0, 0, 10, 100);
    appendTraceSegments(points, {0, 1}, false, {0, 1}, false, rect, {10, 100}, 1, folded);
    appendTraceSegments(points, {0, 1}, false, {0, 1}, false, rect, {10, 100}, 0, plain);
    EXPECT_EQ(plain.size(), 999u);
    EXPECT_LE(folded.size(), 22u);
    // Every column still spans the full range.
    int fullHeight = 0;
    for (const QLineF& l : folded)
        if (l.dx() == 0 && std::abs(l.dy()) == 100)
            ++fullHeight;
    EXPECT_GE(fullHeight, 9);
}

TEST(PlotLayers, RecordingOffsetText) {
    QLocale previous;
    QLocale::setDefault(QLocale("en_US"));
    PlotCanvasInputs in;
    in.recordingStartSeconds = 60;
    PlotDataPlan plan{{62.5, 72.5}, {0, 1}, {}, false, false, true, {}};
    EXPECT_EQ(recordingOffsetText(in, plan), QString("+ 12.50 s"));
    plan.xRange = {40, 50};
    EXPECT_EQ(recordingOffsetText(in, plan), QString("+ 0.00 s"));
    EXPECT_FALSE(recordingOffsetText(in, std::nullopt));
    in.showsXAxisLabels = false;
    EXPECT_FALSE(recordingOffsetText(in, plan));
    QLocale::setDefault(previous);
}

TEST(PlotLayers, IndependentTraceUsesItsOwnRange) {
    // Two traces of the same shape on different scales land on the same pixels.
    PlotTraceLayer layer;
    layer.canvasSize = {200, 100};
    layer.plotRect = {0, 0, 200, 100};
    layer.traceColors = {Qt::red, Qt::blue};
    layer.series = {makeSeries(0, {{0, 0}, {1, 1}}), makeSeries(1, {{0, 100}, {1, 200}})};
    layer.plan = PlotDataPlan{
        {0, 1}, {0, 200}, {{layer.series[0].key, {0, 1}}, {layer.series[1].key, {100, 200}}},
        false,  false,    true,
        {}};
    const QImage image = PlotTraceRenderer::renderNow(layer, 1);
    // The blue trace (drawn last) covers the red one on the diagonal.
    const QColor middle = image.pixelColor(100, 50);
    EXPECT_GT(middle.alpha(), 100);
    EXPECT_GT(middle.blue(), middle.red());
    // On the shared range the traces part: nothing at the middle.
    layer.effectiveAxisMode = VerticalAxisMode::shared;
    const QImage shared = PlotTraceRenderer::renderNow(layer, 1);
    EXPECT_EQ(shared.pixelColor(100, 50).alpha(), 0);
}

// One red trace of `points` sorted points filling a canvas of `size`.
PlotTraceLayer oneTraceLayer(QSizeF size, std::size_t points) {
    PlotTraceLayer layer;
    layer.canvasSize = size;
    layer.plotRect = {QPointF(0, 0), size};
    layer.traceColors = {Qt::red};
    layer.series = {makeSeries(0, sortedPoints(points))};
    layer.plan = PlotDataPlan{{0, 20}, {-1, 1}, {}, false, false, true, {}};
    return layer;
}

TEST(PlotTraceRenderer, NewestRequestWins) {
    QObject receiver;
    std::vector<std::uint64_t> delivered;
    QImage last;
    PlotTraceRenderer renderer(&receiver, [&](std::uint64_t ticket, QImage image) {
        delivered.push_back(ticket);
        last = std::move(image);
    });
    PlotTraceLayer layer = oneTraceLayer({300, 200}, 2000);
    std::uint64_t newest = 0;
    for (int i = 0; i < 5; ++i) {
        layer.revision = std::uint64_t(i);
        newest = renderer.request(layer, 1.0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!delivered.empty() && delivered.back() == newest, 10000);
    // Older requests were replaced before they started or dropped when they finished late;
    // the newest arrives once.
    EXPECT_EQ(std::count(delivered.begin(), delivered.end(), newest), 1);
    EXPECT_EQ(last.size(), QSize(300, 200));
}

// Renderers share Qt's thread pool: more canvases than pool threads all get their images, and
// a canvas destroyed with a render queued or running gets nothing delivered.
TEST(PlotTraceRenderer, ManyRenderersShareThePoolAndStopCleanly) {
    const PlotTraceLayer layer = oneTraceLayer({400, 150}, 20000);

    // Each receiver owns its renderer, as a canvas does.
    struct Canvas {
        QObject receiver;
        std::unique_ptr<PlotTraceRenderer> renderer;
    };
    constexpr int count = 12;
    std::vector<int> deliveries(count, 0);
    std::vector<std::unique_ptr<Canvas>> canvases;
    for (int i = 0; i < count; ++i) {
        auto canvas = std::make_unique<Canvas>();
        canvas->renderer = std::make_unique<PlotTraceRenderer>(
            &canvas->receiver,
            [&deliveries, i](std::uint64_t, QImage) { ++deliveries[std::size_t(i)]; });
        canvas->renderer->request(layer, 1.0);
        canvases.push_back(std::move(canvas));
    }
    for (int i = 0; i < count; i += 2) {
        canvases[std::size_t(i)]->renderer.reset();
        canvases[std::size_t(i)].reset();
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int i = 1; i < count; i += 2)
                if (deliveries[std::size_t(i)] == 0)
                    return false;
            return true;
        }(),
        10000);
    for (int i = 0; i < count; i += 2)
        EXPECT_EQ(deliveries[std::size_t(i)], 0) << "renderer " << i;
}
