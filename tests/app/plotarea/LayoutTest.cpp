/*
 * Tests the plot area's pure layout functions, the toolbar's state table and the sidebar resize
 * handle's drag arithmetic, each called directly with plain values and no window. The layout cases
 * build PaneFacts through two small helpers and check reserved axis bands, whole-pixel pane
 * heights, right-axis reservations, control rail insets and move checks. The toolbar cases feed
 * ToolbarInputs to ToolbarState::compute and read back enabled flags, titles, icons and help text.
 * The resize handle is driven through beginDrag, dragTo and endDrag in that order, with its width
 * held in a local the handle reads and writes through two lambdas.
 */
#include "app/plotarea/PlotAreaLayout.h"
#include "app/window/SidebarResizeHandle.h"
#include "app/window/ToolbarState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

using namespace PlotAreaLayout;

namespace {
// Brace order of PaneFacts is mode, vertical axis mode, labels flag, series count; the fft helper
// below fixes the axis mode to independent and labels to off.
PaneFacts ts(int series = 1, bool labels = false,
             VerticalAxisMode axes = VerticalAxisMode::independent) {
    return {PlotMode::timeseries, axes, labels, series};
}
PaneFacts fft(int series = 1) {
    return {PlotMode::fft, VerticalAxisMode::independent, false, series};
}
} // namespace

// Only the bottom pane gets a band here: a finite value such as 12.5 or 1.0 gives it 62, while
// nullopt or infinity gives 50.
TEST(PlotAreaLayout, LabelBandsAndPaneHeights) {
    const std::vector<PaneFacts> three = {ts(), ts(), ts()};
    auto insets = paneAxisInsets(three, 12.5);
    EXPECT_EQ(insets, (std::vector<double>{0, 0, 62}));
    // Each pane's height is the total less the sum of every inset, split equally: (600 - 62) / 3 ≈
    // 179.33.
    EXPECT_DOUBLE_EQ(paneHeight(600, insets), (600 - 62) / 3.0);

    insets = paneAxisInsets(three, std::nullopt); // before the first live frame
    EXPECT_EQ(insets, (std::vector<double>{0, 0, 50}));
    EXPECT_EQ(paneAxisInsets(three, std::numeric_limits<double>::infinity()).back(), 50);

    // A middle pane in fft gets its own band, a top inset and its rail lower.
    insets = paneAxisInsets({ts(), fft(), ts()}, 1.0);
    EXPECT_EQ(insets, (std::vector<double>{0, 50, 62}));
    // The inset and rail padding depend on the pane's index: pane 1 in fft gets 6 and 12, pane 0
    // gets 0 and 6.
    EXPECT_EQ(topPlotInset(PlotMode::fft, 1), 6);
    EXPECT_EQ(railTopPadding(PlotMode::fft, 1), 12);
    EXPECT_EQ(topPlotInset(PlotMode::fft, 0), 0);
    EXPECT_EQ(railTopPadding(PlotMode::fft, 0), 6);
    EXPECT_EQ(paneAxisInsets({fft()}, 1.0), (std::vector<double>{50}));

    // (10 - 112) / 2 is negative, so the result is clamped up to 1.
    EXPECT_EQ(paneHeight(10, {50, 62}), 1); // never below 1
    EXPECT_EQ(paneHeight(300, {}), 300);
}

