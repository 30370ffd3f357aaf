#include "plot/PlotCursor.h"
#include "plot/PlotGeometry.h"

#include "PlotTestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

struct CursorFixture : ::testing::Test {
    QLocale previous;
    PlotCanvasInputs inputs;
    QSizeF size{600, 300};
    std::vector<QColor> colors{Qt::red, Qt::green};

    void SetUp() override { QLocale::setDefault(QLocale("en_US")); }
    void TearDown() override { QLocale::setDefault(previous); }

    QRectF rect() const { return plotRectangle(inputs, size); }
    // The location whose cursor value is `x` in the plan's x range.
    QPointF at(const PlotDataPlan& plan, double x) const {
        const double t = (x - plan.xRange.lower) / plan.xRange.span();
        return {rect().left() + t * rect().width(), rect().center().y()};
    }
};

} // namespace

TEST_F(CursorFixture, SortedSeriesSearchesAWindowAroundTheBisection) {
    const auto points = sortedPoints(1000);
    // Between points 499 and 500, nearer to 500.
    auto [first, end] = cursorSearchWindow(points, 4.996);
    EXPECT_EQ(first, 488u);
    EXPECT_EQ(end, 513u);

    inputs.series = {makeSeries(0, points)};
    const PlotDataPlan plan{{0, 9.99}, {-1, 1}, {}, false, false, true};
    std::size_t visited = 0;
    auto selection = cursorSelection(inputs, size, at(plan, 4.996), plan, colors, &visited);
    ASSERT_TRUE(selection);
    EXPECT_EQ(visited, 25u);
    ASSERT_EQ(selection->values.size(), 1u);
    const double expectedX = rect().left() + 5.0 / 9.99 * rect().width();
    EXPECT_NEAR(selection->values[0].screenPoint.x(), expectedX, 1e-9);
}

TEST_F(CursorFixture, EqualDistancesGoToTheEarlierPoint) {
    std::vector<PlotPoint> points;
    for (int i = 0; i < 26; ++i)
        points.push_back({i * 0.5, double(i)});
    inputs.series = {makeSeries(0, points)};
    const PlotDataPlan plan{{0, 12.5}, {0, 25}, {}, false, false, true};
    // The middle of the rectangle is exactly 6.25: 6.0 and 6.5 are equally near.
    const QPointF middle(rect().left() + rect().width() / 2, 50);
    const auto selection = cursorSelection(inputs, size, middle, plan, colors);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->values[0].yText.toStdString(), "12");
}

TEST_F(CursorFixture, ReversedAndShortSeriesAreScannedCompletely) {
    auto reversed = sortedPoints(1000);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(cursorSearchWindow(reversed, 5), (std::pair<std::size_t, std::size_t>{0, 1000}));
    EXPECT_EQ(cursorSearchWindow(sortedPoints(25), 0.1),
              (std::pair<std::size_t, std::size_t>{0, 25}));
    inputs.series = {makeSeries(0, reversed)};
    const PlotDataPlan plan{{0, 9.99}, {-1, 1}, {}, false, false, true};
    std::size_t visited = 0;
    ASSERT_TRUE(cursorSelection(inputs, size, at(plan, 3), plan, colors, &visited));
    EXPECT_EQ(visited, 1000u);
}

TEST_F(CursorFixture, LogAxisNeverChoosesNonPositiveX) {
    inputs.mode = PlotMode::fft;
    inputs.series = {makeSeries(0, {{-1, 5}, {0, 5}, {10, 2}, {100, 3}})};
    const PlotDataPlan plan{{0.001, 1000}, {1, 10}, {}, true, false, true};
    const auto selection = cursorSelection(inputs, size, QPointF(rect().left(), 50), plan, colors);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->values[0].yText.toStdString(), "2");
    EXPECT_EQ(selection->xText.toStdString(), "0.001 Hz");
}

TEST_F(CursorFixture, TextsAndEdges) {
    EXPECT_EQ(formatCursorY(0, "V").toStdString(), "0 V");
    EXPECT_EQ(formatCursorY(0, "").toStdString(), "0");
    EXPECT_EQ(formatCursorY(2.5e5, "").toStdString(), "2.5000e+05");
    EXPECT_EQ(formatCursorY(0.00042, "").toStdString(), "0.00042");
    EXPECT_EQ(formatCursorY(0.000004, "").toStdString(), "4.0000e-06");
    EXPECT_EQ(formatCursorY(12.3456789, "rad/s").toStdString(), "12.3457 rad/s");
    QLocale::setDefault(QLocale("de_DE"));
    EXPECT_EQ(formatCursorY(0.00042, "").toStdString(), "0,00042");
    EXPECT_EQ(formatCursorY(2.5e5, "").toStdString(), "2.5000e+05");

    inputs.series = {makeSeries(0, {{100, 1}, {105, 2}, {110, 3}})};
    const PlotDataPlan plan{{100, 110}, {0, 4}, {}, false, false, true};
    auto right = cursorSelection(inputs, size, QPointF(rect().right(), 40), plan, colors);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->xText.toStdString(), "0.000 s");
    auto left = cursorSelection(inputs, size, QPointF(rect().left(), 40), plan, colors);
    EXPECT_EQ(left->xText.toStdString(), "-10.000 s");
    EXPECT_FALSE(cursorSelection(inputs, size, QPointF(rect().right() + 5, 40), plan, colors));
    EXPECT_FALSE(cursorSelection(inputs, size, QPointF(50, 40), std::nullopt, colors));
}

TEST_F(CursorFixture, SignatureIgnoresTheCursorTime) {
    inputs.series = {makeSeries(0, {{0, 1}, {10, 2}}), makeSeries(1, {{0, 3}, {10, 4}})};
    const PlotDataPlan plan{{0, 10}, {0, 5}, {}, false, false, true};
    const auto a = cursorSelection(inputs, size, at(plan, 1), plan, colors);
    const auto b = cursorSelection(inputs, size, at(plan, 2), plan, colors);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->xText, b->xText);
    EXPECT_EQ(cursorSelectionSignature(a), cursorSelectionSignature(b));
    const auto c = cursorSelection(inputs, size, at(plan, 8), plan, colors);
    EXPECT_NE(cursorSelectionSignature(a), cursorSelectionSignature(c));
    EXPECT_EQ(a->values[1].color, QColor(Qt::green));
}
