#include "app/SmokeOverlay.h"

#include <gtest/gtest.h>

#include <cmath>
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
        {3499, 1000, 83, 1.0},  // just below 3.5 times
        {3500, 1000, 84, 1.0},  // from 3.5 times on
        {std::numeric_limits<std::uint64_t>::max(), 1, 84, 1.0},
        {5, 0, 84, 1.0}, // a threshold of 0 counts as 1 byte: 4 bytes over it, the most puffs
    };
    for (const auto& c : cases) {
        const double r = SmokePuffs::ratio(c.file, c.threshold);
        EXPECT_EQ(SmokePuffs::count(r), c.count) << c.file << "/" << c.threshold;
        EXPECT_NEAR(SmokePuffs::strength(r), c.strength, 1e-12) << c.file << "/" << c.threshold;
        EXPECT_EQ(SmokePuffs::puffs(c.file, c.threshold, 800, 600, 1000).size(),
                  std::size_t(c.count))
            << c.file << "/" << c.threshold;
    }
}

TEST(SmokePuffs, PuffGeometryAtKnownMoments) {
    // Worked out by hand from the smoke's formulas for an 800 x 600 area.
    struct Case {
        double t;
        std::size_t index;
        QRectF ellipse;
        double fade; // opacity before the strength
    };
    const Case cases[] = {
        {0,
         0,
         {491.7549776952601, 169.96165146463164, 133.13781793486015, 75.64648746298872},
         0.04291450330463704},
        {0,
         1,
         {556.1074920822646, 322.5327881538804, 158.94296667667805, 90.30850379356707},
         0.13126029434613884},
        {0,
         23,
         {552.5604241697799, 445.41691336123984, 90.11668976695219, 51.20266464031374},
         0.18997004766832104},
        {123456.5,
         0,
         {522.01522026439, 119.36434342921557, 142.00746555859843, 80.68605997647637},
         0.016036783232702873},
        {123456.5,
         1,
         {521.9917734429631, 266.4958729938844, 168.76617092783272, 95.8898698453595},
         0.10149300873657921},
        {123456.5,
         23,
         {496.9485491534732, 91.85631609107296, 152.09543988602528, 86.41786357160527},
         0.0021556533680995925},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " puff " << c.index);
        // At the threshold (strength 0.55) and at 3.5 times it (strength 1): same shapes.
        const auto atThreshold = SmokePuffs::puffs(1000, 1000, 800, 600, c.t);
        const auto strongest = SmokePuffs::puffs(3500, 1000, 800, 600, c.t);
        ASSERT_LT(c.index, atThreshold.size());
        const auto& puff = atThreshold[c.index];
        EXPECT_NEAR(puff.ellipse.x(), c.ellipse.x(), 1e-6);
        EXPECT_NEAR(puff.ellipse.y(), c.ellipse.y(), 1e-6);
        EXPECT_NEAR(puff.ellipse.width(), c.ellipse.width(), 1e-6);
        EXPECT_NEAR(puff.ellipse.height(), c.ellipse.height(), 1e-6);
        EXPECT_NEAR(puff.opacity, c.fade * 0.55, 1e-9);
        EXPECT_EQ(strongest[c.index].ellipse, puff.ellipse);
        EXPECT_NEAR(strongest[c.index].opacity, c.fade, 1e-9);
    }
}

TEST(SmokePuffs, InsideTheColumn) {
    constexpr double W = 800, H = 600;
    const auto a = SmokePuffs::puffs(5000, 1000, W, H, 123456.5);
    ASSERT_EQ(a.size(), 84u);
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        // Read the puff's radius, centre, start line and phase back from its ellipse.
        const QRectF& e = a[i].ellipse;
        const double r = e.width() / 2.2;
        const double cx = e.left() + r;
        const double y0 = e.top() + 0.55 * r;
        const double phase = ((H - 42) - y0) / (0.72 * H);
        EXPECT_NEAR(e.height(), 1.25 * r, 1e-9);
        EXPECT_GE(phase, -1e-12);
        EXPECT_LT(phase, 1.0);
        // Home within 0.74 W +- 0.14 W, swaying at most 38 points times the phase.
        EXPECT_LE(std::abs(cx - 0.74 * W), 0.14 * W + 38 * phase + 1e-9);
        // Radius 24 ... 66 at the start, growing by 36 over the rise.
        EXPECT_GE(r - 36 * phase, 24 - 1e-9);
        EXPECT_LT(r - 36 * phase, 66 + 1e-9);
        // Fading as it rises, at full strength from 3.5 times the threshold.
        EXPECT_NEAR(a[i].opacity, (1 - phase) * 0.24, 1e-9);
    }
    EXPECT_NEAR(SmokePuffs::referenceSeconds(978307200.0), 0, 1e-9);
}
