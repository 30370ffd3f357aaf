/*
 * Tests the plot axis helpers: linear and log tick generation, minor ticks and their cap, the tick
 * texts in point and comma locales, and axisDescriptor's ranges, empty state, independent axes and
 * vertical titles. Ticks come from plotNiceTicks or plotLogTicks and are written by
 * plotFormatTick, whose text formatCursorX also uses for fft frequencies. The descriptor tests
 * build PlotCanvasInputs and a PlotDataPlan by hand, passing std::nullopt where there is no plan.
 */
#include "plot/PlotAxisDescriptor.h"

#include "PlotTestSupport.h"
#include "plot/PlotCursor.h"
#include "tests/support/DecimalLocale.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

namespace {

// previous is initialised from QLocale() before SetUp changes the default, so TearDown restores
// the locale that held before the test.
struct EnglishLocale : ::testing::Test {
    QLocale previous;
    void SetUp() override { QLocale::setDefault(QLocale("en_US")); }
    void TearDown() override { QLocale::setDefault(previous); }
};

std::vector<std::string> labels(const std::vector<double>& ticks) {
    std::vector<std::string> out;
    for (const double t : ticks)
        out.push_back(plotFormatTick(t).toStdString());
    return out;
}

} // namespace

TEST_F(EnglishLocale, NiceTicksAndTheirLabels) {
    const auto a = plotNiceTicks(0, 0.95, 6);
    ASSERT_EQ(a.size(), 6u);
    // The exact double is compared: the fourth tick of 0 to 0.95 is 0.6000000000000001, not 0.6,
    // while the last lands exactly on 1.0.
    EXPECT_EQ(a[3], 0.6000000000000001);
    EXPECT_EQ(a[5], 1.0);

    const auto b = plotNiceTicks(-10, 0, 6);
    EXPECT_EQ(b, (std::vector<double>{-10, -8, -6, -4, -2, 0}));
    // Nonzero labels keep three significant digits, so -10 gets one decimal and -8 two, while zero
    // reads "0.000".
    EXPECT_EQ(labels(b),
              (std::vector<std::string>{"-10.0", "-8.00", "-6.00", "-4.00", "-2.00", "0.000"}));

    // Accumulated steps drift off zero (-5.55e-17 after -1 + 5 x 0.2): such a tick is 0.
    for (const double window : {1.0, 0.1, 3.0, 0.3}) {
        // Each window from -window to 0 must end on an exact 0.0, whose label then carries no
        // minus.
        const auto c = plotNiceTicks(-window, 0, 6);
        ASSERT_FALSE(c.empty()) << window;
        EXPECT_EQ(c.back(), 0.0) << window;
        EXPECT_EQ(plotFormatTick(c.back()).toStdString(), "0.000") << window;
    }

    // No ticks for a zero-width range, an infinite bound, or a requested count of 1.
    EXPECT_TRUE(plotNiceTicks(1, 1, 6).empty());
    EXPECT_TRUE(plotNiceTicks(0, std::numeric_limits<double>::infinity(), 6).empty());
    EXPECT_TRUE(plotNiceTicks(0, 1, 1).empty());
}

TEST(PlotTicks, StepBelowTheResolutionOfTheValuesTerminates) {
    // Near 1e17 a step of 2 does not change the value; the generator must stop anyway.
    const auto ticks = plotNiceTicks(1e17, 1e17 + 10, 6);
    // Only termination and a bounded size are asserted, not the tick values.
    EXPECT_LE(ticks.size(), 1000u);
    const auto huge = plotNiceTicks(-1e308, 1e308, 6);
    EXPECT_LE(huge.size(), 1000u);
}

TEST(PlotTicks, LogTicksAndMinorTicks) {
    // From 1 to 1000 the majors are 1, 5, 20, 100, 500; a lower bound of 0 yields none.
    EXPECT_EQ(plotLogTicks(1, 1000), (std::vector<double>{1, 5, 20, 100, 500}));
    EXPECT_EQ(plotLogTicks(3, 70), (std::vector<double>{5, 10, 20, 50}));
    EXPECT_TRUE(plotLogTicks(0, 10).empty());
    const auto minor = plotLogMinorTicks(1, 1000, plotLogTicks(1, 1000));
    // The minors are the multiples 2 to 9 of each decade's base that are not major ticks: 5, 20
    // and 500 are left out.
    const std::vector<double> expected{2,  3,  4,  6,   7,   8,   9,   30,  40,  50, 60,
                                       70, 80, 90, 200, 300, 400, 600, 700, 800, 900};
    ASSERT_EQ(minor.size(), expected.size());
    // A relative tolerance, since the minors are compared as doubles rather than exact integers.
    for (std::size_t i = 0; i < minor.size(); ++i)
        EXPECT_NEAR(minor[i], expected[i], 1e-9 * expected[i]);
}

