// The log pane with a full log: one more message (and one trimmed) must stay cheap.
#include "core/DeferredScheduler.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "settings/LogSidebar.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QListView>

namespace {

void BM_LogPaneAppendToFullLog(benchmark::State& state) {
    // The argument is both the line limit and the number of prefilled lines, so the log is already
    // full (1,000 or 100,000 lines) before timing starts.
    const auto lines = state.range(0);
    UserDefaults::shared().setValue("view.logMessageLineLimit", qint64(lines));
    ManualScheduler scheduler;
    BridgeClient bridge(scheduler);
    for (qint64 i = 0; i < lines; ++i)
        bridge.appendLogMessage("/1", double(i) * 0.01, QStringLiteral("sample message %1").arg(i));
    LogSidebar pane(bridge);
    pane.resize(360, 600);
    pane.show();
    // Lets the pane take in the prefilled log before the timed loop, so that cost is not counted.
    QApplication::processEvents();
    // Numbering continues after the prefill, so each timed message has a new text and a later
    // timestamp.
    qint64 next = lines;
    for (auto _ : state) {
        bridge.appendLogMessage("/1", double(next) * 0.01,
                                QStringLiteral("sample message %1").arg(next));
        ++next;
        QApplication::processEvents();
        benchmark::DoNotOptimize(pane.model()->rowCount());
    }
}
BENCHMARK(BM_LogPaneAppendToFullLog)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform so no display is needed, but a value already set in the
    // environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings go to a file in the temporary folder, so the limit written by the benchmark lands
    // there.
    UserDefaults::useFile(QDir::temp().filePath(QStringLiteral("settings-bench-defaults.json")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
