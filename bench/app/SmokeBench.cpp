// Main-thread cost of the smoke a document window shows once its log passes the size
// threshold: one second of display frames (60 of 16.7 ms) of a 1200 x 800 window, in CPU time
// of the main thread, with the smoke and, for the floor, without it; and the bare drawing of
// one frame's 84 puffs into an image of that size.
//   smoke_bench [--benchmark_filter=...]
#include "AppBenchSupport.h"
#include "app/appearance/WindowPreferences.h"
#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/plotarea/SmokeOverlay.h"
#include "app/shell/ApplicationSetup.h"
#include "app/window/DocumentWindow.h"
#include "core/RuntimeEvents.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "tests/support/SteppedAnimationDriver.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

using AppBench::scratch;

constexpr int width = 1200;
constexpr int height = 800;

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The reference: the 84 antialiased puffs of one frame, drawn straight into an image.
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

// One second of display frames of a window with (1) or without (0) smoke at full strength.
void BM_WindowSecondOfFrames(benchmark::State& state) {
    const bool smoke = state.range(0) != 0;
    UserDefaults::shared().setValue(WindowPreferences::smokeThresholdMegabytes, 1.0);
    DocumentController documents;
    setUpDocumentWindows(documents);
    CorvaneDocument* document = documents.newDocument();
    auto* window = qobject_cast<DocumentWindow*>(documents.windowFor(document));
    window->setShowingDevicePicker(false);
    window->resize(width, height);
    SteppedAnimationDriver display;
    LogProgressEvent progress;
    progress.packets = 100;
    progress.bytes = smoke ? 4'000'000 : 0;
    window->bridge().handleLogProgressEvent(progress);
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            display.step(i % 3 == 2 ? 16 : 17);
            QCoreApplication::processEvents();
        }
    };
    frames(60); // fully faded in
    for (auto _ : state) {
        const double start = threadSeconds();
        frames(60);
        state.SetIterationTime(threadSeconds() - start);
    }
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tearDownDocumentWindows();
}
BENCHMARK(BM_WindowSecondOfFrames)
    ->ArgName("smoke")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return AppBench::runBenchmarks(argc, argv);
}
