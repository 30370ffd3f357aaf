// Drives the real application against the simulated core and saves window pictures, for
// looking at the result by eye (not a test: run by hand under Xvfb).
//   app_screenshots <output folder>
#include "app/appearance/WindowPreferences.h"
#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/shell/ApplicationSetup.h"
#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/DocumentWindow.h"
#include "app/window/ExportFlow.h"
#include "app/window/PopoutWindows.h"
#include "core/UserDefaults.h"
#include "plot/PlotCanvas.h"
#include "session/BridgeClient.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerController.h"
#include "sidebar/DevicePickerRows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace WP = WindowPreferences;

namespace {

// The folder every picture and the defaults file go to; main sets it once from the first argument,
// or the temporary folder, before anything is saved.
QString outDir;

// Times every paint of a plot canvas on the main thread, for the five-pane figures.
class PaintTimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Only while this is true are canvas paints timed; main turns it on for ten seconds once the
    // five panes have settled.
    bool recording = false;
    std::vector<double> paintMilliseconds;

    // Times only paint events sent to a plot canvas, the whole dispatch included; every other
    // event, and every event while not recording, passes straight through untimed.
    bool notify(QObject* receiver, QEvent* event) override {
        if (!recording || event->type() != QEvent::Paint || !qobject_cast<PlotCanvas*>(receiver))
            return QApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        paintMilliseconds.push_back(double(timer.nsecsElapsed()) / 1e6);
        return handled;
    }

    // Sorts the times in place and picks each quantile by truncating its index: with 21 paints the
    // median is index 10 and p95 is index int(0.95*20) = 19. With no paints it prints nothing,
    // which also keeps size() - 1 from wrapping.
    void report() {
        auto& ms = paintMilliseconds;
        if (ms.empty())
            return;
        std::sort(ms.begin(), ms.end());
        const auto at = [&](double q) { return ms[std::size_t(q * double(ms.size() - 1))]; };
        std::fprintf(stderr,
                     "plot canvas paint on the main thread: %zu paints, median %.2f ms, "
                     "p95 %.2f ms, max %.2f ms\n",
                     ms.size(), at(0.5), at(0.95), ms.back());
    }
};

// Waits for a state the next picture needs; a wait that runs out is said, so a picture
// taken too early is known as such.
template <typename Condition> void waitFor(const char* what, int ms, Condition condition) {
    // qWaitFor keeps the event loop running while it polls; on timeout only a line is printed and
    // the caller goes on.
    if (!QTest::qWaitFor(condition, ms))
        std::fprintf(stderr, "gave up waiting for %s after %d ms\n", what, ms);
}

// The 300 ms turn lets pending layouts and repaints land before the widget is rendered into the
// file named inside outDir.
void save(QWidget* w, const QString& name) {
    QTest::qWait(300);
    const QString path = QDir(outDir).filePath(name);
    w->grab().save(path);
    std::fprintf(stderr, "saved %s\n", qPrintable(path));
}

// Up to `count` keys from the stream at position `stream` in a device's list (a position, not a
// stream id). Devices with too few streams, or no columns there, are skipped; the first device
// that gives any column ends the search even with fewer than `count`.
std::vector<ColumnKey> columnsOf(const BridgeClient& b, std::size_t stream, std::size_t count) {
    std::vector<ColumnKey> keys;
    for (const DeviceInfo& d : b.devices()) {
        if (d.streams.size() <= stream)
            continue;
        for (const ColumnInfo& c : d.streams[stream].columns) {
            keys.push_back(c.key);
            if (keys.size() == count)
                return keys;
        }
        if (!keys.empty())
            return keys;
    }
    return keys;
}

} // namespace

