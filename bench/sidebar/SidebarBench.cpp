// Main-thread cost of one live-value update of the stream sidebar: 2 devices x 8 streams x
// 8 columns, every value changed, as the session publishes them (at most five times a second).
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "sidebar/StreamSidebar.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

std::vector<DeviceInfo> devices(double value) {
    std::vector<DeviceInfo> out;
    for (int d = 0; d < 2; ++d) {
        DeviceInfo device;
        device.url = "sim://bench";
        device.route = d == 0 ? "/" : "/1";
        device.meta.name = QString("Board %1").arg(d);
        for (int s = 0; s < 8; ++s) {
            StreamInfo stream;
            stream.streamId = std::uint8_t(s + 1);
            stream.name = QString("Stream %1").arg(s);
            stream.nColumns = 8;
            stream.effectiveSamplingRate = 100;
            for (int c = 0; c < 8; ++c)
                stream.columns.push_back(ColumnInfo{{device.route, stream.streamId, c},
                                                    QString("col%1").arg(c),
                                                    "V",
                                                    "f32",
                                                    "",
                                                    value + c * 0.1 + s});
            device.streams.push_back(stream);
        }
        out.push_back(device);
    }
    return out;
}

void BM_SidebarLiveUpdate(benchmark::State& state) {
    QTemporaryDir dir;
    UserDefaults::useFile(dir.filePath("defaults.json"));
    ManualScheduler scheduler;
    BridgeClient bridge(scheduler);
    StreamSidebar sidebar(bridge);
    sidebar.resize(320, 900);
    sidebar.show();
    bridge.handleMetadataDevices(MetadataEvent{devices(0)});
    QCoreApplication::processEvents();
    double value = 1;
    for (auto _ : state) {
        // One published read-out: every column gets a new value, then the 0.2 s throttle
        // releases them as one update of the device list.
        value += 0.37;
        StreamValuesEvent event;
        for (const auto& device : bridge.devices())
            for (const auto& stream : device.streams)
                for (const auto& column : stream.columns)
                    event.values.push_back({column.key, value});
        bridge.handleStreamValuesEvent(event, {});
        scheduler.advanceSeconds(0.2);
        QCoreApplication::processEvents(); // include the repaint the update causes
    }
    state.counters["columns"] = 128;
}
BENCHMARK(BM_SidebarLiveUpdate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
