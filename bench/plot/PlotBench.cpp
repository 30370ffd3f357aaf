// Trace drawing against the floor of bare QPainter segment drawing, and the cursor search.
//   plot_bench [--benchmark_filter=...]
// The trace pane: 5 traces of 2 x 1,600 points at 1600 x 400 (the frame size the core sends
// for a 1,600 pixel wide plot at resolution multiplier 2).

#include "plot/PlotCanvas.h"
#include "plot/PlotCursor.h"
#include "plot/PlotGeometry.h"
#include "plot/PlotLayers.h"
#include "plot/PlotTraceRenderer.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

constexpr QSizeF paneSize(1600, 400);

std::vector<PlotSeries> makeSeries(std::size_t pointsPerSeries, double seconds) {
    std::vector<PlotSeries> series;
    for (int s = 0; s < 5; ++s) {
        std::vector<PlotPoint> points;
        points.reserve(pointsPerSeries);
        for (std::size_t i = 0; i < pointsPerSeries; ++i) {
            const double t = seconds * double(i) / double(pointsPerSeries - 1);
            const double y = std::sin(t * (1.5 + s)) + 0.2 * std::sin(t * 97.0 + s) +
                             0.05 * std::sin(t * 1731.0);
            points.push_back({t, y});
        }
        series.push_back(
            PlotSeries{ColumnKey{"/", 1, s}, "S", "V", 320, makePlotPoints(std::move(points))});
    }
    return series;
}

PlotTraceLayer paneLayer() {
    PlotTraceLayer layer;
    layer.revision = 1;
    layer.canvasSize = paneSize;
    PlotCanvasInputs inputs;
    layer.plotRect = plotRectangle(inputs, paneSize);
    layer.traceColors = {QColor("#3B8F6D"), QColor("#497FC2"), QColor("#B8753B"), QColor("#B35F73"),
                         QColor("#7E69B4")};
    layer.series = makeSeries(2 * 1600, 10);
    layer.plan = PlotDataPlan{{0, 10}, {-1.4, 1.4}, {}, false, false, true};
    layer.mode = PlotMode::timeseries;
    layer.effectiveAxisMode = VerticalAxisMode::shared;
    return layer;
}

// The full trace path: mapping, envelope, clipping, one image per frame.
void BM_TracePane(benchmark::State& state) {
    const PlotTraceLayer layer = paneLayer();
    QImage spare; // as the worker does: the image the canvas let go of is drawn into again
    for (auto _ : state) {
        QImage image = PlotTraceRenderer::renderNow(layer, 1.0, &spare);
        benchmark::DoNotOptimize(image.constBits());
        spare = image;
    }
}

// The floor: the same traces as pre-mapped point-to-point segments, drawn with bare
// QPainter::drawLines calls into an image of the same size and with the same pen.
void BM_TracePaneFloor(benchmark::State& state) {
    const PlotTraceLayer layer = paneLayer();
    std::vector<std::vector<QLineF>> segments;
    for (const PlotSeries& s : layer.series) {
        std::vector<QLineF> lines;
        appendTraceSegments(s.pointList(), layer.plan->xRange, false, layer.plan->sharedYRange,
                            false, layer.plotRect, layer.canvasSize, 0.0, lines);
        segments.push_back(std::move(lines));
    }
    const bool widePen = state.range(0) != 0;
    QImage image(paneSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (std::size_t i = 0; i < segments.size(); ++i) {
            if (widePen) {
                // For reference: the same points as one polyline path, the slow way.
                QPen pen(layer.traceColors[i], 1.6);
                painter.setPen(pen);
                QPainterPath path(segments[i].front().p1());
                for (const QLineF& line : segments[i])
                    path.lineTo(line.p2());
                painter.drawPath(path);
            } else {
                QPen pen(layer.traceColors[i], 1.6);
                pen.setCapStyle(Qt::SquareCap);
                painter.setPen(pen);
                painter.drawLines(segments[i].data(), int(segments[i].size()));
            }
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The whole canvas per frame: a new revision is planned (data scan, ranges, ticks), the
// trace layer rendered on the calling thread and every layer composed into one image.
void BM_CanvasFrame(benchmark::State& state) {
    PlotCanvas canvas;
    canvas.resize(paneSize.toSize());
    canvas.setSynchronousRendering(true);
    PlotCanvasInputs inputs;
    inputs.series = makeSeries(2 * 1600, 10);
    inputs.verticalAxisMode = VerticalAxisMode::shared;
    inputs.windowSeconds = 10;
    inputs.viewportEnd = 10;
    for (auto _ : state) {
        ++inputs.plotRevision;
        canvas.setInputs(inputs);
        QImage image = canvas.renderImage(1.0);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The path a PDF takes: one path per series, every point.
void BM_TracePaneVectorPath(benchmark::State& state) {
    const PlotTraceLayer layer = paneLayer();
    for (auto _ : state) {
        QImage image(paneSize.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        layer.draw(painter, PlotTraceLayer::Output::vector);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// One mouse move over a pane of 5 sorted series of 100,000 points.
void BM_CursorSearch(benchmark::State& state) {
    PlotCanvasInputs inputs;
    inputs.series = makeSeries(100'000, 100);
    inputs.verticalAxisMode = VerticalAxisMode::shared;
    const PlotDataPlan plan{{0, 100}, {-1.4, 1.4}, {}, false, false, true};
    const std::vector<QColor> colors{Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta};
    const QRectF rect = plotRectangle(inputs, paneSize);
    double x = rect.left();
    for (auto _ : state) {
        x += 7.3;
        if (x > rect.right())
            x = rect.left();
        auto selection =
            cursorSelection(inputs, paneSize, QPointF(x, rect.center().y()), plan, colors);
        benchmark::DoNotOptimize(selection);
    }
}

} // namespace

BENCHMARK(BM_TracePane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracePaneFloor)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracePaneFloor)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracePaneVectorPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorSearch)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
