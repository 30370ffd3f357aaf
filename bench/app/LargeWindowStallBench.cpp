// The longest main-thread stall in the window of a large log (past the smoke threshold): from
// the save panel's accept of a Save As to a new file until the save has begun (the panel's
// closing included) and while it copies, alone, while a large save in another window writes
// to the disk and while gigabytes written beside it wait for writeback ("writing" 0, 1, 2: a
// sync of any file then waits behind them); in a new window whose recording is that large, its save and then the
// copy back of the saved log once logging is switched off; from Close or Quit given during a
// Save As until the window is gone; and from toggling each View menu item until its effects
// have settled. The goal: no stall over 100 ms.
//   large_window_stall_bench [--benchmark_filter=...]
// The log is $CORVANE_BENCH_LOG when set, else one of $CORVANE_BENCH_LOG_MB megabytes (default
// 4096: a 4 GB log, past four times the default smoke threshold), written once to $TMPDIR (else
// /tmp) and removed at the end; the saves need room for about four times its size there.
// Offscreen unless QT_QPA_PLATFORM says otherwise (xcb shows real windows).
#include "AppBenchSupport.h"
#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/document/FileRelease.h"
#include "app/document/LogFileCopy.h"
#include "app/document/VyrLogDocument.h"
#include "app/shell/ApplicationSetup.h"
#include "app/window/DocumentWindow.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "tests/support/LargeVyrLog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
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
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

using AppBench::inspecting;
using AppBench::processEventsUntil;
using AppBench::scratch;

using Clock = std::chrono::steady_clock;

const QString& largeLog() {
    return AppBench::largeLog(4096);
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
    QPointer<DocumentWindow> window; // null once closed

    bool open() {
        setUpDocumentWindows(documents);
        document = documents.openDocument(largeLog());
        window = document ? qobject_cast<DocumentWindow*>(documents.windowFor(document)) : nullptr;
        // Copied in while the disk is busy, a large log takes a few minutes.
        if (!window || !processEventsUntil(
                           [&] {
                               return inspecting(window->bridge()) &&
                                      !document->value().backing->isCopying();
                           },
                           600))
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

// A number of /proc: the first number in the line of `key` ("Dirty:" in /proc/meminfo), in kB
// where the file says so; or the whole of a one-number file (key empty).
std::int64_t procNumber(const QString& path, const QByteArray& key = {}) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith(key))
            continue;
        const QList<QByteArray> words = line.mid(key.size()).simplified().split(' ');
        const std::int64_t number = words.value(0).toLongLong();
        return words.value(1) == "kB" ? number * 1024 : number;
    }
    return 0;
}

// The bytes the kernel holds in memory for writing back.
std::int64_t dirtyBytes() {
    return procNumber(QStringLiteral("/proc/meminfo"), "Dirty:");
}

// How much may wait in memory before the kernel begins to write it back of its own.
std::int64_t backgroundWritebackFrom() {
    if (const std::int64_t bytes = procNumber(QStringLiteral("/proc/sys/vm/dirty_background_bytes")))
        return bytes;
    return procNumber(QStringLiteral("/proc/meminfo"), "MemAvailable:") / 100 *
           procNumber(QStringLiteral("/proc/sys/vm/dirty_background_ratio"));
}

