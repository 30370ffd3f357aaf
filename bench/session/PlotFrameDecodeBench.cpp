// Decoding binary plot frames of 5 series x 4,000 points, beside a plain copy of the same
// bytes. The decoder should stay within 3x of the copy.
#include "session/PlotFrameDecoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The frame holds 5 × 4,000 = 20,000 points, and both ns_per_point counters divide by this
// product. Each series adds 21 header bytes plus 16 bytes per point.
constexpr int seriesCount = 5;
constexpr int pointsPerSeries = 4000;

// Appends the n raw bytes of the object at p in host byte order, with no conversion.
void put(std::vector<std::uint8_t>& out, const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// The host is little-endian on every platform we build for; the frame is written as-is.
std::vector<std::uint8_t> makeFrame() {
    std::vector<std::uint8_t> out;
    const std::uint8_t mode = 0, flags = 1;
    const std::uint16_t version = 2;
    const std::uint32_t pane = 1, count = seriesCount;
    const double end = 10.0;
    // Header fields are 1+1+2+4+4+8 = 20 bytes, so the whole frame is 20 + 5 × (21 + 4,000 × 16) =
    // 320,125 bytes.
    put(out, &mode, 1);
    put(out, &flags, 1);
    put(out, &version, 2);
    put(out, &pane, 4);
    put(out, &count, 4);
    put(out, &end, 8);
    for (int s = 0; s < seriesCount; ++s) {
        // Only the two characters are written, after their length of 2, so the terminating zero
        // never reaches the frame.
        const char route[] = "/0";
        const std::uint16_t length = 2;
        const std::uint8_t stream = 1;
        // The series index is the column, so the five series differ in column 0 to 4 and in their
        // sine frequency.
        const std::uint32_t column = std::uint32_t(s);
        const double rate = 1000;
        const std::uint32_t points = pointsPerSeries;
        put(out, &length, 2);
        put(out, route, 2);
        put(out, &stream, 1);
        put(out, &column, 4);
        put(out, &rate, 8);
        put(out, &points, 4);
        for (int i = 0; i < pointsPerSeries; ++i) {
            // x steps by 1 ms, from 0 to 3.999, which matches the rate of 1000 written above.
            const double x = i / 1000.0;
            const double y = std::sin(x * (s + 1));
            put(out, &x, 8);
            put(out, &y, 8);
        }
    }
    return out;
}

void BM_DecodePlotFrame(benchmark::State& state) {
    // The frame is built once, before the timed loop, so only decoding is measured.
    const std::vector<std::uint8_t> frame = makeFrame();
    // The key is ignored and every column gets the same name and unit, so no lookup cost enters
    // the timing.
    const PlotSeriesNamer namer = [](const ColumnKey& key) {
        return std::make_pair(QStringLiteral("Board imu.column"), QStringLiteral("V"));
    };
    state.SetLabel("floor: BM_CopyPlotFrameBytes");
    for (auto _ : state) {
        PlotFrameDecodeResult result = decodeBinaryPlotFrame(frame.data(), frame.size(), namer);
        benchmark::DoNotOptimize(result);
    }
    // kIsRate divides by elapsed time and kInvert takes the reciprocal, so the counter shows time
    // per point. For example, 2 ms per iteration over 20,000 points reads as 100 ns.
    state.counters["ns_per_point"] =
        benchmark::Counter(double(seriesCount * pointsPerSeries) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(std::int64_t(frame.size()) * state.iterations());
}
BENCHMARK(BM_DecodePlotFrame);

// The floor: copying the same bytes into a fresh buffer.
void BM_CopyPlotFrameBytes(benchmark::State& state) {
    const std::vector<std::uint8_t> frame = makeFrame();
    for (auto _ : state) {
        // A fresh vector is allocated on each iteration, so that allocation is part of what the
        // floor times.
        std::vector<std::uint8_t> copy(frame.size());
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(copy.data());
        // ClobberMemory makes the copied bytes count as written, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_point"] =
        benchmark::Counter(double(seriesCount * pointsPerSeries) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(std::int64_t(frame.size()) * state.iterations());
}
BENCHMARK(BM_CopyPlotFrameBytes);

} // namespace

BENCHMARK_MAIN();
