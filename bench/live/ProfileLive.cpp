// Streams five panes of five traces from the simulated demo device in a 1400 x 900 window
// and prints, on one line, what live plotting costs once every pane's time window is full: the
// process's CPU time as a share of one core, plot canvas paints per pane per second and plot frames
// per pane per second.
//   profile_live [SECONDS] [--threads] [--log-pane] [--screenshot PNG]
// --threads adds the CPU share of every thread to standard error; --log-pane measures with
// the log pane open over the plots; --screenshot saves the window at the end. Run it through scripts/profile-live (release build, Xvfb).
#include "app/appearance/WindowPreferences.h"
#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/shell/ApplicationSetup.h"
#include "app/window/DocumentWindow.h"
#include "core/UserDefaults.h"
#include "plot/PlotCanvas.h"
#include "session/BridgeClient.h"
#include "session/PlotFrameStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

// Counts paint events that reach a plot canvas while recording.
class PaintCountingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool recording = false;
    long paints = 0;

    bool notify(QObject* receiver, QEvent* event) override {
        if (recording && event->type() == QEvent::Paint && qobject_cast<PlotCanvas*>(receiver))
            ++paints;
        return QApplication::notify(receiver, event);
    }
};

void wait(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        wait(20);
    return done();
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of every thread of this process by thread id, with the thread's name.
struct ThreadTime {
    QString name;
    double seconds = 0;
};
std::map<long, ThreadTime> threadCpuSeconds() {
    std::map<long, ThreadTime> out;
    const double tick = double(sysconf(_SC_CLK_TCK));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Fields after the name: state is field 3, utime 14 and stime 15.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        out[tid.toLong()] = {QString::fromUtf8(line.mid(open + 1, close - open - 1)),
                             (fields[11].toDouble() + fields[12].toDouble()) / tick};
    }
    return out;
}

std::vector<ColumnKey> allColumns(const BridgeClient& bridge) {
    std::vector<ColumnKey> keys;
    for (const DeviceInfo& device : bridge.devices())
        for (const StreamInfo& stream : device.streams)
            for (const ColumnInfo& column : stream.columns)
                keys.push_back(column.key);
    return keys;
}

} // namespace

int main(int argc, char** argv) {
    PaintCountingApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    double seconds = 10;
    bool perThread = false;
    bool logPane = false;
    QString screenshot;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--threads"))
            perThread = true;
        else if (args[i] == QLatin1String("--log-pane"))
            logPane = true;
        else if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size())
            screenshot = args[++i];
        else if (args[i].toDouble() > 0)
            seconds = args[i].toDouble();
    }

    QTemporaryDir home;
    UserDefaults::useFile(QDir(home.path()).filePath(QStringLiteral("defaults.json")));
    UserDefaults::shared().setValue(WindowPreferences::showStatusBar, true);
    UserDefaults::shared().setValue(WindowPreferences::showLogPanel, logPane);
    DocumentController documents;
    setUpDocumentWindows(documents);
    CorvaneDocument* document = documents.newDocument();
    auto* window = static_cast<DocumentWindow*>(documents.windowFor(document));
    window->resize(1400, 900);
    window->setShowingDevicePicker(false);
    window->setDataLoggingEnabled(true);
    BridgeClient& bridge = window->bridge();
    AvailableDevice demo;
    demo.url = QStringLiteral("sim://demo");
    demo.label = QStringLiteral("Corvane Demo Hub");
    bridge.connectTo(demo, window->document().value().backing->temporaryPath());
    if (!waitFor([&] { return !bridge.devices().empty(); }, 10000)) {
        std::fprintf(stderr, "profile_live: the simulated device did not connect\n");
        return 1;
    }
    const std::vector<ColumnKey> columns = allColumns(bridge);
    std::vector<PlotPaneRestoreRequest> panes;
    for (std::size_t p = 0; p < 5 && !columns.empty(); ++p) {
        PlotPaneRestoreRequest request{bridge.viewConfig(), {}};
        for (std::size_t c = 0; c < 5; ++c)
            request.columns.push_back(columns[(p * 5 + c) % columns.size()]);
        panes.push_back(request);
    }
    const std::vector<std::int64_t> paneIds = bridge.replacePlotPanes(panes);
    // Measured once the panes are laid out and their windows have filled: a pane costs
    // most with a whole window of samples, which is what a user sees after the first seconds.
    const double windowSeconds = panes.empty() ? 10.0 : panes.front().viewConfig.windowSeconds;
    wait(3000 + int(windowSeconds * 1000));

    // Frames: revisions that reached the store for the five panes.
    long frames = 0;
    bool counting = false;
    std::map<std::int64_t, std::uint64_t> seen;
    QObject::connect(&bridge.plotFrames(), &PlotFrameStore::changed, &app, [&] {
        for (const std::int64_t id : paneIds) {
            const std::uint64_t revision = bridge.plotFrames().revision(id);
            if (seen[id] != revision) {
                seen[id] = revision;
                if (counting)
                    ++frames;
            }
        }
    });

    const auto threadsBefore = threadCpuSeconds();
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    app.recording = counting = true;
    wait(int(seconds * 1000));
    app.recording = counting = false;
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = processCpuSeconds() - cpuBefore;
    const auto threadsAfter = threadCpuSeconds();

    const double paneCount = double(std::max<std::size_t>(paneIds.size(), 1));
    std::printf("cpu %.0f%% of one core, %.1f canvas paints/pane/s, %.1f frames/pane/s "
                "(%zu panes, %.1f s)\n",
                100.0 * cpu / elapsed, double(app.paints) / paneCount / elapsed,
                double(frames) / paneCount / elapsed, paneIds.size(), elapsed);
    std::fflush(stdout);
    if (perThread) {
        std::map<QString, std::pair<double, int>> byName;
        for (const auto& [tid, after] : threadsAfter) {
            const auto before = threadsBefore.find(tid);
            const double used =
                after.seconds - (before == threadsBefore.end() ? 0.0 : before->second.seconds);
            const QString name = tid == long(getpid()) ? QStringLiteral("main") : after.name;
            byName[name].first += used;
            byName[name].second += used > 0 ? 1 : 0;
        }
        for (const auto& [name, usage] : byName)
            if (usage.first > 0)
                std::fprintf(stderr, "  %-20s %5.1f%% (%d busy thread(s))\n", qPrintable(name),
                             100.0 * usage.first / elapsed, usage.second);
    }
    if (!screenshot.isEmpty())
        window->grab().save(screenshot);
    window->confirmDiscardLoggedData = [] { return true; };
    window->setDataLoggingEnabled(false);
    window->close();
    wait(300);
    return 0;
}