// The panes share the height in whole pixels with none left over, each keeping its least
// height (one with a longer legend keeps more) while the others share the rest.
TEST(PlotAreaLayout, PaneHeightsShareTheHeightWholeAboveTheLeastHeights) {
    const double rail = 54; // a rail of 48 standing 6 below the plot's top
    const double least = minimumPlotHeight(ts(1), rail);
    EXPECT_EQ(minimumPlotHeight(ts(3), rail), least);
    EXPECT_GT(minimumPlotHeight(fft(5), rail), minimumPlotHeight(fft(4), rail));
    EXPECT_GT(minimumPlotHeight(fft(4), rail), least);
    // A timeseries pane's least height stops growing past five series, while an fft pane's still
    // grows from four series to five.
    EXPECT_EQ(minimumPlotHeight(ts(7), rail), minimumPlotHeight(ts(5), rail));
    EXPECT_EQ(least, std::round(least)); // whole pixels, so no pane is rounded below it

    const auto sum = [](const std::vector<int>& heights) {
        return std::accumulate(heights.begin(), heights.end(), 0);
    };
    struct Case {
        int height;
        std::vector<double> insets;
        std::vector<double> minimums;
    };
    const double tall = minimumPlotHeight(fft(5), rail);
    // The 300 case cannot fit the least heights, which exercises the overflowing branch checked
    // below.
    for (const Case& c : {Case{601, {0, 0, 62}, {least, least, least}},
                          Case{792, {50, 0, 0, 0, 62}, {tall, least, least, least, least}},
                          Case{493, {50, 0, 0, 62}, {tall, least, least, least}},
                          Case{300, {50, 0, 0, 0, 62}, {tall, least, least, least, least}}}) {
        SCOPED_TRACE(c.height);
        const std::vector<int> heights = paneHeights(c.height, c.insets, c.minimums);
        ASSERT_EQ(heights.size(), c.insets.size());
        double needed = 0;
        for (std::size_t i = 0; i < heights.size(); ++i) {
            EXPECT_GE(heights[i], c.minimums[i] + c.insets[i]);
            needed += c.minimums[i] + c.insets[i];
        }
        // When the least heights do not fit, the panes keep them and overflow the area rather than
        // shrink, so the sum is the needed height truncated by int().
        EXPECT_EQ(sum(heights), needed <= c.height ? c.height : int(needed));
    }
    // While the least heights hold, the share is the equal one.
    const std::vector<int> even = paneHeights(600, {0, 0, 62}, {least, least, least});
    // 538 pixels over three panes is 179 each with one left over; that pixel goes to the middle
    // pane, and the bottom adds its 62 inset: 179 + 62 = 241.
    EXPECT_EQ(even, (std::vector<int>{179, 180, 241}));
    // The spectrum keeps room for its legend's five rows; the others share what is left.
    const std::vector<int> mixed = paneHeights(532, {50, 0, 0, 62}, {tall, least, least, least});
    // 532 less the 112 of insets leaves 420; the spectrum keeps round(tall) plus its 50, and the
    // other three split the remaining 420 - tall to within a pixel of rounding.
    EXPECT_EQ(mixed[0], std::lround(tall) + 50);
    EXPECT_NEAR(mixed[1], (532 - 112 - tall) / 3, 1);
}

TEST(PlotAreaLayout, RightAxisReservationAndRailInsets) {
    const PaneFacts labelled = ts(3, true);
    const PaneFacts sharedPane = ts(4, false, VerticalAxisMode::shared);
    const std::vector<PaneFacts> panes = {labelled, sharedPane};
    // The reservation is counted over all panes; the cases below pin it: one series gives 0, seven
    // give 5, and an empty list gives 0.
    const int reservation = sharedRightAxisReservationCount(panes);
    EXPECT_EQ(reservation, 3);
    // With a reservation of 3, both panes at width 1000 get the same inset of 196, whatever their
    // own facts.
    EXPECT_EQ(plotControlTrailingInset(sharedPane, 1000, reservation), 196);
    EXPECT_EQ(plotControlTrailingInset(labelled, 1000, reservation), 196);

    EXPECT_EQ(sharedRightAxisReservationCount({ts(1)}), 0);
    EXPECT_EQ(plotControlTrailingInset(ts(1), 1000, 0), 110);
    EXPECT_EQ(sharedRightAxisReservationCount({ts(1, true)}), 0); // one series counts 0
    EXPECT_EQ(sharedRightAxisReservationCount({ts(7, true)}), 5);
    EXPECT_EQ(sharedRightAxisReservationCount({}), 0);
    // An fft pane never reserves axes or shows labels.
    EXPECT_EQ(
        sharedRightAxisReservationCount({{PlotMode::fft, VerticalAxisMode::independent, true, 3}}),
        0);

    // Five labelled series at width 400: 0.28 w is below 104, so 104 + 6.
    EXPECT_EQ(plotControlTrailingInset(ts(5, true), 300, 0), 110);
    // At 600, 0.28 × 600 = 168 is above the floor of 104, so the inset is 168 + 6 = 174.
    EXPECT_DOUBLE_EQ(plotControlTrailingInset(ts(5, true), 600, 0), 0.28 * 600 + 6);
}

TEST(PlotAreaLayout, Moves) {
    // Arguments are index, step and pane count: the first pane cannot move up, the last cannot
    // move down, and no selected index cannot move at all.
    EXPECT_FALSE(canMove(0, -1, 3));
    EXPECT_TRUE(canMove(0, 1, 3));
    EXPECT_FALSE(canMove(2, 1, 3));
    EXPECT_FALSE(canMove(std::nullopt, 1, 3));
}