TEST(PlotTicks, LinearMinorTicksAndCap) {
    // Four minor ticks between 0 and 0.2, at 0.04 and up to 0.16: five subdivisions.
    const auto minor = plotLinearMinorTicks({0, 0.2}, {0, 0.2});
    ASSERT_EQ(minor.size(), 4u);
    EXPECT_NEAR(minor[0], 0.04, 1e-15);
    EXPECT_NEAR(minor[3], 0.16, 1e-15);
    std::vector<double> many(200);
    for (int i = 0; i < 200; ++i)
        many[i] = i;
    // 200 ticks capped at 90 keep every third one, 0, 3, ... 198, which is 67 values.
    const auto capped = plotCappedMinorTicks(many, 90);
    EXPECT_EQ(capped.size(), 67u);
    EXPECT_EQ(capped[1], 3);
}

TEST_F(EnglishLocale, TickTextForms) {
    EXPECT_EQ(plotFormatTick(123456).toStdString(), "1.235e+05");
    EXPECT_EQ(plotFormatTick(1234).toStdString(), "1,234");
    EXPECT_EQ(plotFormatTick(12.34).toStdString(), "12.3");
    EXPECT_EQ(plotFormatTick(0).toStdString(), "0.000");
    EXPECT_EQ(plotFormatTick(0.0005).toStdString(), "0.00050");
    EXPECT_EQ(plotFormatTick(0.5).toStdString(), "0.500");
    // The default changes mid-test; TearDown restores it.
    QLocale::setDefault(QLocale("de_DE"));
    EXPECT_EQ(plotFormatTick(-2).toStdString(), "-2,00");
    EXPECT_EQ(plotFormatTick(1234).toStdString(), "1.234");
}

// A tick too large (or too small) to write out reads as the same number reads in the stream
// column and the slider fields: four significant digits in the exponent form, with the
// locale's decimal mark, the zeros kept as in the written-out ticks' fixed decimals ("2.000e+05",
// not "2e+05" beside "1.500e+05"); so does the cursor's frequency, which is written as a tick.
class TickExponentForms : public EachDecimalMarkTest {};