// Writes a large new file and never puts it on the disk itself, as a program writing a large
// file beside the application does: two gigabytes past what the kernel lets wait in memory, so
// that it writes back at full speed for a while, and every sync of any file waits behind that
// meanwhile. Made right before a measurement, it returns once the kernel writes back (or after
// twenty seconds), so writeback is under way as the measurement begins and for a while into it.
class PendingWriteback {
public:
    PendingWriteback() {
        const std::int64_t from = backgroundWritebackFrom();
        thread_ = std::thread([this, size = from + (std::int64_t(2) << 30)] {
            const std::vector<char> piece(std::size_t(1) << 20, 'w');
            const int fd = ::open(QFile::encodeName(file()).constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            for (std::int64_t written = 0; fd >= 0 && written < size && !stop_;
                 written += std::int64_t(piece.size()))
                if (::write(fd, piece.data(), piece.size()) < 0)
                    break;
            if (fd >= 0)
                ::close(fd);
            written_ = true;
        });
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (dirtyBytes() < from && !written_ && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~PendingWriteback() {
        stop_ = true;
        thread_.join();
        FileRelease::remove(file());
    }

private:
    static QString file() { return scratch().filePath(QStringLiteral("pending-writeback.bin")); }

    std::atomic<bool> stop_{false};
    std::atomic<bool> written_{false};
    std::thread thread_;
};

// What else writes to the disk while a benchmark measures: nothing (0), a large save in another
// window all along (1), or a large file written beside it right before each measurement, left
// to the kernel to write back (2).
class DiskLoad {
public:
    explicit DiskLoad(std::int64_t kind) : kind_(kind) {
        if (kind_ == 1)
            saves_.emplace();
    }
    // Right before each measurement.
    void renew() {
        if (kind_ != 2)
            return;
        pending_.reset();
        pending_.emplace();
    }

private:
    std::int64_t kind_;
    std::optional<BackgroundSaves> saves_;
    std::optional<PendingWriteback> pending_;
};

// Answers what a Save As shows while nobody watches the benchmark: the destination is typed
// into the save panel's name field, which then gets its own accept (as its Save button), once;
// any message box (the panel's replace question, a save's error) is closed, its text kept to
// say why the save failed. (Choosing the file through the panel's selectFile() is no answer:
// once the name field has the keyboard focus, which it may take before the answer comes, the
// panel keeps the name in it, the document's own, and saves over that file again.)
class SaveAsAnswers {
public:
    explicit SaveAsAnswers(QString destination) : destination_(std::move(destination)) {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this] { answer(); });
        poll_.start();
    }
    // The moment the panel was accepted; empty until then.
    std::optional<Clock::time_point> accepted() const { return accepted_; }
    const QString& message() const { return message_; }
    std::function<void(Clock::time_point)> onAccept;

private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            message_ = (box->text() + QLatin1Char(' ') + box->informativeText()).trimmed();
            box->reject();
            return;
        }
        auto* panel = qobject_cast<QFileDialog*>(modal);
        if (!panel)
            return;
        if (accepted_) {
            // A question of the panel's was answered No: the panel goes, saving nothing.
            if (!message_.isEmpty())
                panel->reject();
            return;
        }
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            message_ = QStringLiteral("the save panel has no name field");
            panel->reject();
            return;
        }
        name->selectAll();
        name->insert(destination_);
        accepted_ = Clock::now();
        if (onAccept)
            onAccept(*accepted_);
        // The panel's own accept, as its Save button, on a turn of its own: a question it asks
        // then (to replace a file) comes while this answer is no longer under way, to be
        // answered in turn.
        QMetaObject::invokeMethod(
            panel, [panel] { static_cast<QDialog*>(panel)->accept(); }, Qt::QueuedConnection);
    }

    QString destination_;
    QTimer poll_;
    std::optional<Clock::time_point> accepted_;
    QString message_;
};

// One Save As through the real save panel, accepted with a new file's name as soon as it
// shows: the longest stall from the accept until the save's panel shows (the start) and while
// the copy runs on, how long the save took, and why it failed (empty when it did not).
struct SaveAsRun {
    double startStall = 0;
    double copyStall = 0;
    double seconds = 0;
    QString failure;
};

SaveAsRun saveAsThroughPanel(DocumentController& documents, CorvaneDocument* document,
                             QWidget* window, const QString& destination) {
    // Bounds only a save that never ends; a large save on a busy disk takes a while.
    constexpr double saveBoundSeconds = 600;
    SaveAsRun run;
    StallWatch watch;
    SaveAsAnswers answers(destination);
    answers.onAccept = [&watch](Clock::time_point at) { watch.since(at); };
    bool saved = documents.saveDocumentAs(document, window);
    run.startStall = watch.longestSeconds();
    watch.since(Clock::now());
    bool ranOut = false;
    if (!saved && documents.isSaving(document)) {
        saved = processEventsUntil([&] { return !documents.isSaving(document); }, saveBoundSeconds);
        ranOut = !saved && documents.isSaving(document);
        // A failed save's message comes right behind its end.
        processEventsFor(0.1);
    }
    run.copyStall = watch.longestSeconds();
    const QString savedAs = document->filePath();
    if (answers.accepted())
        run.seconds = std::chrono::duration<double>(Clock::now() - *answers.accepted()).count();
    if (saved && answers.message().isEmpty() &&
        savedAs == QFileInfo(destination).absoluteFilePath())
        return run;
    if (!answers.accepted())
        run.failure = answers.message().isEmpty()
                          ? QStringLiteral("the save panel was never accepted")
                          : answers.message();
    else if (ranOut)
        run.failure = QStringLiteral("the save still ran %1 s after it began (a busy disk?)")
                          .arg(saveBoundSeconds);
    else if (!answers.message().isEmpty())
        run.failure = QStringLiteral("a message showed: ") + answers.message();
    else
        run.failure = QStringLiteral("the document names \"%1\", not the chosen \"%2\"")
                          .arg(savedAs, destination);
    return run;
}

