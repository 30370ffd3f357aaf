#include "app/SmokeOverlay.h"

#include <gtest/gtest.h>

#include <limits>

TEST(SmokePuffs, CountAndStrength) {
    struct Case {
        std::uint64_t file, threshold;
        int count;
        double strength;
    };
    const Case cases[] = {
        {1000, 1000, 24, 0.55}, // at the threshold
        {10, 1000, 24, 0.55},   // below it
        {2000, 1000, 48, 0.8},  // twice the threshold
        {3500, 1000, 84, 1.0},  // from 3.5 times on
        {std::numeric_limits<std::uint64_t>::max(), 1, 84, 1.0},
        {5, 0, 24 + 96, 1.0}, // a threshold of 0 counts as 1 byte (capped below)
    };
    for (const auto& c : cases) {
        const double r = SmokePuffs::ratio(c.file, c.threshold);
        EXPECT_EQ(SmokePuffs::count(r), std::min(c.count, 84)) << c.file << "/" << c.threshold;
        EXPECT_NEAR(SmokePuffs::strength(r), c.strength, 1e-12);
        EXPECT_EQ(SmokePuffs::puffs(c.file, c.threshold, 800, 600, 1000).size(),
                  size_t(std::min(c.count, 84)));
    }
}

TEST(SmokePuffs, DeterministicAndInsideTheColumn) {
    const auto a = SmokePuffs::puffs(5000, 1000, 800, 600, 123456.5);
    const auto b = SmokePuffs::puffs(5000, 1000, 800, 600, 123456.5);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].ellipse, b[i].ellipse);
        EXPECT_GE(a[i].opacity, 0);
        EXPECT_LE(a[i].opacity, 0.24);
        // Home positions stay within 0.74 W +- 0.14 W, plus the sway.
        EXPECT_NEAR(a[i].ellipse.center().x(), 0.74 * 800 + 0.1 * a[i].ellipse.width(),
                    0.14 * 800 + 38 + a[i].ellipse.width());
    }
    EXPECT_NEAR(SmokePuffs::referenceSeconds(978307200.0), 0, 1e-9);
}