TEST(ToolbarState, Table) {
    ToolbarInputs in;
    in.plotPaneCount = 5;
    ToolbarState s = ToolbarState::compute(in);
    // At five panes Add Graph is disabled, and its help text names that limit.
    EXPECT_FALSE(s.addGraph.enabled);
    EXPECT_EQ(s.addGraph.help, QStringLiteral("Maximum of 5 graphs"));
    in.plotPaneCount = 4;
    s = ToolbarState::compute(in);
    EXPECT_TRUE(s.addGraph.enabled);
    EXPECT_EQ(s.addGraph.help, QStringLiteral("Add another graph"));

    // Inspecting a saved log.
    in.isInspectionMode = true;
    in.isPlotPaused = true;
    in.canControlDataLogging = false;
    in.statusState = "streaming";
    s = ToolbarState::compute(in);
    // Inspection mode overrides pausing: the control is disabled yet still shows Resume with the
    // play icon, since the plot is paused.
    EXPECT_FALSE(s.pause.enabled);
    EXPECT_EQ(s.pause.help, QStringLiteral("Inspecting a saved log"));
    EXPECT_EQ(s.pause.title, QStringLiteral("Resume"));
    EXPECT_EQ(s.pause.icon, QStringLiteral("play.fill"));
    EXPECT_FALSE(s.connect.enabled);
    EXPECT_FALSE(s.connectDisconnects);
    EXPECT_EQ(s.connect.help, QStringLiteral("Connect to a Corvane device"));
    EXPECT_FALSE(s.logData.enabled);

    in = ToolbarInputs{};
    s = ToolbarState::compute(in);
    EXPECT_EQ(s.pause.title, QStringLiteral("Pause"));
    EXPECT_EQ(s.pause.help, QStringLiteral("Pause plot updates"));
    in.isPlotPaused = true;
    EXPECT_EQ(ToolbarState::compute(in).pause.help, QStringLiteral("Resume live plot updates"));

    struct StateCase {
        const char* state;
        bool disconnects;
    } states[] = {{"connecting", true}, {"connected", true},     {"discovering", true},
                  {"metadata", true},   {"logging", true},       {"streaming", true},
                  {"error", false},     {"disconnected", false}, {"idle", false},
                  {"Streaming", false}, {"inspection", false},   {"exporting", false}};
    // Connect turns into Disconnect only for the exact lowercase states listed as true;
    // "Streaming" with a capital letter does not, and the title stays "Connect" either way.
    for (const StateCase& c : states) {
        in.statusState = QString::fromLatin1(c.state);
        s = ToolbarState::compute(in);
        EXPECT_EQ(s.connectDisconnects, c.disconnects) << c.state;
        EXPECT_EQ(s.connect.help, c.disconnects
                                      ? QStringLiteral("Disconnect from the current device")
                                      : QStringLiteral("Connect to a Corvane device"));
        EXPECT_EQ(s.connect.title, QStringLiteral("Connect"));
    }

    in.isDataLoggingEnabled = true;
    EXPECT_EQ(ToolbarState::compute(in).logData.help,
              QStringLiteral("Stop data logging and remove the .vyr log"));
    in.isDataLoggingEnabled = false;
    EXPECT_EQ(ToolbarState::compute(in).logData.help, QStringLiteral("Start data logging"));

    in.showLogPanel = true;
    in.distractionFree = true;
    // Distraction-free mode hides the log pane even while showLogPanel is set, so the toggle reads
    // unchecked and offers to show it.
    s = ToolbarState::compute(in);
    EXPECT_FALSE(s.log.checked);
    EXPECT_EQ(s.log.help, QStringLiteral("Show log slide-over"));
    EXPECT_EQ(s.logAccessibilityValue, QStringLiteral("Not selected"));
    in.distractionFree = false;
    s = ToolbarState::compute(in);
    EXPECT_TRUE(s.log.checked);
    EXPECT_EQ(s.log.help, QStringLiteral("Hide log slide-over"));
    EXPECT_EQ(s.logAccessibilityValue, QStringLiteral("Selected"));
}

TEST(SidebarResizeHandle, DragsFromTheStartWidth) {
    double width = 320;
    SidebarResizeHandle handle([&] { return width; }, [&](double w) { width = w; }, 260, 560,
                               SidebarResizeHandle::DragDirection::leftEdge, "Resize log pane");
    struct Case {
        double translation, result;
    } cases[] = {{-100, 420}, {-300, 560}, {100, 260}};
    // Dragging the left edge leftward widens the pane: 320 - (-100) = 420, 320 + 300 = 620 clamps
    // to 560, and 320 - 100 = 220 clamps to 260.
    for (const Case& c : cases)
        EXPECT_EQ(SidebarResizeHandle::draggedWidth(320, c.translation, 260, 560), c.result);

    handle.beginDrag(1000);
    // The drag start records x 1000 and width 320; moving to 950 is 50 leftward, so 320 + 50 =
    // 370.
    handle.dragTo(950);
    EXPECT_EQ(width, 370);
    EXPECT_TRUE(handle.isDragging());
    handle.dragTo(900); // from the drag's start width, not the last step
    EXPECT_EQ(width, 420);
    handle.endDrag();
    EXPECT_FALSE(handle.isDragging());
    handle.beginDrag(500);
    // This drag starts from the 420 the first drag left, so moving 20 rightward gives 400.
    handle.dragTo(520); // a second drag starts from what the first left
    EXPECT_EQ(width, 400);
    handle.endDrag();
    // The handle's own strip is 9 pixels wide, separate from the width it resizes.
    EXPECT_EQ(handle.width(), 9);
    EXPECT_EQ(handle.accessibleName(), QStringLiteral("Resize log pane"));
}
