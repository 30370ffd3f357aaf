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
