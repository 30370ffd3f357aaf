// The longest main-thread stall in the window of a large log (past the smoke threshold): from
// the save panel's accept of a Save As to a new file until the save has begun (the panel's
// closing included), and from toggling each View menu item until its effects have settled;
// each alone and while a large save in another window writes to the disk ("writing").
//   large_window_stall_bench [--benchmark_filter=...]
// The log is $CORVANE_BENCH_LOG when set, else one of $CORVANE_BENCH_LOG_MB megabytes (default
// 1024, just past the default smoke threshold), written once to $TMPDIR (else /tmp) and removed
// at the end. Offscreen unless QT_QPA_PLATFORM says otherwise (xcb shows real windows).
#include "AppBenchSupport.h"
#include "app/ApplicationSetup.h"
#include "app/CorvaneDocument.h"
#include "app/DocumentController.h"
#include "app/DocumentWindow.h"
#include "app/LogFileCopy.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "tests/support/LargeVyrLog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using AppBench::inspecting;
using AppBench::processEventsUntil;
using AppBench::scratch;

using Clock = std::chrono::steady_clock;

const QString& largeLog() {
    return AppBench::largeLog(1024);
}

void processEventsFor(double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    processEventsUntil([&] { return Clock::now() >= end; }, seconds + 1);
}

// A timer due every 2 ms: the longest gap between its ticks after since() is the longest the
// main thread went without handling its events.
class StallWatch {
public:
    StallWatch() {
        ticks_.setInterval(2);
        ticks_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks_, &QTimer::timeout, [this] { tick(); });
        ticks_.start();
    }
    void since(Clock::time_point from) {
        from_ = from;
        longest_ = 0;
    }
    double longestSeconds() {
        tick();
        return longest_;
    }

private:
    void tick() {
        const auto now = Clock::now();
        if (now > from_)
            longest_ = std::max(
                longest_, std::chrono::duration<double>(now - std::max(last_, from_)).count());
        last_ = now;
    }
    QTimer ticks_;
    Clock::time_point last_ = Clock::now();
    Clock::time_point from_ = Clock::time_point::max();
    double longest_ = 0;
};

// The large log in a window of its own, its temporary copy made and its view drawn.
struct LargeWindow {
    DocumentController documents;
    CorvaneDocument* document = nullptr;
    DocumentWindow* window = nullptr;

    bool open() {
        setUpDocumentWindows(documents);
        document = documents.openDocument(largeLog());
        window = document ? qobject_cast<DocumentWindow*>(documents.windowFor(document)) : nullptr;
        if (!window || !processEventsUntil([&] {
                return inspecting(window->bridge()) && !document->value().backing->isCopying();
            }))
            return false;
        processEventsFor(1);
        return true;
    }
    ~LargeWindow() {
        if (window)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownDocumentWindows();
    }
};

// Saves the large log into a scratch file over and over, each copy put on the disk before the
// next begins, as a large save in another window does, until it goes.
class BackgroundSaves {
public:
    BackgroundSaves() {
        thread_ = std::thread([this] {
            const QByteArray target =
                QFile::encodeName(scratch().filePath(QStringLiteral("busy.vyr")));
            while (!stop_) {
                const int source =
                    ::open(QFile::encodeName(largeLog()).constData(), O_RDONLY | O_CLOEXEC);
                const int destination =
                    ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (source >= 0 && destination >= 0)
                    LogFileCopy::saveInto(source, destination,
                                          [this](std::int64_t) { return !stop_; });
                if (source >= 0)
                    ::close(source);
                if (destination >= 0)
                    ::close(destination);
            }
            ::unlink(target.constData());
        });
    }
    ~BackgroundSaves() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Save As through the real save panel: the panel is accepted with a new file's name as soon as
// it shows. Manual time: the longest stall from the accept until the save's panel shows (the
// start); counter "copy_stall_ms": the longest while the copy runs on; "save_ms": the whole save.
// Alone (0) or while a large save in another window writes to the disk (1).
void BM_SaveAsStartStall(benchmark::State& state) {
    LargeWindow large;
    if (!large.open()) {
        state.SkipWithError("the log did not open");
        return;
    }
    std::optional<BackgroundSaves> saving;
    if (state.range(0))
        saving.emplace();
    double copyStall = 0, saveSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        const QString destination = scratch().filePath(QStringLiteral("saved-%1.vyr").arg(++round));
        StallWatch watch;
        Clock::time_point accepted{};
        QTimer accept;
        accept.setInterval(10);
        QObject::connect(&accept, &QTimer::timeout, [&] {
            auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!panel || !panel->isVisible())
                return;
            accept.stop();
            panel->selectFile(destination);
            accepted = Clock::now();
            watch.since(accepted);
            static_cast<QDialog*>(panel)->accept(); // the panel's own accept, as its Save button
        });
        accept.start();
        bool saved = large.documents.saveDocumentAs(large.document, large.window);
        const double startStall = watch.longestSeconds();
        const auto started = Clock::now();
        watch.since(started);
        if (!saved && large.documents.isSaving(large.document))
            saved = processEventsUntil([&] { return !large.documents.isSaving(large.document); });
        saved = saved && large.document->filePath() == QFileInfo(destination).absoluteFilePath();
        copyStall = std::max(copyStall, watch.longestSeconds());
        if (!saved) {
            state.SkipWithError("the save failed");
            break;
        }
        saveSeconds += std::chrono::duration<double>(Clock::now() - accepted).count();
        state.SetIterationTime(startStall);
        QFile::remove(destination);
        processEventsFor(1);
    }
    state.counters["copy_stall_ms"] = copyStall * 1000;
    state.counters["save_ms"] =
        benchmark::Counter(saveSeconds * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SaveAsStartStall)
    ->ArgName("writing")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Each checkable View menu item toggled off and on again (Distraction-Free on and off): the
// longest stall of either toggle until its slides and fades are over; alone (0) or while a
// large save in another window writes to the disk (1).
void BM_ViewToggleStall(benchmark::State& state) {
    LargeWindow large;
    if (!large.open()) {
        state.SkipWithError("the log did not open");
        return;
    }
    QMenu* view = nullptr;
    for (QAction* menu : large.window->menuBar()->actions())
        if (menu->menu() && menu->text().remove(QLatin1Char('&')) == QStringLiteral("View"))
            view = menu->menu();
    QList<QAction*> toggles;
    for (QAction* action : view ? view->actions() : QList<QAction*>())
        if (action->isCheckable())
            toggles.append(action);
    const auto index = std::size_t(state.range(0));
    if (index >= std::size_t(toggles.size())) {
        state.SkipWithError("no such View item");
        return;
    }
    QAction* toggle = toggles[qsizetype(index)];
    state.SetLabel(toggle->text().toStdString());
    std::optional<BackgroundSaves> saving;
    if (state.range(1))
        saving.emplace();
    StallWatch watch;
    for (auto _ : state) {
        double longest = 0;
        for (int flip = 0; flip < 2; ++flip) {
            watch.since(Clock::now());
            toggle->trigger();
            processEventsFor(0.8);
            longest = std::max(longest, watch.longestSeconds());
        }
        state.SetIterationTime(longest);
    }
}
BENCHMARK(BM_ViewToggleStall)
    ->ArgNames({"item", "writing"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, 7, 1), {1, 0}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return AppBench::runBenchmarks(argc, argv);
}
