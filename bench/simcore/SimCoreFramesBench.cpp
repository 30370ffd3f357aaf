// One pane of five series per call, at window lengths up to the longest the session allows
// (1000 s at 200 Hz = 200,000 samples per series): time series with min/max decimation to
// 800 px, raw, and FFT. Prints samples per second alongside.
#include "simcore/PlotFrames.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace simcore;

namespace {

std::vector<SeriesSamples> fiveSeries(size_t samples) {
    std::vector<SeriesSamples> series(5);
    for (size_t s = 0; s < series.size(); ++s) {
        series[s].column = PaneColumn{"/1/0", 1, s};
        series[s].sampleRate = 200;
        series[s].t.resize(samples);
        series[s].v.resize(samples);
        for (size_t i = 0; i < samples; ++i) {
            series[s].t[i] = static_cast<double>(i + 1) / 200;
            series[s].v[i] = std::sin(0.01 * static_cast<double>(i) * static_cast<double>(s + 1));
        }
    }
    return series;
}

void runPane(benchmark::State& state, uint8_t mode, uint8_t decimation) {
    const auto samples = static_cast<size_t>(state.range(0));
    const auto input = fiveSeries(samples);
    PaneConfig pane;
    pane.mode = mode;
    pane.decimation = decimation;
    pane.detrend = 3;
    pane.windowSeconds = static_cast<double>(samples) / 200;
    for (auto _ : state) {
        auto points = panePoints(pane, input);
        auto frame = encodePlotFrame(0, mode, pane.windowSeconds, points);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 5 * state.range(0));
}

void BM_TimeSeriesFpcs(benchmark::State& state) {
    runPane(state, 0, 1);
}
void BM_TimeSeriesRaw(benchmark::State& state) {
    runPane(state, 0, 0);
}
void BM_Spectrum(benchmark::State& state) {
    runPane(state, 1, 1);
}

} // namespace

BENCHMARK(BM_TimeSeriesFpcs)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeSeriesRaw)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spectrum)->Arg(2000)->Arg(200000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
