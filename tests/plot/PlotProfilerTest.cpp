#include "plot/PlotProfiler.h"

#include <gtest/gtest.h>

namespace {
constexpr std::uint64_t ms = 1'000'000;
}

TEST(PlotProfiler, EnvironmentWordsAndUserDefault) {
    EXPECT_TRUE(PlotProfiler::decideEnabled(QByteArray("TRUE"), false));
    EXPECT_TRUE(PlotProfiler::decideEnabled(QByteArray("1"), false));
    EXPECT_TRUE(PlotProfiler::decideEnabled(QByteArray("Yes"), false));
    EXPECT_FALSE(PlotProfiler::decideEnabled(QByteArray("on"), false));
    EXPECT_TRUE(PlotProfiler::decideEnabled(QByteArray("0"), true)); // falls through
    EXPECT_FALSE(PlotProfiler::decideEnabled(std::nullopt, false));
}

TEST(PlotProfiler, FastRunsAreThinnedPerName) {
    const std::uint64_t base = 1'000'000 * ms; // far from the start of the table's clock
    auto details = [] { return std::string("mode=timeseries series=2 points=2000 checked=50"); };
    const auto first = PlotProfiler::lineFor("test.cursor", base, base + 1500'000, details);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, "[Corvane] profile test.cursor: 1.50 ms mode=timeseries series=2 "
                      "points=2000 checked=50\n");
    // 0.3 s later, fast: suppressed; 0.6 s after the first: written.
    EXPECT_FALSE(PlotProfiler::lineFor("test.cursor", base + 300 * ms, base + 301 * ms, details));
    EXPECT_TRUE(PlotProfiler::lineFor("test.cursor", base + 600 * ms, base + 601 * ms, details));
    // Slow runs are always written; other names do not suppress each other.
    EXPECT_TRUE(PlotProfiler::lineFor("test.trace", base + 602 * ms, base + 607 * ms, {}));
    EXPECT_TRUE(PlotProfiler::lineFor("test.trace", base + 608 * ms, base + 613 * ms, {}));
    EXPECT_TRUE(PlotProfiler::lineFor("test.axes", base + 608 * ms, base + 609 * ms, {}));
}
