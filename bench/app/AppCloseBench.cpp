// Main-thread time to close a document window, and to destroy a session's core runtime, while
// the simulated core works on a large log: opening (indexing) it, reading frames behind a burst
// of playback moves (a scrubber drag), exporting it; and the longest main-thread stall while
// the log is saved (Save As). Each should take well under a second at any log size.
//   app_close_bench [--benchmark_filter=...]
// The log is $CORVANE_BENCH_LOG when set, else one of $CORVANE_BENCH_LOG_MB megabytes (default
// 512) shaped like the demo's with a 100 kHz motion stream, written once to $TMPDIR (else
// /tmp) and removed at the end. An export runs for $CORVANE_BENCH_EXPORT_MS (default 2000,
// long enough to have written a file whose blocks take the file system a while to free)
// before it is stopped.
#include "AppBenchSupport.h"
#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/shell/ApplicationSetup.h"
#include "app/window/DocumentWindow.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "tests/support/LargeVyrLog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using AppBench::inspecting;
using AppBench::processEventsUntil;
using AppBench::scratch;

using Clock = std::chrono::steady_clock;

const QString& largeLog() {
    return AppBench::largeLog(512);
}

// Moves the playback position back and forth over the log, as a scrubber drag does.
void scrub(BridgeClient& bridge) {
    const auto [lower, upper] = bridge.playbackSliderRange();
    for (int i = 0; i < 60; ++i) {
        const double fraction = i < 30 ? 1 - i / 30.0 : (i - 30) / 30.0;
        bridge.setPlaybackPosition(lower + (upper - lower) * fraction);
    }
}

enum Work { opening = 0, scrubbing = 1, exporting = 2 };

void BM_DestroyRuntimeWithLargeLog(benchmark::State& state) {
    const auto work = static_cast<Work>(state.range(0));
    const QString log = largeLog();
    const QString exported = scratch().filePath(QStringLiteral("export.csv"));
    for (auto _ : state) {
        auto bridge = std::make_unique<BridgeClient>();
        if (work == exporting) {
            bridge->exportLog(log, exported, ExportFormat::csv);
            QThread::msleep(qEnvironmentVariableIntValue("CORVANE_BENCH_EXPORT_MS") ?: 2000);
        } else {
            bridge->openLogFile(log);
            if (work == scrubbing) {
                if (!processEventsUntil([&] { return inspecting(*bridge); })) {
                    state.SkipWithError("the log did not open");
                    return;
                }
                scrub(*bridge);
            }
            QThread::msleep(50);
        }
        const auto start = Clock::now();
        bridge.reset();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        QFile::remove(exported);
    }
}
BENCHMARK(BM_DestroyRuntimeWithLargeLog)
    ->ArgName("work") // 0 opening, 1 scrubbing, 2 exporting
    ->Arg(opening)
    ->Arg(scrubbing)
    ->Arg(exporting)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The whole close of a window that inspects the log (its temporary copy goes too), right after
// a scrubber drag.
void BM_CloseWindowWithLargeLog(benchmark::State& state) {
    const QString log = largeLog();
    DocumentController documents;
    setUpDocumentWindows(documents);
    for (auto _ : state) {
        CorvaneDocument* document = documents.openDocument(log);
        auto* window =
            document ? qobject_cast<DocumentWindow*>(documents.windowFor(document)) : nullptr;
        if (!window || !processEventsUntil([&] { return inspecting(window->bridge()); })) {
            state.SkipWithError("the log did not open");
            break;
        }
        scrub(window->bridge());
        QThread::msleep(50);
        const auto start = Clock::now();
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    tearDownDocumentWindows();
}
BENCHMARK(BM_CloseWindowWithLargeLog)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Save As of the inspected large log: the longest the main thread went without handling its
// events while the log was copied (manual time), beside the whole save (counter "save_ms").
void BM_SaveAsLargeLogMainThreadStall(benchmark::State& state) {
    const QString log = largeLog();
    const QString destination = scratch().filePath(QStringLiteral("saved.vyr"));
    DocumentController documents;
    DocumentController::Prompts prompts;
    prompts.chooseSavePath = [&](QWidget*, const QString&) { return destination; };
    QString error; // what the last save's message said
    prompts.showError = [&error](QWidget*, const QString& title, const QString& text) {
        error = title + QLatin1Char(' ') + text;
    };
    documents.setPrompts(prompts);
    setUpDocumentWindows(documents);
    CorvaneDocument* document = documents.openDocument(log);
    auto* window =
        document ? qobject_cast<DocumentWindow*>(documents.windowFor(document)) : nullptr;
    if (!window || !processEventsUntil([&] { return inspecting(window->bridge()); })) {
        state.SkipWithError("the log did not open");
        tearDownDocumentWindows();
        return;
    }
    double saveSeconds = 0;
    for (auto _ : state) {
        QFile::remove(destination);
        // A timer that should fire every 2 ms: its longest gap is the longest stall.
        auto last = Clock::now();
        double longest = 0;
        QTimer ticks;
        ticks.setInterval(2);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            longest = std::max(longest, std::chrono::duration<double>(now - last).count());
            last = now;
        });
        ticks.start();
        const auto start = Clock::now();
        last = start;
        error.clear();
        bool saved = documents.saveDocumentAs(document, window);
        // A large log's save runs on, the main thread handling events meanwhile; the bound
        // only ends a save that never does (a large save on a busy disk takes a while).
        constexpr double saveBoundSeconds = 600;
        bool ranOut = false;
        if (!saved && documents.isSaving(document)) {
            saved =
                processEventsUntil([&] { return !documents.isSaving(document); }, saveBoundSeconds);
            ranOut = !saved;
        }
        saved = saved && document->filePath() == QFileInfo(destination).absoluteFilePath();
        const auto end = Clock::now();
        longest = std::max(longest, std::chrono::duration<double>(end - last).count());
        ticks.stop();
        if (!saved) {
            const QString why =
                ranOut ? QStringLiteral("it still ran %1 s after it began (a busy disk?)")
                             .arg(saveBoundSeconds)
                : !error.isEmpty() ? error
                                   : QStringLiteral("the document names \"%1\", not \"%2\"")
                                         .arg(document->filePath(), destination);
            state.SkipWithError(("the save failed: " + why.toStdString()).c_str());
            break;
        }
        saveSeconds += std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(longest);
    }
    state.counters["save_ms"] =
        benchmark::Counter(saveSeconds * 1000, benchmark::Counter::kAvgIterations);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tearDownDocumentWindows();
    QFile::remove(destination);
}
BENCHMARK(BM_SaveAsLargeLogMainThreadStall)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return AppBench::runBenchmarks(argc, argv);
}
