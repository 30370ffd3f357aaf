// Logging and export speed of the log library.
//   vyrlog_bench [--benchmark_filter=...]    files go to $VYRLOG_BENCH_DIR, else $TMPDIR, else /tmp
#include "simcore/vyrlog/VyrExport.h"
#include "simcore/vyrlog/VyrLogReader.h"
#include "simcore/vyrlog/VyrLogWriter.h"
#include "tests/support/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::filesystem::path benchFolder() {
    // Tried in order: VYRLOG_BENCH_DIR, then TMPDIR. A variable that is set but empty counts as
    // unset.
    for (const char* name : {"VYRLOG_BENCH_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "/tmp";
}

// One stream, id 1, at 1 MHz, with three columns: ch0 and ch1 as i24 in "counts", and ch2 as f32
// in "V".
VyrDeviceInfo highRateDevice() {
    VyrDeviceInfo device;
    device.name = "Bench";
    VyrStreamInfo stream;
    stream.id = 1;
    stream.name = "adc";
    stream.samplingRate = 1'000'000;
    stream.decimation = 1;
    const VyrDataType types[] = {VyrDataType::i24, VyrDataType::i24, VyrDataType::f32};
    for (std::uint8_t i = 0; i < 3; ++i) {
        VyrColumnInfo c;
        c.index = i;
        c.dataType = static_cast<std::uint8_t>(types[i]);
        c.name = "ch" + std::to_string(i);
        c.units = i == 2 ? "V" : "counts";
        stream.columns.push_back(c);
    }
    device.streams.push_back(stream);
    return device;
}

// Writes `rows` rows of the high-rate stream in batches of `batch`, as the core's worker
// would per tick. Returns false on a write error.
bool writeLog(const std::string& path, std::size_t rows, std::size_t batch) {
    VyrLogWriter writer;
    if (!writer.open(path) || !writer.addDevice(highRateDevice(), 1'700'000'000))
        return false;
    // Looks up the handle of stream 1 on route "/" that addDevice registered just above.
    const VyrStreamHandle h = *writer.stream("/", 1);
    // Holds one batch of rows, with three interleaved values per row, and is reused for every
    // batch.
    std::vector<double> values(batch * 3);
    for (std::size_t done = 0; done < rows;) {
        // The last batch may be short. For example, 250 rows in batches of 100 are written as 100,
        // 100 and 50.
        const std::size_t n = std::min(batch, rows - done);
        for (std::size_t i = 0; i < n; ++i) {
            const double x = double(done + i);
            // fmod keeps magnitudes below 8e6, inside the signed 24-bit range of ±8,388,608. The
            // second column is the negated form of a different ramp.
            values[i * 3] = std::fmod(x * 37, 8e6);
            values[i * 3 + 1] = -std::fmod(x * 11, 8e6);
            values[i * 3 + 2] = x * 1e-3;
        }
        if (!writer.appendRows(h, values.data(), n))
            return false;
        done += n;
    }
    // The run counts as written only if closing also succeeds.
    return writer.close();
}

void BM_LogHighRateStream(benchmark::State& state) {
    const std::size_t rows = 2'000'000;
    const std::size_t batch = static_cast<std::size_t>(state.range(0));
    // Every iteration writes to the same path, so each write replaces the last log.
    const std::string path = benchFolder() / "vyrlog-bench-live.vyr";
    for (auto _ : state) {
        if (!writeLog(path, rows, batch))
            state.SkipWithError("could not write the log");
    }
    // Both figures count rows (three values each): 2,000,000 per iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
    state.counters["samples/s"] =
        benchmark::Counter(double(state.iterations() * rows), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
// Real time is used because file I/O waits outside CPU time. Batches of 100 and 10,000 rows
// compare per-call overhead.
BENCHMARK(BM_LogHighRateStream)->Arg(100)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// A plain sequential write() of `bytes` bytes in 1 MiB pieces, synced like an export.
double plainWriteSeconds(const std::string& path, std::uint64_t bytes) {
    std::vector<char> block(1 << 20, 'x');
    // The timing covers open, every write, fsync and close.
    const auto begin = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (std::uint64_t done = 0; fd >= 0 && done < bytes;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), bytes - done));
        const ssize_t w = ::write(fd, block.data(), n);
        // A failed or zero-length write ends the loop early, so the time can cover fewer bytes
        // than asked for.
        if (w <= 0)
            break;
        done += static_cast<std::uint64_t>(w);
    }
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::filesystem::remove(path);
    return seconds;
}

// 10,000,000 rows of three columns make 30,000,000 samples.
constexpr std::size_t exportRows = 10'000'000;

const std::string& exportSource() {
    // The static local runs this lambda once, on first use. Later calls and benchmarks reuse the
    // same file, and main removes it at exit.
    static const std::string path = [] {
        const std::string p = benchFolder() / "vyrlog-bench-10M.vyr";
        writeLog(p, exportRows, 10'000);
        return p;
    }();
    return path;
}

void BM_Export(benchmark::State& state) {
    const auto format = static_cast<VyrExportFormat>(state.range(0));
    // Called before PeakMemory is created, so writing the source on first use stays out of the
    // memory figure.
    const std::string source = exportSource();
    const std::string out =
        benchFolder() / (format == VyrExportFormat::csv ? "vyrlog-bench.csv" : "vyrlog-bench.h5");
    VyrExportResult result;
    double exportSeconds = 0;
    // The memory an export needs above what the process held before it, at its peak.
    PeakMemory memory;
    for (auto _ : state) {
        // Only the export call itself is timed, and the time is summed over all iterations.
        const auto begin = std::chrono::steady_clock::now();
        result = vyrExportLog(source, out, format);
        exportSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (!result.ok)
            state.SkipWithError(result.error.c_str());
    }
    const double peakMB = double(memory.growth()) / 1e6;
    // Outside the timed loop: the floor for the same number of bytes.
    const double floorSeconds =
        plainWriteSeconds(benchFolder() / "vyrlog-bench-floor.bin", result.bytes);
    const double mb = double(result.bytes) / 1e6;
    state.counters["log_MB"] = double(std::filesystem::file_size(source)) / 1e6;
    state.counters["peak_MB"] = peakMB;
    state.counters["rows"] = double(result.rows);
    state.counters["samples"] = double(exportRows * 3);
    state.counters["out_MB"] = mb;
    // For example, 300 MB written twice in 6 s of export time gives 100 MB/s.
    state.counters["export_MB/s"] = mb * double(state.iterations()) / exportSeconds;
    state.counters["write_floor_MB/s"] = mb / floorSeconds;
    // Export throughput over floor throughput. For example, 100 MB/s against 500 MB/s gives 0.2.
    state.counters["export/floor"] =
        (mb * double(state.iterations()) / exportSeconds) / (mb / floorSeconds);
    std::filesystem::remove(out);
}
// Runs each format exactly twice.
BENCHMARK(BM_Export)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

// Opening (indexing) the 10M-sample log and reading one column whole, as playback does for a
// window, beside a plain read() of the file.
void BM_OpenAndReadColumn(benchmark::State& state) {
    const std::string source = exportSource();
    std::size_t samples = 0;
    // Reused, as a playback buffer would be: first touches of fresh pages are not the reader's.
    std::vector<VyrSample> out;
    out.reserve(exportRows);
    std::fill_n(reinterpret_cast<char*>(out.data()), exportRows * sizeof(VyrSample), 0);
    for (auto _ : state) {
        // A new reader is made each iteration, so opening and indexing are part of every timed
        // pass.
        VyrLogReader reader;
        if (!reader.open(source)) {
            state.SkipWithError(reader.error().c_str());
            break;
        }
        // clear keeps the reserved capacity, so reading refills the same storage.
        out.clear();
        // Column index 2 is the f32 column. The infinite bounds take it across all time.
        reader.readColumn({"/", 1, 2}, -INFINITY, INFINITY, out);
        samples = out.size();
    }
    const double mb = double(std::filesystem::file_size(source)) / 1e6;
    // The plain read is timed once, after the loop. It reads in 1 MiB pieces until it gets zero or
    // an error.
    const auto begin = std::chrono::steady_clock::now();
    std::vector<char> block(1 << 20);
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd >= 0 && ::read(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0)
        ::close(fd);
    const double readSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.counters["samples"] = double(samples);
    // File size per iteration over the elapsed time gives the log's MB/s.
    state.counters["log_MB/s"] =
        benchmark::Counter(mb * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["read_floor_MB/s"] = mb / readSeconds;
}
BENCHMARK(BM_OpenAndReadColumn)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removes the shared 10M-row source after every benchmark has run.
    std::filesystem::remove(benchFolder() / "vyrlog-bench-10M.vyr");
    return 0;
}