TEST_P(TickExponentForms, AreTheFormOfEveryNumberDisplay) {
    const bool comma = GetParam() == DecimalMark::comma;
    struct Case {
        double value;
        const char* point;
        const char* comma;
    };
    const Case cases[] = {
        {3.4028234663852886e38, "3.403e+38", "3,403e+38"},
        {-1.5637e307, "-1.564e+307", "-1,564e+307"},
        {123456, "1.235e+05", "1,235e+05"},
        {2e5, "2.000e+05", "2,000e+05"},
        {0.000042, "4.200e-05", "4,200e-05"},
        {-5e-6, "-5.000e-06", "-5,000e-06"},
        {1e308, "1.000e+308", "1,000e+308"},
        {99999, "99,999", "99.999"}, // still written out
        {0.0005, "0.00050", "0,00050"},
    };
    for (const Case& c : cases) {
        const std::string expected = comma ? c.comma : c.point;
        EXPECT_EQ(plotFormatTick(c.value).toStdString(), expected) << c.value;
        // In fft mode the cursor frequency is the tick text followed by " Hz".
        EXPECT_EQ(formatCursorX(c.value, PlotMode::fft).toStdString(), expected + " Hz") << c.value;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, TickExponentForms, eachDecimalMark(), decimalMarkTestName);

TEST(PlotAxisDescriptor, TimeSeriesAndEmptyDescriptors) {
    PlotCanvasInputs in;
    in.windowSeconds = 0;
    in.series = {rampSeries(0, 0, 1)};
    PlotDataPlan plan{{4, 5}, {0, 1}, {}, false, false, true, {}};
    const auto d = axisDescriptor(in, plan);
    EXPECT_TRUE(d.hasData);
    // With a zero window the x range still has width: it comes out as -1e-6 to 0.
    EXPECT_EQ(d.xRange, (PlotRange{-1e-6, 0}));

    in.recordingStartSeconds = 1;
    const auto empty = axisDescriptor(in, std::nullopt);
    EXPECT_FALSE(empty.hasData);
    EXPECT_TRUE(empty.xTicks.empty() && empty.yTicks.empty());
    // A recording start reserves room for the offset text even with no data in time series mode,
    // but not in fft mode.
    EXPECT_TRUE(empty.reservesRecordingOffset);
    in.mode = PlotMode::fft;
    EXPECT_FALSE(axisDescriptor(in, std::nullopt).reservesRecordingOffset);
}

TEST(PlotAxisDescriptor, IndependentAxesSkipSeriesWithoutData) {
    PlotCanvasInputs in;
    in.series = {rampSeries(0, 0, 1), rampSeries(1, 5, 6)};
    // Only series 1 has a range of its own in the plan, so the independent y range is that 4 to 7
    // and it is the only independent axis; shared mode takes the plan's 0 to 10 and no independent
    // axes.
    PlotDataPlan plan{{0, 9}, {0, 10}, {{in.series[1].key, {4, 7}}}, false, false, true, {}};
    EXPECT_EQ(axisYRange(in, plan), (PlotRange{4, 7}));
    const auto axes = independentAxisDescriptors(in, plan);
    ASSERT_EQ(axes.size(), 1u);
    EXPECT_EQ(axes[0].index, 1);
    in.verticalAxisMode = VerticalAxisMode::shared;
    EXPECT_EQ(axisYRange(in, plan), (PlotRange{0, 10}));
    EXPECT_TRUE(independentAxisDescriptors(in, plan).empty());
}

TEST(PlotAxisDescriptor, VerticalAxisTitles) {
    struct Case {
        PlotMode mode;
        VerticalAxisMode axes;
        std::vector<std::pair<QString, QString>> series; // label, units
        const char* expected;
    };
    using VA = VerticalAxisMode;
    // Labels are trimmed and a blank one falls back to "value"; differing units read "mixed
    // units"; fft mode adds "ASD" and "/sqrt(Hz)" to the units; independent mode with several
    // series says "independent axes".
    const Case cases[] = {
        {PlotMode::timeseries, VA::independent, {{" Gyro ", "rad/s"}}, "Gyro (rad/s)"},
        {PlotMode::timeseries,
         VA::independent,
         {{"a", "V"}, {"b", ""}},
         "value (V, independent axes)"},
        {PlotMode::timeseries, VA::shared, {{"a", "V"}, {"b", "A"}}, "value (mixed units)"},
        {PlotMode::timeseries,
         VA::independent,
         {{"a", "V"}, {"b", "A"}},
         "value (mixed units, independent axes)"},
        {PlotMode::timeseries, VA::shared, {{"a", ""}, {"b", ""}}, "value"},
        {PlotMode::timeseries, VA::independent, {{"  ", "V"}}, "value (V)"},
        {PlotMode::timeseries, VA::independent, {{"Mag", ""}}, "Mag"},
        {PlotMode::fft, VA::independent, {{"Mag", "nT"}}, "Mag ASD (nT/sqrt(Hz))"},
        {PlotMode::fft, VA::independent, {{"Mag", ""}}, "Mag ASD"},
        {PlotMode::fft, VA::independent, {{"a", "V"}, {"b", "V"}}, "V/sqrt(Hz) (independent axes)"},
        {PlotMode::fft, VA::shared, {{"a", "V"}, {"b", "A"}}, "ASD (mixed units)"},
        {PlotMode::fft,
         VA::independent,
         {{"a", "V"}, {"b", "A"}},
         "ASD (mixed units, independent axes)"},
        {PlotMode::fft, VA::shared, {}, "ASD"},
        {PlotMode::fft, VA::independent, {{"a", ""}, {"b", ""}}, "ASD (independent axes)"},
    };
    for (const Case& c : cases) {
        // Fresh inputs per case, with columns numbered from 0 in series order.
        PlotCanvasInputs in;
        in.mode = c.mode;
        in.verticalAxisMode = c.axes;
        int column = 0;
        for (const auto& [label, units] : c.series)
            in.series.push_back(makeSeries(column++, {}, label, units));
        EXPECT_EQ(verticalAxisTitle(in).toStdString(), c.expected);
    }
}