// A file of the benchmark's goes without the main thread waiting for its blocks to be freed.
struct RemovedAtEnd {
    QString path;
    ~RemovedAtEnd() { FileRelease::remove(path); }
};

// Save As through the real save panel: the panel is accepted with a new file's name as soon as
// it shows. Manual time: the longest stall from the accept until the save's panel shows (the
// start); counter "copy_stall_ms": the longest while the copy runs on; "save_ms": the whole save.
// Alone (0), while a large save in another window writes to the disk (1), or while a program
// beside it leaves gigabytes waiting for writeback (2), as a slow disk does with any large write.
// A save that fails ends the benchmark with the reason.
void BM_SaveAsStartStall(benchmark::State& state) {
    LargeWindow large;
    if (!large.open()) {
        state.SkipWithError("the log did not open");
        return;
    }
    DiskLoad load(state.range(0));
    double copyStall = 0, saveSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        // A new file each time: one already there would make the panel ask to replace it.
        const RemovedAtEnd destination{
            scratch().filePath(QStringLiteral("saved-%1-%2.vyr").arg(state.range(0)).arg(++round))};
        load.renew();
        const SaveAsRun run =
            saveAsThroughPanel(large.documents, large.document, large.window, destination.path);
        copyStall = std::max(copyStall, run.copyStall);
        if (!run.failure.isEmpty()) {
            state.SkipWithError(("the save failed: " + run.failure.toStdString()).c_str());
            break;
        }
        saveSeconds += run.seconds;
        state.SetIterationTime(run.startStall);
        processEventsFor(1);
    }
    state.SetLabel("goal: 100 ms; goal copy_stall_ms: 100");
    state.counters["copy_stall_ms"] = copyStall * 1000;
    state.counters["save_ms"] =
        benchmark::Counter(saveSeconds * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SaveAsStartStall)
    ->ArgName("writing")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The File menu's item of that name in the window.
QAction* fileMenuAction(QWidget& window, const QString& name) {
    auto* main = qobject_cast<QMainWindow*>(&window);
    for (QAction* menu : main ? main->menuBar()->actions() : QList<QAction*>())
        if (menu->menu() && menu->text().remove(QLatin1Char('&')) == QStringLiteral("File"))
            for (QAction* action : menu->menu()->actions())
                if (action->text().remove(QLatin1Char('&')) == name)
                    return action;
    return nullptr;
}

// Close (0, as Ctrl+W) or Quit (1) from the File menu right after a Save As of the large log
// began through the save panel: the window waits for the save, then closes, its temporary copy
// and its core going with it. Manual time: the longest stall from the command until the window
// is gone; counter "closed_ms": how long that took (the save's rest included). Alone (0) or
// while gigabytes wait for writeback (2).
void BM_CloseDuringSaveStall(benchmark::State& state) {
    const QString command = state.range(0) == 0 ? QStringLiteral("Close") : QStringLiteral("Quit");
    double closedSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        LargeWindow large;
        if (!large.open()) {
            state.SkipWithError("the log did not open");
            break;
        }
        QAction* action = fileMenuAction(*large.window, command);
        if (!action) {
            state.SkipWithError("no such File item");
            break;
        }
        DiskLoad load(state.range(1));
        const RemovedAtEnd destination{scratch().filePath(
            QStringLiteral("closed-%1-%2-%3.vyr").arg(state.range(0)).arg(state.range(1)).arg(++round))};
        load.renew();
        SaveAsAnswers answers(destination.path);
        large.documents.saveDocumentAs(large.document, large.window);
        if (!large.documents.isSaving(large.document)) {
            state.SkipWithError(("the save did not run on: " + answers.message().toStdString()).c_str());
            break;
        }
        StallWatch watch;
        const auto from = Clock::now();
        watch.since(from);
        action->trigger();
        const bool closed = processEventsUntil(
            [&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return !large.window;
            },
            600);
        const double stall = watch.longestSeconds();
        closedSeconds += std::chrono::duration<double>(Clock::now() - from).count();
        if (!closed || QFileInfo(destination.path).size() != QFileInfo(largeLog()).size()) {
            state.SkipWithError(("the window did not close once saved: " +
                                 answers.message().toStdString())
                                    .c_str());
            break;
        }
        state.SetIterationTime(stall);
    }
    state.SetLabel("goal: 100 ms");
    state.counters["closed_ms"] =
        benchmark::Counter(closedSeconds * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CloseDuringSaveStall)
    ->ArgNames({"quit", "writing"})
    ->ArgsProduct({{0, 1}, {0, 2}})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A new window's recording of the large log's size: logging switched on, then the recording
