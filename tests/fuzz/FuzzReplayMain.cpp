// Stand-in for libFuzzer's driver in ordinary builds: feeds every seed file, every prefix
// of each seed, and a fixed set of pseudo-random mutations of them to the fuzz entry point.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

// Declared here and defined by whichever fuzz entry file this driver is linked with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void run(const std::vector<std::uint8_t>& bytes) {
    // An empty input is passed as a null pointer with size 0.
    LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

} // namespace

// Each argument may be a file or a directory. Directories are read one level deep, and other paths
// are skipped.
int main(int argc, char** argv) {
    std::vector<std::vector<std::uint8_t>> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path root(argv[i]);
        if (std::filesystem::is_regular_file(root))
            seeds.push_back(readFile(root));
        else if (std::filesystem::is_directory(root))
            for (const auto& entry : std::filesystem::directory_iterator(root))
                if (entry.is_regular_file())
                    seeds.push_back(readFile(entry.path()));
    }
    // The empty seed is always added, so even with no arguments the entry point is called at least
    // once.
    seeds.push_back({});
    // The fixed seed makes the mutations the same on every run.
    std::mt19937 random(12345);
    std::size_t runs = 0;
    for (const auto& seed : seeds) {
        // Feeds prefixes from empty up to the whole seed, stopping after 4096 bytes for longer
        // seeds.
        for (std::size_t cut = 0; cut <= seed.size() && cut <= 4096; ++cut, ++runs)
            run(std::vector<std::uint8_t>(seed.begin(), seed.begin() + std::ptrdiff_t(cut)));
        // Runs 500 mutations per non-empty seed. Each overwrites 1 to 8 randomly chosen bytes with
        // random values, and the same position may be hit more than once.
        for (int m = 0; m < 500 && !seed.empty(); ++m, ++runs) {
            auto mutated = seed;
            const int flips = 1 + int(random() % 8);
            for (int f = 0; f < flips; ++f)
                mutated[random() % mutated.size()] = std::uint8_t(random());
            run(mutated);
        }
    }
    std::printf("replayed %zu inputs from %zu seeds\n", runs, seeds.size());
    return 0;
}
