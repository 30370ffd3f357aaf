/*
 * Tests the planner that turns canvas inputs into a plot plan: x and y ranges, log flags and
 * per-series y ranges. A fixture drives a PlotPlanner whose time comes from a clock the test owns.
 * Tests move time by adding to `clock` and mark a new frame by bumping `plotRevision`, so caching
 * and rescans can be checked step by step. Free helpers for hysteresis sanitizing and spectrum
 * axis ranges are tested without a planner.
 */
#include "plot/PlotDataPlan.h"

#include "PlotTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// NaN and infinity are fed in as viewport ends, sample values and hysteresis to reach the
// planner's rejection and fallback paths.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A planner on a virtual clock.
struct PlannerFixture : ::testing::Test {
    // Seconds on the virtual clock. Starting at 100 is why the rescan time later reads 100.2.
    double clock = 100;
    // The lambda captures `this`, so each computePlan sees the clock as the test last set it.
    PlotPlanner planner{[this] { return clock; }};
    PlotCanvasInputs inputs;

    std::optional<PlotDataPlan> plan(double yHysteresis = 0.25, double fftHysteresis = 0.25) {
        return planner.computePlan(inputs, yHysteresis, fftHysteresis);
    }
    // A new frame one second later: new revision, scan cache expired.
    std::optional<PlotDataPlan> nextFrame(std::vector<PlotSeries> series, double h = 0.25) {
        inputs.series = std::move(series);
        ++inputs.plotRevision;
        clock += 1;
        // Only the y hysteresis takes `h`; the spectrum hysteresis stays 0.25.
        return plan(h);
    }
};

// Bounds come from padding arithmetic, so they are compared with a 1e-9 tolerance rather than
// exactly.
void expectRange(PlotRange r, double lower, double upper) {
    EXPECT_NEAR(r.lower, lower, 1e-9);
    EXPECT_NEAR(r.upper, upper, 1e-9);
}

} // namespace

// With no series there is no plan at all. A window holding no points still gives a plan, flagged
// as having no data, with a [0, 1] y range.
TEST_F(PlannerFixture, AbsentAndEmptyPlans) {
    EXPECT_FALSE(plan());
    inputs.series = {rampSeries(0, 1, 2)};
    inputs.viewportEnd = 100; // window [90, 100]: no point inside
    ++inputs.plotRevision;
    auto p = plan();
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->hasData);
    expectRange(p->sharedYRange, 0, 1);
    EXPECT_TRUE(p->seriesYRanges.empty());

    // A NaN viewport end gives no plan, unlike an empty finite window.
    inputs.viewportEnd = kNaN;
    ++inputs.plotRevision;
    EXPECT_FALSE(plan());
    inputs.viewportEnd.reset();
    // Both finite points share x = 3 and the NaN x is not counted, so there is no x span; spectrum
    // mode rejects the same data too.
    inputs.series = {makeSeries(0, {{3, 1}, {3, 2}, {kNaN, 5}})};
    ++inputs.plotRevision;
    EXPECT_FALSE(plan()); // one distinct x only
    inputs.mode = PlotMode::fft;
    ++inputs.plotRevision;
    EXPECT_FALSE(plan());
}

// A zero-second window ending at 5 becomes [5 - 1e-6, 5] and still holds the point at x = 5.
TEST_F(PlannerFixture, WindowOfZeroSecondsIsOneMicrosecond) {
    inputs.series = {rampSeries(0, 0, 1)};
    inputs.windowSeconds = 0;
    inputs.viewportEnd = 5;
    const auto p = plan();
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->xRange.lower, 5 - 1e-6);
    EXPECT_DOUBLE_EQ(p->xRange.upper, 5);
    EXPECT_TRUE(p->hasData);
}

// With no viewport end the window ends at the newest x: the ramp's last x is 9, so a 4 s window
// gives [5, 9].
TEST_F(PlannerFixture, TimeSeriesWithoutViewportEndsAtNewestSample) {
    inputs.series = {rampSeries(0, 0, 10)};
    inputs.windowSeconds = 4;
    const auto p = plan();
    ASSERT_TRUE(p);
    expectRange(p->xRange, 5, 9);
    EXPECT_TRUE(p->hasData);
}

