/*
 * Measures how fast a stream-values event decodes from a compact typed binary encoding against the
 * same event as a JSON line, at 16 and 256 values. Each benchmark builds its event once, then
 * decodes it repeatedly into a handler that ignores every callback except stream values and decode
 * failures, which it counts.
 */
#include "core/JsonEventDecoder.h"
#include "core/RuntimeEventReader.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

class CountingHandler final : public RuntimeEventHandler {
public:
    void handleStatusEvent(const StatusEvent&) override {}
    void handleErrorEvent(const ErrorEvent&) override {}
    void handleDeviceList(const DeviceListEvent&) override {}
    void handleMetadataDevices(const MetadataEvent&) override {}
    void handlePlaybackEvent(const PlaybackEvent&) override {}
    void handleLogProgressEvent(const LogProgressEvent&) override {}
    void handleStreamValuesEvent(const StreamValuesEvent& e, const RuntimeEventReceipt&) override {
        values += e.values.size();
    }
    void handleViewDataEvent(const ViewDataEvent&) override {}
    void handleExportResult(const ExportResultEvent&) override {}
    void handleLogMessage(const VyrLogMessageEvent&) override {}
    void handleRpcResult(const RpcResultEvent&) override {}
    void handleRpcInvalidated(const RpcInvalidatedEvent&) override {}
    void handleDeviceEvent(const DeviceEventEvent&) override {}
    void handleActiveColumns(const std::set<ColumnKey>&) override {}
    void handleBinaryPlotFrame(const QByteArray&) override {}
    void handleDecodeFailure(const QString&) override { ++failures; }
    std::size_t values = 0;
    std::size_t failures = 0;
};

// The width comes from T, so callers name the type explicitly: append<std::uint16_t>(bytes, 8)
// writes two bytes, not an int's four.
template <typename T> void append(QByteArray& bytes, T value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value); // little-endian host
}

QByteArray typedStreamValues(int count) {
    QByteArray bytes;
    append<std::uint16_t>(bytes, 8);
    append<std::uint32_t>(bytes, std::uint32_t(count));
    // Each entry is a length-prefixed route, one byte, a 64-bit index and a double; i = 2 gives
    // route "/2", index 2 and value 0.5.
    for (int i = 0; i < count; ++i) {
        const QByteArray route = "/" + QByteArray::number(i % 3);
        append<std::uint32_t>(bytes, std::uint32_t(route.size()));
        bytes.append(route);
        append<std::uint8_t>(bytes, 1);
        append<std::int64_t>(bytes, i);
        append<double>(bytes, 0.25 * i);
    }
    return bytes;
}

QByteArray jsonStreamValues(int count) {
    QByteArray line = R"({"type":"streamValues","values":[)";
    for (int i = 0; i < count; ++i) {
        if (i)
            line += ',';
        // Carries the same entries as the typed form, with streamId fixed at 1; i = 1 gives route
        // "/1", columnIndex 1 and value 0.25.
        line += R"({"key":{"route":"/)" + QByteArray::number(i % 3) +
                R"(","streamId":1,"columnIndex":)" + QByteArray::number(i) + R"(},"value":)" +
                QByteArray::number(0.25 * i) + "}";
    }
    return line + "]}";
}

void BM_TypedStreamValues(benchmark::State& state) {
    const QByteArray event = typedStreamValues(int(state.range(0)));
    CountingHandler handler;
    for (auto _ : state)
        handleTypedEvent(event, handler);
    // The count grows over every iteration, so items per second is values decoded per second; it
    // stays zero if every decode failed.
    state.SetItemsProcessed(std::int64_t(handler.values));
    state.counters["failures"] = double(handler.failures);
}

void BM_JsonStreamValues(benchmark::State& state) {
    const QByteArray line = jsonStreamValues(int(state.range(0)));
    CountingHandler handler;
    for (auto _ : state)
        handleJsonEventLine(line, handler);
    state.SetItemsProcessed(std::int64_t(handler.values));
    state.counters["failures"] = double(handler.failures);
}

} // namespace

BENCHMARK(BM_TypedStreamValues)->Arg(16)->Arg(256);
BENCHMARK(BM_JsonStreamValues)->Arg(16)->Arg(256);
BENCHMARK_MAIN();