// The pictures follow one window through picker, failed attempt, connection, panes, popout, save
// and export, then the saved log reopened; two environment variables add figures, and the axes one
// ends the run early.
int main(int argc, char** argv) {
    PaintTimingApplication app(argc, argv);
    // Closing the streaming window must not quit before the reopened log is pictured.
    QApplication::setQuitOnLastWindowClosed(false);
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    // Preferences are read and written in a file inside the output folder.
    UserDefaults::useFile(QDir(outDir).filePath("defaults.json"));
    UserDefaults::shared().setValue(WP::showStatusBar, true);
    if (qEnvironmentVariableIsSet("SHOT_THEME"))
        UserDefaults::shared().setValue(WP::theme, qEnvironmentVariable("SHOT_THEME"));
    DocumentController documents;
    setUpDocumentWindows(documents);

    // 1. A new window with the device picker.
    CorvaneDocument* doc = documents.newDocument();
    auto* w = static_cast<DocumentWindow*>(documents.windowFor(doc));
    w->resize(1400, 900);
    QTest::qWait(1500);
    save(w, "01-picker.png");

    // 1b. A failed attempt: the progress panel under the list, its message cut at two lines.
    if (auto* picker = qobject_cast<DevicePicker*>(w->content().pickerLayer().card())) {
        AvailableDevice unreachable;
        unreachable.url = QStringLiteral("tcp://a-device-with-a-rather-long-host-name.example."
                                         "invalid:5555/and/a/path/that/goes/on/for/a/while");
        // An unreachable address gives the failed state; its panel is cleared after the picture so
        // later ones don't show it.
        picker->controller().connectDevice(unreachable);
        waitFor("the failed attempt", 5000, [&] {
            return w->bridge().connectionProgress().phase == ConnectionProgress::Phase::failed;
        });
        save(w, "01b-picker-failed.png");
        w->bridge().clearConnectionProgress();
    }

    // 2. The demo hub chosen in the picker with Return: its first connection shows the
    // default pane. Then logging into the document.
    BridgeClient& b = w->bridge();
    const QString demo = QStringLiteral("sim://demo");
    // The picker is looked up afresh, and Return on the clicked row connects it as a user would.
    if (auto* picker = w->findChild<DevicePicker*>()) {
        waitFor("the demo row", 10000, [&] { return picker->rowFor(demo) != nullptr; });
        if (DevicePickerRow* row = picker->rowFor(demo)) {
            QTest::mouseClick(row, Qt::LeftButton);
            QTest::keyClick(picker, Qt::Key_Return);
        }
    }
    // Connected means devices have arrived and the picker has closed.
    waitFor("the connection", 10000,
            [&] { return !b.devices().empty() && !w->isShowingDevicePicker(); });
    QTest::qWait(2500);
    save(w, "02a-first-connection.png");
    w->setDataLoggingEnabled(true);
    // A second pane takes up to three columns of stream position 1; a third takes one column of
    // position 0, or the second's columns if none, and is turned to FFT.
    const auto second = columnsOf(b, 1, 3);
    if (!second.empty())
        b.addPlotPane(second);
    const auto third = columnsOf(b, 0, 1);
    if (auto id = b.addPlotPane(third.empty() ? second : third))
        b.setViewMode(PlotMode::fft, *id);
    if (qEnvironmentVariableIsSet("CORVANE_SCREENSHOT_FIVE_PANES")) {
        // Five panes of five traces, for the plot profiler's paint figures.
        std::vector<ColumnKey> all;
        for (const DeviceInfo& device : b.devices())
            for (const StreamInfo& stream : device.streams)
                for (const ColumnInfo& column : stream.columns)
                    all.push_back(column.key);
        std::vector<PlotPaneRestoreRequest> panes;
        // Pane p takes columns p*5 to p*5+4, wrapping: with 12 columns pane 2 takes 10, 11, 0, 1,
        // 2. No columns means no panes.
        for (std::size_t p = 0; p < 5 && !all.empty(); ++p) {
            PlotPaneRestoreRequest request{b.viewConfig(), {}};
            for (std::size_t c = 0; c < 5; ++c)
                request.columns.push_back(all[(p * 5 + c) % all.size()]);
            panes.push_back(request);
        }
        b.replacePlotPanes(panes);
        // The two seconds before recording keep the panes' first paints out of the figures.
        QTest::qWait(2000);
        app.recording = true;
        QTest::qWait(10000);
        app.recording = false;
        app.report();
        save(w, "07-five-panes.png");
    }
    if (qEnvironmentVariableIsSet("CORVANE_SCREENSHOT_AXES")) {
        // Axis labels: four traces on their own labelled axes above an FFT pane, then with
        // the capture pane open, then in a small window.
        std::vector<ColumnKey> firsts;
        // Up to four columns with units, each taken only when its stream or route differs from the
        // last one taken, so neighbouring traces come from different streams.
        for (const DeviceInfo& device : b.devices())
            for (const StreamInfo& stream : device.streams)
                for (const ColumnInfo& column : stream.columns)
                    if (!column.units.isEmpty() && firsts.size() < 4 &&
                        (firsts.empty() || firsts.back().streamId != column.key.streamId ||
                         firsts.back().route != column.key.route))
                        firsts.push_back(column.key);
        // The first pane shows all those columns with axis labels on; the second shows the first
        // of them as FFT.
        b.replacePlotPanes({PlotPaneRestoreRequest{b.viewConfig(), firsts},
                            PlotPaneRestoreRequest{b.viewConfig(), {firsts.front()}}});
        QTest::qWait(500);
        w->setIndependentAxisLabels(b.plotPanes().front().id, true);
        b.setViewMode(PlotMode::fft, b.plotPanes().back().id);
        QTest::qWait(4000);
        save(w, "08-axes-labels.png");
        // Only while no capture view is active is one opened, so at most one opens.
        for (const DeviceInfo& device : b.devices())
            for (const RpcInfo& rpc : device.rpcs)
                if (rpc.name == QLatin1String("waveform.capture") && !w->activeCaptureRPCID())
                    w->openCaptureView(rpc);
        QTest::qWait(3000);
        save(w, "09-axes-capture.png");
        // Shrinks to 820 by 640, never below the window's minimum size.
        w->resize(std::max(w->minimumWidth(), 820), std::max(w->minimumHeight(), 640));
        QTest::qWait(3000);
        save(w, "10-axes-small.png");
        return 0;
    }
    // The log panel is shown for this one picture and hidden again.
    UserDefaults::shared().setValue(WP::showLogPanel, true);
    QTest::qWait(4000);
    save(w, "02-live.png");
    UserDefaults::shared().setValue(WP::showLogPanel, false);

    // 3. A pane popped out keeps streaming.
    if (!b.plotPanes().empty()) {
        const std::int64_t id = b.plotPanes().front().id;
        w->popOutPlot(id);
        QTest::qWait(2500);
        // The popout picture is taken only if the pane really popped out; the window's picture is
        // taken either way.
        if (PopoutWindow* popout = w->popouts().plotPopout(id))
            save(popout, "03-popout.png");
        save(w, "03-window-without-popped-pane.png");
        w->popouts().closeAllPlotPopouts();
    }

    // 4. Save, export, and reopen the saved log for inspection.
    QTest::qWait(2000);
    const QString saved = QDir(outDir).filePath("run.vyr");
    // An older file at the path is removed first so the save writes it anew.
    QFile::remove(saved);
    // The close question is answered with discard and the save path is given without a dialog; the
    // other two prompts are left null.
    documents.setPrompts(
        {[](CorvaneDocument*, QWidget*) { return DocumentController::SaveAnswer::discard; },
         [&](QWidget*, const QString&) { return saved; }, nullptr, nullptr});
    documents.saveDocument(doc, w);
    // A large log saves in the background, so this waits up to a minute for it to end.
    waitFor("the save", 60000,
            [&] { return !documents.isSaving(doc); }); // a large log is saved in the background
    w->exportFlow().handleExportDestination(QDir(outDir).filePath("run.csv"));
    // Each export is waited out until the status leaves "exporting" before the next one starts.
    waitFor("the export", 20000, [&] { return b.statusState() != "exporting"; });
    w->exportFlow().handleExportDestination(QDir(outDir).filePath("run.h5"));
    waitFor("the export", 20000, [&] { return b.statusState() != "exporting"; });
    std::fprintf(stderr, "export status: %s (%s)\n", qPrintable(b.status()),
                 qPrintable(b.statusState()));
    save(w, "04-after-export.png");
    // Turning logging off would otherwise ask before discarding the logged data.
    w->confirmDiscardLoggedData = [] { return true; };
    w->setDataLoggingEnabled(false);
    w->close();

    QTest::qWait(500);
    CorvaneDocument* inspected = documents.openDocument(saved);
    if (inspected) {
        auto* iw = static_cast<DocumentWindow*>(documents.windowFor(inspected));
        iw->resize(1400, 900);
        // A playback end above zero shows the log has been read.
        waitFor("the opened log", 10000, [&] { return iw->bridge().playbackEnd() > 0; });
        QTest::qWait(2000);
        save(iw, "05-inspect.png");
        auto* slider = iw->findChild<QSlider*>();
        if (slider && slider->isEnabled()) {
            // A third of the slider's range shows the log scrubbed away from its start.
            slider->setValue(slider->maximum() / 3);
            QTest::qWait(2000);
            save(iw, "06-inspect-scrubbed.png");
        }
        iw->close();
    }
    return 0;
}
