// Trace drawing against the floor of bare QPainter segment drawing, and the cursor search.
//   plot_bench [--benchmark_filter=...]
// The trace pane: 5 traces of 2 x 1,600 points at 1600 x 400 (the frame size the core sends
// for a 1,600 pixel wide plot at resolution multiplier 2).

#include "plot/PlotAxisDescriptor.h"
#include "plot/PlotCanvas.h"
#include "plot/PlotCursor.h"
#include "plot/PlotDataPlan.h"
#include "plot/PlotGeometry.h"
#include "plot/PlotLayers.h"
#include "plot/PlotRasterPool.h"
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
    layer.plan = PlotDataPlan{{0, 10}, {-1.4, 1.4}, {}, false, false, true, {}};
    layer.mode = PlotMode::timeseries;
    layer.effectiveAxisMode = VerticalAxisMode::shared;
    return layer;
}

// The full trace path: mapping, envelope, clipping, one image per frame, drawn on a pool
// thread as the canvas's renderer does.
void BM_TracePane(benchmark::State& state) {
    const PlotTraceLayer layer = paneLayer();
    QImage spare; // as the worker does: the image the canvas let go of is drawn into again
    state.SetLabel("floor: BM_TracePaneFloor/0");
    for (auto _ : state) {
        QImage image;
        PlotRasterPool::runAndWait(
            [&] { image = PlotTraceRenderer::renderNow(layer, 1.0, &spare); });
        benchmark::DoNotOptimize(image.constBits());
        spare = image;
    }
}

