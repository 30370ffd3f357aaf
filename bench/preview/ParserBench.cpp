// Preview parser throughput against plain read() of the same file. Each log is generated
// (about 210 MB) in a private temporary folder and removed afterwards. Cases that read the
// whole file:
//   neverTaken: the chosen column's segment has decimation 0, so no sample is ever taken;
//   allNaN:     every value of the chosen column is NaN, so every record is read and dropped;
//   smallPackets: 24-byte packets of another stream, the per-packet cost at its worst.
// The summary at the end prints MB/s beside read() for each and checks the goal of at least
// half the read() speed on the worst case named by the goal, neverTaken.
#include "preview/VYRFileAccess.h"
#include "preview/VYRLogPreviewParser.h"
#include "tests/preview/VyrLogBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kTargetSize = 210'000'000;

std::string scratchDir() {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/corvane-preview-bench-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!::mkdtemp(buffer.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        return std::string(buffer.data());
    }();
    return dir;
}

VyrLogBuilder header(std::uint32_t decimation) {
    VyrLogBuilder log;
    log.device({}, "Bench Hub", "B-1", "0000", 2);
    log.stream({}, 1, "vector", 3, 1, 12);
    log.segment({}, 1, 0, 0, 1000, decimation);
    log.column({}, 1, 0, 0x42, "x", "nT");
    log.column({}, 1, 1, 0x42, "y", "nT");
    log.column({}, 1, 2, 0x42, "z", "nT");
    log.stream({}, 2, "status", 1, 1, 4);
    log.segment({}, 2, 0, 0, 10, 1);
    log.column({}, 2, 0, 0x40, "ticks");
    return log;
}

std::string generate(const std::string& name) {
    const std::string path = scratchDir() + "/" + name + ".vyr";
    VyrLogBuilder log;
    if (name == "neverTaken" || name == "allNaN") {
        log = header(name == "neverTaken" ? 0 : 1);
        RecordWriter records;
        for (int r = 0; r < 80; ++r) {
            const float x = name == "allNaN" ? std::numeric_limits<float>::quiet_NaN() : float(r);
            records.f32(x).f32(1).f32(2);
        }
        std::uint32_t n = 0;
        while (log.size() < kTargetSize) {
            log.samples({}, 1, n & 0xffffff, 0, records.bytes());
            n += 80;
        }
    } else {
        log = header(1);
        RecordWriter tick;
        tick.u32(7).u32(8).u32(9).u32(10).u32(11);
        std::uint32_t n = 0;
        while (log.size() < kTargetSize)
            log.samples({3}, 2, n++ & 0xffffff, 0, tick.bytes());
    }
    log.writeTo(path);
    return path;
}

const std::string& logFile(const std::string& name) {
    static std::map<std::string, std::string> files;
    auto it = files.find(name);
    if (it == files.end())
        it = files.emplace(name, generate(name)).first;
    return it->second;
}

std::uint64_t fileSize(const std::string& path) {
    return std::filesystem::file_size(path);
}

void readWhole(const std::string& path) {
    VYRFileHandle file = VYRFileHandle::openRegular(path);
    std::vector<char> buffer(65536);
    while (file.read(buffer.data(), buffer.size()) > 0)
        benchmark::ClobberMemory();
}

void parseWhole(const std::string& path) {
    VYRLogPreviewParser parser(path);
    const VYRLogPreview preview = parser.parse();
    benchmark::DoNotOptimize(preview.packetCount);
}

void BM_PlainRead(benchmark::State& state, const char* name) {
    const std::string& path = logFile(name);
    for (auto _ : state)
        readWhole(path);
    state.SetBytesProcessed(std::int64_t(state.iterations() * fileSize(path)));
}

void BM_Parse(benchmark::State& state, const char* name) {
    const std::string& path = logFile(name);
    for (auto _ : state)
        parseWhole(path);
    state.SetBytesProcessed(std::int64_t(state.iterations() * fileSize(path)));
}

BENCHMARK_CAPTURE(BM_PlainRead, neverTaken, "neverTaken")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, neverTaken, "neverTaken")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainRead, allNaN, "allNaN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, allNaN, "allNaN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainRead, smallPackets, "smallPackets")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, smallPackets, "smallPackets")->Unit(benchmark::kMillisecond);

template <typename Work> double bestMBps(const std::string& path, Work work) {
    double best = 0;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work(path);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, double(fileSize(path)) / 1e6 / seconds);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The goal applies to the named worst case; the two stress cases are reported beside it.
    bool goalMet = true;
    std::printf("\n%-14s %10s %12s %12s %7s\n", "log", "size MB", "read() MB/s", "parser MB/s",
                "ratio");
    for (const char* name : {"neverTaken", "allNaN", "smallPackets"}) {
        const std::string& path = logFile(name);
        const double readSpeed = bestMBps(path, readWhole);
        const double parseSpeed = bestMBps(path, parseWhole);
        const double ratio = parseSpeed / readSpeed;
        if (std::string(name) == "neverTaken")
            goalMet = ratio >= 0.5;
        std::printf("%-14s %10.1f %12.0f %12.0f %7.2f%s\n", name, double(fileSize(path)) / 1e6,
                    readSpeed, parseSpeed, ratio, ratio >= 0.5 ? "" : "  (below half)");
    }
    std::printf("goal (neverTaken parser >= 0.5 x read()): %s\n", goalMet ? "met" : "NOT met");
    std::filesystem::remove_all(scratchDir());
    return goalMet ? 0 : 1;
}