// file given the large log's bytes (as if the core had logged them), the picker closed.
struct RecordingWindow {
    DocumentController documents;
    CorvaneDocument* document = nullptr;
    DocumentWindow* window = nullptr;

    bool open() {
        setUpDocumentWindows(documents);
        document = documents.newDocument();
        window = qobject_cast<DocumentWindow*>(documents.windowFor(document));
        if (!window || !processEventsUntil([&] { return window->didStartDocument(); }))
            return false;
        window->setShowingDevicePicker(false);
        window->setDataLoggingEnabled(true);
        if (!window->isDataLoggingEnabled())
            return false;
        const int source = ::open(QFile::encodeName(largeLog()).constData(), O_RDONLY | O_CLOEXEC);
        const int recording =
            ::open(QFile::encodeName(document->value().backing->temporaryPath()).constData(),
                   O_WRONLY | O_TRUNC | O_CLOEXEC);
        const bool filled =
            source >= 0 && recording >= 0 && LogFileCopy::transfer(source, recording, {}).ok;
        if (source >= 0)
            ::close(source);
        if (recording >= 0)
            ::close(recording);
        processEventsFor(1);
        return filled;
    }
    ~RecordingWindow() {
        if (window)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tearDownDocumentWindows();
    }
};

// A recording of the large log's size saved through the save panel, then logging switched off:
// the document holds its file's log again, copied back into its temporary file in the
// background. Manual time: the longest stall from the switch until the copy back ended;
// counters "save_start_stall_ms" and "save_copy_stall_ms": the save's, as BM_SaveAsStartStall
// measures them; "copy_back_ms": how long the copy back took. Alone (0), while a large save in
// another window writes to the disk (1) or while gigabytes wait for writeback (2).
void BM_RecordingCopyBackStall(benchmark::State& state) {
    double saveStartStall = 0, saveCopyStall = 0, copyBackSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        RecordingWindow recording;
        if (!recording.open()) {
            state.SkipWithError("the recording could not be made");
            break;
        }
        DiskLoad load(state.range(0));
        const RemovedAtEnd destination{
            scratch().filePath(QStringLiteral("recording-%1.vyr").arg(++round))};
        load.renew();
        const SaveAsRun save = saveAsThroughPanel(recording.documents, recording.document,
                                                  recording.window, destination.path);
        if (!save.failure.isEmpty()) {
            state.SkipWithError(("the save failed: " + save.failure.toStdString()).c_str());
            break;
        }
        saveStartStall = std::max(saveStartStall, save.startStall);
        saveCopyStall = std::max(saveCopyStall, save.copyStall);
        processEventsFor(1);
        load.renew();
        StallWatch watch;
        const auto from = Clock::now();
        watch.since(from);
        recording.window->setDataLoggingEnabled(false);
        VyrLogBacking& backing = *recording.document->value().backing;
        const bool copied = processEventsUntil([&] { return !backing.isCopying(); }, 600);
        const double stall = watch.longestSeconds();
        copyBackSeconds += std::chrono::duration<double>(Clock::now() - from).count();
        if (!copied || !backing.copyFailure().isEmpty()) {
            state.SkipWithError("the copy back did not end well");
            break;
        }
        state.SetIterationTime(stall);
    }
    state.SetLabel("goal: 100 ms; goal save_start_stall_ms: 100; goal save_copy_stall_ms: 100");
    state.counters["save_start_stall_ms"] = saveStartStall * 1000;
    state.counters["save_copy_stall_ms"] = saveCopyStall * 1000;
    state.counters["copy_back_ms"] =
        benchmark::Counter(copyBackSeconds * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RecordingCopyBackStall)
    ->ArgName("writing")
    ->Arg(0)
    ->Arg(2)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Each checkable View menu item toggled off and on again (Distraction-Free on and off): the
// longest stall of either toggle until its slides and fades are over; alone (0), while a
// large save in another window writes to the disk (1) or while gigabytes wait for writeback (2).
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
    DiskLoad load(state.range(1));
    StallWatch watch;
    for (auto _ : state) {
        load.renew();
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
    ->ArgsProduct({benchmark::CreateDenseRange(0, 7, 1), {2, 1, 0}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return AppBench::runBenchmarks(argc, argv);
}