// The first plan scans y at clock 100. At 100.1 the new data (50..60) is not scanned, but x still
// follows it: a 100 s window ending at 20 gives [-80, 20].
TEST_F(PlannerFixture, PlanIsCachedByKeyAndScanReusedWithinAFifthOfASecond) {
    inputs.series = {rampSeries(0, 0, 10)};
    inputs.windowSeconds = 100;
    const auto first = plan();
    ASSERT_TRUE(first);
    // New frame 0.1 s later with other data: the y range is kept, the x range moves.
    inputs.series = {makeSeries(0, {{0, 50}, {20, 60}})};
    ++inputs.plotRevision;
    clock += 0.1;
    const auto reused = plan();
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->sharedYRange, first->sharedYRange);
    expectRange(reused->xRange, -80, 20);
    // After 0.2 s the next plan rescans.
    ++inputs.plotRevision;
    // The clock is now at 100.25, 0.25 s after the scan, past the 0.2 s reuse span, so the y range
    // grows past 60.
    clock += 0.15;
    const auto rescanned = plan();
    ASSERT_TRUE(rescanned);
    EXPECT_GT(rescanned->sharedYRange.upper, 60);
}

// A frame that borrowed the y ranges of an earlier one (a seek in a saved log) gets ranges of
// its own once they may be scanned again, though no newer frame came to do it.
TEST_F(PlannerFixture, PlanOnBorrowedRangesIsRedoneOnceTheyMayBeScannedAgain) {
    inputs.series = {rampSeries(0, 0, 10)};
    inputs.windowSeconds = 100;
    ASSERT_TRUE(plan());
    // A plan built from its own scan leaves no rescan pending.
    EXPECT_FALSE(planner.rescanDue());
    inputs.series = {makeSeries(0, {{0, 50}, {20, 60}})};
    ++inputs.plotRevision;
    clock += 0.1;
    const auto borrowed = plan();
    ASSERT_TRUE(borrowed);
    ASSERT_TRUE(planner.rescanDue());
    // 100 (scan time) + 0.2 (reuse span) = 100.2.
    EXPECT_DOUBLE_EQ(*planner.rescanDue(), 100.2);
    clock += 0.05;
    // At 100.15 the rescan is not yet due, so the same inputs return the borrowed plan unchanged.
    EXPECT_EQ(plan(), borrowed);
    clock += 0.1;
    const auto own = plan(); // the same frame
    ASSERT_TRUE(own);
    // Data 50..60 spans 10; padding of 8% (0.8) on each side gives [49.2, 60.8].
    expectRange(own->sharedYRange, 49.2, 60.8);
    EXPECT_FALSE(planner.rescanDue());
}

TEST_F(PlannerFixture, TimeSeriesHysteresis) {
    struct Case {
        double h, minY, maxY, lower, upper;
    };
    const Case cases[] = {
        {0.25, 0, 7.4, -0.8, 7.992}, {0.25, 0, 8.0, -0.8, 10.8},
        {0.25, 0, 12, -0.96, 12.96}, {0.25, 3, 7.4, 2.648, 7.752},
        {0, 0, 7.4, -0.592, 7.992},  {kNaN, 0, 7.4, -0.8, 7.992}, // NaN acts as 0.25
        {-1, 0, 7.4, -0.592, 7.992},                              // negative acts as 0
    };
    for (const Case& c : cases) {
        // A fresh planner and reset inputs keep each case from seeing an earlier case's cached
        // ranges.
        PlotPlanner fresh([this] { return clock; });
        inputs = {};
        inputs.windowSeconds = 100;
        inputs.series = {rampSeries(0, 0, 10)};
        auto p = fresh.computePlan(inputs, c.h, 0.25);
        ASSERT_TRUE(p);
        expectRange(p->sharedYRange, -0.8, 10.8);
        inputs.series = {rampSeries(0, c.minY, c.maxY)};
        ++inputs.plotRevision;
        clock += 1;
        p = fresh.computePlan(inputs, c.h, 0.25);
        SCOPED_TRACE(testing::Message() << "h=" << c.h << " data " << c.minY << ".." << c.maxY);
        ASSERT_TRUE(p);
        expectRange(p->sharedYRange, c.lower, c.upper);
    }
}

// Non-finite input falls back to 0.25, negative input becomes 0, and 2.0 is clamped to 0.95.
TEST(PlotDataPlanHelpers, HysteresisSanitizing) {
    EXPECT_EQ(sanitizedHysteresis(kNaN), 0.25);
    EXPECT_EQ(sanitizedHysteresis(kInf), 0.25);
    EXPECT_EQ(sanitizedHysteresis(-0.5), 0);
    EXPECT_EQ(sanitizedHysteresis(2.0), 0.95);
    EXPECT_EQ(sanitizedHysteresis(0.4), 0.4);
}

