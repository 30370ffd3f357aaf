// Where a new window goes when its place is taken: down and right a step at a time, never
// off the screen.
#include "app/window/WindowCascade.h"

#include <gtest/gtest.h>

namespace {

constexpr int step = WindowCascade::step;
const QRect screen(0, 0, 1600, 1000);

} // namespace

TEST(WindowCascade, ANewWindowStepsAsideOnlyFromWindowsInItsPlace) {
    const QRect frame(QPoint(100, 80), QSize(900, 640));
    EXPECT_EQ(WindowCascade::place(frame, {}, screen), frame.topLeft());
    EXPECT_EQ(WindowCascade::place(frame, {QPoint(400, 300)}, screen), frame.topLeft());
    EXPECT_EQ(WindowCascade::place(frame, {QPoint(100, 80)}, screen), QPoint(128, 108));
    EXPECT_EQ(WindowCascade::place(frame, {QPoint(100, 80), QPoint(128, 108)}, screen),
              QPoint(156, 136));
}

// A window that fits on the screen stays whole on it, status bar included: a step that would
// take its bottom or right edge past the screen starts again at the top left.
TEST(WindowCascade, AWindowThatFitsTheScreenStaysWholeOnIt) {
    struct Case {
        const char* name;
        QRect frame;
        std::vector<QPoint> open;
        QPoint expected;
    };
    const Case cases[] = {
        {"the bottom edge would pass the screen's",
         QRect(QPoint(100, 160), QSize(1280, 820)),
         {QPoint(100, 160)},
         screen.topLeft()},
        {"the right edge would pass the screen's",
         QRect(QPoint(300, 40), QSize(1280, 820)),
         {QPoint(300, 40)},
         screen.topLeft()},
        {"a step that still fits",
         QRect(QPoint(100, 100), QSize(1280, 820)),
         {QPoint(100, 100)},
         QPoint(128, 128)},
        {"the top left is taken too",
         QRect(QPoint(100, 160), QSize(1280, 820)),
         {QPoint(100, 160), QPoint(0, 0)},
         QPoint(step, step)},
        {"a screen that does not start at 0,0",
         QRect(QPoint(1700, 160), QSize(1280, 820)),
         {QPoint(1700, 160)},
         QPoint(1600, 0)},
        {"the free place is a step from the top left",
         QRect(QPoint(100, 100), QSize(1280, 960)),
         {QPoint(100, 100), QPoint(0, 0)},
         QPoint(step, step)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect available = c.frame.x() >= 1600 ? QRect(1600, 0, 1600, 1000) : screen;
        const QPoint placed = WindowCascade::place(c.frame, c.open, available);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(available.contains(QRect(placed, c.frame.size())));
    }
}

// A window larger than the screen, or too large to step whole anywhere free, keeps its title
// bar on it and still leaves the open ones visible.
TEST(WindowCascade, AWindowLargerThanTheScreenKeepsItsTitleBarOnIt) {
    const QRect nearlyAsTall(QPoint(0, 0), QSize(1280, 990));
    EXPECT_EQ(WindowCascade::place(nearlyAsTall, {QPoint(0, 0)}, screen), QPoint(step, step));
    EXPECT_EQ(WindowCascade::place(nearlyAsTall, {QPoint(0, 0), QPoint(step, step)}, screen),
              QPoint(2 * step, 2 * step));

    const QRect frame(QPoint(100, 80), QSize(2560, 1640));
    EXPECT_EQ(WindowCascade::place(frame, {QPoint(100, 80)}, screen), QPoint(128, 108));
    const QRect nearEdge(QPoint(100, 900), QSize(2560, 1640));
    EXPECT_EQ(WindowCascade::place(nearEdge, {QPoint(100, 900)}, screen), screen.topLeft());
}

// A window that may shrink keeps its whole frame on the screen's free area: it shrinks there
// (its minimum giving way to a screen smaller than that) and steps aside from open windows,
// shrinking further as it goes, until a step would need it below its minimum; it then starts
// again at the top-left, a step further right each time round.
TEST(WindowCascade, AWindowThatMayShrinkStaysWholeOnTheScreen) {
    const QSize minimum(360, 640);
    // Client areas: 1366 x 768 less a frame of 1, 20, 1, 5; 1600 x 1000 at a scale of 2 less
    // a frame of 1, 10, 1, 3.
    const QRect small(1, 20, 1364, 743);
    const QRect scaled(1, 10, 798, 487);
    const QRect usual(QPoint(0, 0), QSize(1280, 820));
    struct Case {
        const char* name;
        QRect frame;
        std::vector<QPoint> open;
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        {"a first window, its frame unknown", usual, {}, small, QRect(1, 20, 1280, 743)},
        {"a second", QRect(1, 20, 1280, 743), {{1, 20}}, small, QRect(29, 48, 1280, 715)},
        {"a fifth: no room for a step",
         QRect(1, 20, 1280, 743),
         {{1, 20}, {29, 48}, {57, 76}, {85, 104}},
         small,
         QRect(29, 20, 1280, 743)},
        {"a sixth",
         QRect(1, 20, 1280, 743),
         {{1, 20}, {29, 48}, {57, 76}, {85, 104}, {29, 20}},
         small,
         QRect(57, 48, 1280, 715)},
        {"a frame saved on a larger screen",
         QRect(300, 200, 1280, 820),
         {},
         small,
         QRect(85, 20, 1280, 743)},
        {"a frame past the bottom right",
         QRect(900, 400, 800, 650),
         {},
         small,
         QRect(565, 113, 800, 650)},
        {"a frame that fits", QRect(40, 60, 700, 650), {}, small, QRect(40, 60, 700, 650)},
        {"a screen lower than the minimum", usual, {}, scaled, QRect(1, 10, 798, 487)},
        {"a second on it", QRect(1, 10, 798, 487), {{1, 10}}, scaled, QRect(29, 10, 770, 487)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = WindowCascade::arrange(c.frame, minimum, c.open, c.available);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(c.available.contains(placed));
    }
}
