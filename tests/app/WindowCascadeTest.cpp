// Where a new window goes when its place is taken: down and right a step at a time, never
// off the screen.
#include "app/WindowCascade.h"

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

// A window placed past the screen's free area shrinks there, down to its minimum, and moves
// back on; one whose minimum does not fit keeps its title bar on the screen.
TEST(WindowCascade, AWindowShrinksOntoTheScreenDownToItsMinimum) {
    const QSize minimum(360, 640);
    // Client areas: 1366 x 768 less a frame of 1, 20, 1, 5; 1600 x 1000 at a scale of 2 less
    // a 28 high title bar.
    const QRect small(1, 20, 1364, 743);
    const QRect scaled(0, 28, 800, 472);
    struct Case {
        const char* name;
        QRect frame;
        QRect available;
        QRect expected;
    };
    const Case cases[] = {
        {"a fourth cascaded window", QRect(99, 77, 1280, 740), small, QRect(99, 77, 1266, 686)},
        {"a frame saved on a larger screen", QRect(300, 200, 1280, 820), small,
         QRect(300, 123, 1065, 640)},
        {"a frame whose title bar is above the screen", QRect(0, 0, 800, 700), small,
         QRect(1, 20, 800, 700)},
        {"a frame past the right edge", QRect(900, 100, 800, 650), small,
         QRect(900, 100, 465, 650)},
        {"a screen shorter than the minimum", QRect(0, 0, 922, 714), scaled,
         QRect(0, 28, 800, 640)},
        {"a place near that screen's bottom", QRect(100, 450, 500, 640), scaled,
         QRect(100, 388, 500, 640)},
        {"a frame that fits", QRect(40, 60, 700, 650), small, QRect(40, 60, 700, 650)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowCascade::fit(c.frame, minimum, c.available), c.expected);
    }
}