// Log ranges widen to whole decades: 3..70 gives 1..100. Linear ranges start at 0 and add 8% of
// the span: 10 + 0.08 * 9.5.
TEST(PlotDataPlanHelpers, SpectrumRanges) {
    expectRange(FftAxisRangeMemory::idealRange(FftAxisScale::log, 3, 70), 1, 100);
    expectRange(FftAxisRangeMemory::idealRange(FftAxisScale::log, 10, 10), 10, 100);
    const PlotRange linear = FftAxisRangeMemory::idealRange(FftAxisScale::linear, 0.5, 10);
    EXPECT_EQ(linear.lower, 0.0);
    EXPECT_NEAR(linear.upper, 10 + 0.08 * 9.5, 1e-12);
    // Span 8 pads by 0.64 below, and the upper bound lands on 0. For -1..1 the span of 2 pads by
    // 0.16 on each side.
    expectRange(FftAxisRangeMemory::linearlyPaddedRange(-10, -2), -10.64, 0);
    expectRange(FftAxisRangeMemory::linearlyPaddedRange(-1, 1), -1.16, 1.16);

    // A remembered log y range of [1, 1000], stored under a key that holds the axis, an empty
    // optional and the scale.
    FftAxisRangeMemory memory;
    const FftAxisRangeKey key{FftAxis::y, std::nullopt, FftAxisScale::log};
    memory.ranges[key] = {1, 1000};
    // Threshold 100 / 10^0.25 = 56.23: a maximum of 80 holds, 50 shrinks.
    expectRange(memory.snappedRange(FftAxis::y, std::nullopt, FftAxisScale::log, 2, 80, 0.25), 1,
                1000);
    expectRange(memory.snappedRange(FftAxis::y, std::nullopt, FftAxisScale::log, 2, 50, 0.25), 1,
                100);
    // The scale is part of the key: the linear axis starts from its own memory.
    const PlotRange lin =
        memory.snappedRange(FftAxis::y, std::nullopt, FftAxisScale::linear, 2, 50, 0.25);
    EXPECT_EQ(lin.lower, 0.0);
    // Minimum 2, maximum 50: span 48, padded by 8% above a lower bound of 0.
    EXPECT_NEAR(lin.upper, 50 + 0.08 * 48, 1e-9);
    // At h = 0.25 the linear upper bound does not shrink while the maximum is positive.
    const PlotRange held =
        memory.snappedRange(FftAxis::y, std::nullopt, FftAxisScale::linear, 0, 20, 0.25);
    EXPECT_NEAR(held.upper, lin.upper, 1e-9);
}

// A single series gets no per-series ranges. Once two series are present, each gets its own range,
// and the shared range covers both: 0..200 padded by 16.
TEST_F(PlannerFixture, IndependentAxesGetPerSeriesRangesOnlyWithTwoSeries) {
    inputs.windowSeconds = 100;
    inputs.series = {rampSeries(0, 0, 10)};
    auto p = plan();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->seriesYRanges.empty());
    p = nextFrame({rampSeries(0, 0, 10), rampSeries(1, 100, 200)});
    ASSERT_TRUE(p);
    ASSERT_EQ(p->seriesYRanges.size(), 2u);
    // The 100..200 ramp padded by 8 on each side.
    expectRange(p->seriesYRanges.at(ColumnKey{"/", 1, 1}), 92, 208);
    expectRange(p->sharedYRange, -16, 216);
    inputs.verticalAxisMode = VerticalAxisMode::shared;
    p = nextFrame(inputs.series);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->seriesYRanges.empty());
}

// Points with x ≤ 0 or y ≤ 0 are dropped. The remaining x values 2 and 70 widen to 1..100, and the
// y values 0.03 and 4 widen to 0.01..10.
TEST_F(PlannerFixture, LogSpectrumSkipsNonPositivePoints) {
    inputs.mode = PlotMode::fft;
    inputs.fftLogX = inputs.fftLogY = true;
    inputs.series = {makeSeries(0, {{0, 5}, {-1, 3}, {2, 0.03}, {70, 4}, {3, -1}})};
    const auto p = plan();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->useLogX && p->useLogY);
    expectRange(p->xRange, 1, 100);
    expectRange(p->sharedYRange, 0.01, 10);
}
