// What the smoke a document window shows once its log passes the size threshold costs: the
// CPU time of the whole process over one second of a saved log's window (1200 x 800, its plot
// and legend drawn), with the smoke showing, less the same second of the same window without
// it. The goal: 5% of one core (50 ms a second) at most, just past the threshold (strength:0,
// as a 1.15 GB log over the default 1024 MB) and at full strength (strength:1, 84 puffs).
// For comparison, the plain drawing of one picture's 84 puffs (antialiased ellipses) into an
// image of that size.
//   smoke_bench [--benchmark_filter=...]
// Offscreen unless QT_QPA_PLATFORM says otherwise (xcb shows the window on $DISPLAY).
#include "AppBenchSupport.h"
#include "app/appearance/WindowPreferences.h"
#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/plotarea/SmokeOverlay.h"
#include "app/shell/ApplicationSetup.h"
#include "app/window/DocumentWindow.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

using AppBench::scratch;

constexpr int width = 1200;
constexpr int height = 800;
constexpr std::uint64_t logMegabytes = 8;

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The event loop as the application runs it, for this long.
void run(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// The reference: the 84 antialiased puffs of one picture, drawn straight into an image.
void BM_SmokePuffsOneFrame(benchmark::State& state) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    double t = 1000;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(142, 142, 147));
        for (const auto& puff : SmokePuffs::puffs(4'000'000, 1'000'000, width, height, t)) {
            painter.setOpacity(puff.opacity);
            painter.drawEllipse(puff.ellipse);
        }
        t += 1.0 / 60;
    }
    benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_SmokePuffsOneFrame)->Unit(benchmark::kMillisecond);

// The saved log the window shows: the benchmarks' large log, of logMegabytes unless
// CORVANE_BENCH_LOG or CORVANE_BENCH_LOG_MB say otherwise (the thresholds follow its size).
const QString& savedLog() {
    return AppBench::largeLog(logMegabytes);
}

// Manual time: the smoke's share of a second, in CPU time of the process; counters "smoke_ms"
// and "without_ms": each second as measured.
void BM_SmokeCostPerSecond(benchmark::State& state) {
    const double logBytes = double(QFileInfo(savedLog()).size());
    // Just past it (as 1.15 GB over 1024 MB: 26 puffs, 0.58 strong), or an eighth of the log
    // (84 puffs at full strength).
    const double smokingThresholdMegabytes =
        state.range(0) ? logBytes / 8 / 1e6 : logBytes * (1024.0 / 1150.0) / 1e6;
    constexpr double noSmokeMegabytes = 1e9;
    const auto threshold = [](double megabytes) {
        UserDefaults::shared().setValue(WindowPreferences::smokeThresholdMegabytes, megabytes);
    };
    threshold(noSmokeMegabytes);
    DocumentController documents;
    setUpDocumentWindows(documents);
    CorvaneDocument* document = documents.openDocument(savedLog());
    auto* window =
        document ? qobject_cast<DocumentWindow*>(documents.windowFor(document)) : nullptr;
    if (!window || !AppBench::processEventsUntil([&] {
            return AppBench::inspecting(window->bridge()) &&
                   !document->value().backing->isCopying();
        })) {
        state.SkipWithError("the log did not open");
        return;
    }
    window->resize(width, height);
    run(1);
    double smokeSeconds = 0, withoutSeconds = 0;
    for (auto _ : state) {
        threshold(smokingThresholdMegabytes);
        run(0.6); // faded in
        double start = processSeconds();
        run(1);
        const double smoke = processSeconds() - start;
        threshold(noSmokeMegabytes);
        run(0.6); // faded out and gone
        start = processSeconds();
        run(1);
        const double without = processSeconds() - start;
        smokeSeconds += smoke;
        withoutSeconds += without;
        state.SetIterationTime(std::max(smoke - without, 0.0));
    }
    state.SetLabel("goal: 50 ms");
    state.counters["smoke_ms"] =
        benchmark::Counter(smokeSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["without_ms"] =
        benchmark::Counter(withoutSeconds * 1000, benchmark::Counter::kAvgIterations);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tearDownDocumentWindows();
}
BENCHMARK(BM_SmokeCostPerSecond)
    ->ArgName("strength")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return AppBench::runBenchmarks(argc, argv);
}