// The floor: the same traces as pre-mapped point-to-point segments, drawn with bare
// QPainter::drawLines calls into an image of the same size and with the same pen, on a
// pool thread like the trace pane.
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
    auto draw = [&] {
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
    };
    for (auto _ : state) {
        image.fill(Qt::transparent);
        PlotRasterPool::runAndWait(draw);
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
    state.SetLabel("floor: BM_TracePaneFloor/0");
    for (auto _ : state) {
        ++inputs.plotRevision;
        canvas.setInputs(inputs);
        QImage image = canvas.renderImage(1.0);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// One streaming frame of a stacked pane as the main thread sees it: five traces with their
// own axes, the viewport moved on (so the axes layer is drawn anew), the plan and descriptor
// evaluated and every cached layer composed; the trace image itself renders on the worker.
constexpr QSize stackedPaneSize(1119, 153);

PlotCanvasInputs streamingPaneInputs() {
    PlotCanvasInputs inputs;
    inputs.series = makeSeries(2 * std::size_t(stackedPaneSize.width()), 10);
    inputs.verticalAxisMode = VerticalAxisMode::independent;
    inputs.windowSeconds = 10;
    inputs.viewportEnd = 10;
    return inputs;
}

void BM_PaneMainThreadFrame(benchmark::State& state) {
    PlotCanvas canvas;
    canvas.resize(stackedPaneSize);
    PlotCanvasInputs inputs = streamingPaneInputs();
    QImage image(stackedPaneSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ++inputs.plotRevision;
        *inputs.viewportEnd += 0.033;
        canvas.setInputs(inputs);
        canvas.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The trace layer of a stacked pane at its real size (five traces of two points per pixel
// column, as the core sends them), split into where its time goes: 0 the whole render as the
// worker does it, 1 mapping and folding the points into segments only, 2 drawing prepared
// segments only (straight into the image's pixels), 3 for reference the same segments through
// QPainter's raster engine, every one stroked antialiased.
void BM_StackedPaneTraceLayer(benchmark::State& state) {
    const PlotCanvasInputs inputs = streamingPaneInputs();
    PlotPlanner planner;
    PlotTraceLayer layer;
    layer.revision = 1;
    layer.canvasSize = QSizeF(stackedPaneSize);
    layer.plotRect = plotRectangle(inputs, layer.canvasSize);
    layer.traceColors = {QColor("#3B8F6D"), QColor("#497FC2"), QColor("#B8753B"), QColor("#B35F73"),
                         QColor("#7E69B4")};
    layer.plan = planner.computePlan(inputs, 0.25, 0.25);
    layer.series = inputs.series;
    layer.mode = PlotMode::timeseries;
    layer.effectiveAxisMode = VerticalAxisMode::independent;
    const int part = int(state.range(0));
    std::vector<std::vector<QLineF>> prepared(layer.series.size());
    auto prepare = [&] {
        for (std::size_t i = 0; i < layer.series.size(); ++i) {
            PlotRange yRange = layer.plan->sharedYRange;
            if (const auto found = layer.plan->seriesYRanges.find(layer.series[i].key);
                found != layer.plan->seriesYRanges.end())
                yRange = found->second;
            prepared[i].clear();
            appendTraceSegments(layer.series[i].pointList(), layer.plan->xRange, false, yRange,
                                false, layer.plotRect, layer.canvasSize, 1.0, prepared[i]);
        }
    };
    prepare();
    QImage spare;
    QImage image(stackedPaneSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (part == 0) {
            QImage rendered;
            PlotRasterPool::runAndWait(
                [&] { rendered = PlotTraceRenderer::renderNow(layer, 1.0, &spare); });
            benchmark::DoNotOptimize(rendered.constBits());
            spare = rendered;
        } else if (part == 1) {
            prepare();
            benchmark::DoNotOptimize(prepared.data());
        } else {
            image.fill(Qt::transparent);
            PlotRasterPool::runAndWait([&] {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing, true);
                for (std::size_t i = 0; i < prepared.size(); ++i)
                    drawTraceLines(painter, prepared[i], layer.traceColors[i],
                                   part == 2 ? 1.0 : 0.0);
            });
            benchmark::DoNotOptimize(image.constBits());
        }
    }
}

// The axes layer alone for the same pane: grid, tick labels, titles and five value axes.
void BM_AxesLayer(benchmark::State& state) {
    const PlotCanvasInputs inputs = streamingPaneInputs();
    PlotPlanner planner;
    const auto plan = planner.computePlan(inputs, 0.25, 0.25);
    PlotAxesLayer layer;
    layer.canvasSize = QSizeF(stackedPaneSize);
    layer.plotRect = plotRectangle(inputs, layer.canvasSize);
    layer.descriptor = axisDescriptor(inputs, plan);
    layer.traceColors = {QColor("#3B8F6D"), QColor("#497FC2"), QColor("#B8753B"), QColor("#B35F73"),
                         QColor("#7E69B4")};
    QImage image(stackedPaneSize, QImage::Format_ARGB32_Premultiplied);
    const bool onPool = state.range(0) != 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        auto draw = [&] {
            QPainter painter(&image);
            layer.draw(painter);
        };
        if (onPool)
            PlotRasterPool::runAndWait(draw); // as the canvas draws it
        else
            draw(); // for reference: Qt splits the fills across its pool from here
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The path a PDF takes: one path per series, every point.
void BM_TracePaneVectorPath(benchmark::State& state) {
    const PlotTraceLayer layer = paneLayer();
    state.SetLabel("floor: BM_TracePaneFloor/0");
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
    const PlotDataPlan plan{{0, 100}, {-1.4, 1.4}, {}, false, false, true, {}};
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

// A pane of one trace whose device, stream and column names are each `length` characters of
// words, as a log may name them, at the size the first pane of a 1366 x 768 window has: each
// frame with words never seen before (so no width is remembered), the canvas evaluated (plan,
// ticks, the vertical title fitted in lines, the legend) and drawn. The goal: the title fitted
// in a few milliseconds whatever its length, the whole frame within 10 ms.
QString wordsOf(int length, int first, int frame) {
    static const char* const words[] = {"alpha", "beta",  "gamma", "delta",  "epsilon",
                                        "zeta",  "theta", "kappa", "lambda", "sigma"};
    QString text;
    for (int i = first; text.size() < length; ++i) {
        if (!text.isEmpty())
            text += u' ';
        text += QLatin1String(words[i % 10]) + QString::number(frame);
    }
    text.truncate(length);
    return text;
}

void BM_LongNamesFrame(benchmark::State& state) {
    const int length = int(state.range(0));
    const QSize size(878, 590);
    PlotCanvas canvas;
    canvas.resize(size);
    canvas.setSynchronousRendering(true);
    PlotCanvasInputs inputs;
    inputs.series = makeSeries(2 * std::size_t(size.width()), 10);
    inputs.series.resize(1);
    inputs.series[0].units = QStringLiteral("V");
    inputs.verticalAxisMode = VerticalAxisMode::shared;
    inputs.windowSeconds = 10;
    inputs.viewportEnd = 10;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    state.SetLabel("goal: 10 ms");
    for (auto _ : state) {
        ++frame;
        inputs.series[0].label = wordsOf(length, 0, frame) + u' ' + wordsOf(length, 3, frame) +
                                 u'.' + wordsOf(length, 6, frame);
        ++inputs.plotRevision;
        canvas.setInputs(inputs);
        canvas.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_TracePane)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracePaneFloor)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracePaneFloor)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaneMainThreadFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackedPaneTraceLayer)
    ->ArgName("part")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AxesLayer)->ArgName("onPool")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracePaneVectorPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongNamesFrame)->ArgName("nameLength")->Arg(16)->Arg(255)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
