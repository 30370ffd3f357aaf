#include "plot/PlotCursor.h"
#include "plot/PlotGeometry.h"

#include "PlotTestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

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

// The read-out names the point of the trace nearest in time to the mouse, wherever the mouse
// is along a long trace: just after a point (that point is nearer than the next) and just
// before one. The points are unevenly spaced; each one's value is its index, so the value text
// says which point was taken. Its marker sits at that point's time.
TEST_F(CursorFixture, TheReadOutShowsThePointNearestTheMouse) {
    std::vector<PlotPoint> points;
    for (int i = 0; i < 1000; ++i)
        points.push_back({i * 0.01 + (i % 3) * 0.004, double(i)});
    std::vector<PlotPoint> reversed(points.rbegin(), points.rend());
    struct Case {
        const char* what;
        std::vector<PlotPoint> points;
    };
    const Case cases[] = {
        {"in time order", points},
        {"in reverse time order", reversed},
        {"a short trace", std::vector<PlotPoint>(points.begin(), points.begin() + 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inputs.series = {makeSeries(0, c.points)};
        const auto [lowest, highest] =
            std::minmax_element(c.points.begin(), c.points.end(),
                                [](const PlotPoint& a, const PlotPoint& b) { return a.x < b.x; });
        const PlotDataPlan plan{{lowest->x, highest->x}, {0, 1000}, {}, false, false, true, {}};
        std::vector<PlotPoint> byTime = c.points;
        std::sort(byTime.begin(), byTime.end(),
                  [](const PlotPoint& a, const PlotPoint& b) { return a.x < b.x; });
        ASSERT_EQ(byTime.size(), c.points.size());
        for (std::size_t k = 0; k + 1 < byTime.size(); ++k) {
            const double gap = byTime[k + 1].x - byTime[k].x;
            for (const auto& [fraction, nearest] :
                 {std::pair{0.3, byTime[k]}, std::pair{0.7, byTime[k + 1]}}) {
                const auto selection = cursorSelection(
                    inputs, size, at(plan, byTime[k].x + fraction * gap), plan, colors);
                ASSERT_TRUE(selection) << k;
                ASSERT_EQ(selection->values.size(), 1u);
                EXPECT_EQ(selection->values[0].yText, QString::number(int(nearest.y)))
                    << "between points " << byTime[k].y << " and " << byTime[k + 1].y;
                const double expectedX = rect().left() + (nearest.x - plan.xRange.lower) /
                                                             plan.xRange.span() * rect().width();
                EXPECT_NEAR(selection->values[0].screenPoint.x(), expectedX, 1e-6) << k;
            }
        }
    }
}

// A long trace in time order is not read whole for each move of the mouse.
TEST_F(CursorFixture, ALongTraceInTimeOrderIsNotReadWholeForEachMove) {
    const auto points = sortedPoints(100'000);
    inputs.series = {makeSeries(0, points)};
    const PlotDataPlan plan{{0, 999.99}, {-1, 1}, {}, false, false, true, {}};
    std::size_t visited = 0;
    ASSERT_TRUE(cursorSelection(inputs, size, at(plan, 499.96), plan, colors, &visited));
    EXPECT_LT(visited, points.size() / 100);
}

TEST_F(CursorFixture, EqualDistancesGoToTheEarlierPoint) {
    std::vector<PlotPoint> points;
    for (int i = 0; i < 26; ++i)
        points.push_back({i * 0.5, double(i)});
    inputs.series = {makeSeries(0, points)};
    const PlotDataPlan plan{{0, 12.5}, {0, 25}, {}, false, false, true, {}};
    // The middle of the rectangle is exactly 6.25: 6.0 and 6.5 are equally near.
    const QPointF middle(rect().left() + rect().width() / 2, 50);
    const auto selection = cursorSelection(inputs, size, middle, plan, colors);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->values[0].yText.toStdString(), "12");
}

TEST_F(CursorFixture, LogAxisNeverChoosesNonPositiveX) {
    inputs.mode = PlotMode::fft;
    inputs.series = {makeSeries(0, {{-1, 5}, {0, 5}, {10, 2}, {100, 3}})};
    const PlotDataPlan plan{{0.001, 1000}, {1, 10}, {}, true, false, true, {}};
    const auto selection = cursorSelection(inputs, size, QPointF(rect().left(), 50), plan, colors);
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->values[0].yText.toStdString(), "2");
    EXPECT_EQ(selection->xText.toStdString(), "0.001 Hz");
}

// On a spectrum's log frequency axis the read-out names the point nearest the mouse on the axis
// as drawn: at 40 Hz between 10 and 100 Hz that is 100 Hz (nearer in decades), though 10 Hz is
// nearer in hertz; its marker sits at that point's place on the axis.
TEST_F(CursorFixture, OnALogFrequencyAxisTheNearestPointIsNearestAsDrawn) {
    inputs.mode = PlotMode::fft;
    // Each point's value is the power of ten of its frequency: the value text says which was taken.
    inputs.series = {makeSeries(0, {{1, 0}, {10, 1}, {100, 2}, {1000, 3}})};
    const PlotDataPlan plan{{1, 1000}, {0, 3}, {}, true, false, true, {}};
    const auto onAxis = [&](double hertz) {
        return rect().left() + std::log10(hertz) / 3 * rect().width();
    };
    const std::pair<double, int> cases[] = {
        {2.5, 0}, {4, 1}, {25, 1}, {40, 2}, {300, 2}, {400, 3},
    };
    for (const auto& [hertz, decade] : cases) {
        SCOPED_TRACE(hertz);
        const auto selection = cursorSelection(
            inputs, size, QPointF(onAxis(hertz), rect().center().y()), plan, colors);
        ASSERT_TRUE(selection);
        ASSERT_EQ(selection->values.size(), 1u);
        EXPECT_EQ(selection->values[0].yText, QString::number(decade));
        EXPECT_NEAR(selection->values[0].screenPoint.x(), onAxis(std::pow(10.0, decade)), 1e-6);
    }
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
    const PlotDataPlan plan{{100, 110}, {0, 4}, {}, false, false, true, {}};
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
    const PlotDataPlan plan{{0, 10}, {0, 5}, {}, false, false, true, {}};
    const auto a = cursorSelection(inputs, size, at(plan, 1), plan, colors);
    const auto b = cursorSelection(inputs, size, at(plan, 2), plan, colors);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->xText, b->xText);
    EXPECT_EQ(cursorSelectionSignature(a), cursorSelectionSignature(b));
    const auto c = cursorSelection(inputs, size, at(plan, 8), plan, colors);
    EXPECT_NE(cursorSelectionSignature(a), cursorSelectionSignature(c));
    EXPECT_EQ(a->values[1].color, QColor(Qt::green));
}
