#include "sidebar/ConnectionProgressRows.h"
#include "widgets/GraphControlIcon.h"
#include "widgets/GraphControls.h"
#include "widgets/SymbolIcons.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <set>

namespace {

// Where the drawn line through the points stands at x (the points run left to right).
double heightAt(const std::vector<QPointF>& points, double x) {
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1], b = points[i];
        if (x >= a.x() && x <= b.x())
            return a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x());
    }
    ADD_FAILURE() << "x " << x << " lies outside the curve";
    return std::nan("");
}

} // namespace

// The FFT icon's peak as the toggle draws it: one peak in the middle of the box, 0.86 of the
// box's height above the baseline a point over its bottom, half as high at the half width
// (0.13 of the box's width, never below a point), falling away on both sides to the box's edges.
// The Log icons' curve rises from the bottom-left corner of its box to the top-right one,
// steeply first, as a logarithm does.
TEST(GraphControlIcon, LorentzianAndLogCurves) {
    struct Case {
        QRectF box;
        double halfWidth, peak;
    };
    const Case cases[] = {
        {QRectF(0, 0, 24, 16).adjusted(2, 2, -2, -2), 2.6, 10.32}, // the rail's 24 x 16 toggle
        {QRectF(0, 0, 7, 10), 1, 8.6},                             // narrower than 7.7
        {QRectF(5, 3, 200, 100), 26, 86},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.width());
        const auto points = GraphControlIcon::lorentzianPoints(c.box);
        ASSERT_GE(points.size(), 2u);
        const double baseline = c.box.bottom() - 1, mid = c.box.center().x();
        const auto above = [&](double x) { return baseline - heightAt(points, x); };
        // The line joins samples a step apart: the peak's top falls between two of them.
        const double step = c.box.width() / double(points.size() - 1);
        EXPECT_NEAR(above(mid), c.peak, c.peak * 0.02 + 1e-9);
        for (const QPointF& p : points)
            EXPECT_LE(baseline - p.y(), above(mid) + 1e-9) << "a peak beside the middle";
        EXPECT_NEAR(above(mid - c.halfWidth), c.peak / 2, c.peak * 0.01);
        EXPECT_NEAR(above(mid + c.halfWidth), c.peak / 2, c.peak * 0.01);
        EXPECT_NEAR(points.front().x(), c.box.left(), 1e-9);
        EXPECT_NEAR(points.back().x(), c.box.right(), 1e-9);
        for (std::size_t i = 1; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x() - points[i - 1].x(), step, 1e-9);
            const bool rising = points[i].x() <= mid;
            EXPECT_EQ(points[i].y() < points[i - 1].y(), rising) << "at x " << points[i].x();
        }
        EXPECT_LT(above(c.box.left()), c.peak / 10);
        EXPECT_LT(above(c.box.right()), c.peak / 10);
    }

    for (const QRectF& q : {QRectF(1, 2, 10, 6), QRectF(0, 0, 300, 120)}) {
        SCOPED_TRACE(q.width());
        const auto rising = GraphControlIcon::risingLogPoints(q);
        ASSERT_GE(rising.size(), 2u);
        EXPECT_NEAR(rising.front().x(), q.left(), 1e-9);
        EXPECT_NEAR(rising.front().y(), q.bottom(), 1e-9);
        EXPECT_NEAR(rising.back().x(), q.right(), 1e-9);
        EXPECT_NEAR(rising.back().y(), q.top(), 1e-9);
        for (std::size_t i = 1; i < rising.size(); ++i)
            EXPECT_LT(rising[i].y(), rising[i - 1].y());
        // Halfway across, ln 5 / ln 9 of the way up; a tenth of the way, ln 1.8 / ln 9.
        const auto up = [&](double t) {
            return (q.bottom() - heightAt(rising, q.left() + t * q.width())) / q.height();
        };
        EXPECT_NEAR(up(0.5), std::log(5.0) / std::log(9.0), 0.01);
        EXPECT_NEAR(up(0.1), std::log(1.8) / std::log(9.0), 0.02);
    }
}

TEST(GraphControlIcon, SelectedColoursUseTheAccent) {
    const QColor accent(10, 100, 200), fg(0, 0, 0), sec(90, 90, 90, 140);
    const auto on = GraphControlIcon::colors(true, accent, fg, sec);
    EXPECT_EQ(on.primary, accent);
    EXPECT_EQ(on.secondary.rgb(), accent.rgb());
    EXPECT_NEAR(on.secondary.alphaF(), 0.68, 0.01);
    const auto off = GraphControlIcon::colors(false, accent, fg, sec);
    EXPECT_EQ(off.primary, fg);
    EXPECT_EQ(off.secondary, sec);

    // Every kind draws something inside its box.
    for (auto kind : {GraphControlIcon::Kind::fft, GraphControlIcon::Kind::offset,
                      GraphControlIcon::Kind::labels, GraphControlIcon::Kind::logX,
                      GraphControlIcon::Kind::logY, GraphControlIcon::Kind::autoCapture}) {
        QImage image(24, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        GraphControlIcon::paint(p, QRectF(0, 0, 24, 16), kind, off);
        p.end();
        int inked = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                inked += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(inked, 10) << int(kind);
    }
}

TEST(GraphControls, ToggleTooltipsAndGripMenu) {
    int clicks = 0;
    GraphControlToggleButton toggle("Log X", GraphControlIcon::Kind::logX, true, [&] { ++clicks; });
    EXPECT_EQ(toggle.toolTip(), QStringLiteral("Log X on"));
    EXPECT_EQ(toggle.accessibilityValue(), QStringLiteral("On"));
    toggle.click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(toggle.isOn()); // the caller owns the state
    toggle.setOn(false);
    EXPECT_EQ(toggle.toolTip(), QStringLiteral("Log X off"));
    EXPECT_EQ(toggle.accessibilityValue(), QStringLiteral("Off"));

    GraphRailGripMenu grip(
        "Plot", false, true, [] {}, [] {}, nullptr);
    EXPECT_EQ(grip.toolTip(), QStringLiteral("Move Plot"));
    EXPECT_EQ(grip.accessibleName(), QStringLiteral("Move Plot"));
    EXPECT_FALSE(grip.moveUpAction()->isEnabled());
    EXPECT_TRUE(grip.moveDownAction()->isEnabled());
    EXPECT_EQ(grip.menu()->actions().size(), 2); // no divider, no Open in Window
    GraphRailGripMenu withWindow(
        "Plot", true, true, [] {}, [] {}, [] {});
    ASSERT_EQ(withWindow.menu()->actions().size(), 4);
    EXPECT_TRUE(withWindow.menu()->actions().at(2)->isSeparator());
    EXPECT_EQ(withWindow.openWindowAction()->text(), QStringLiteral("Open in Window"));

    FadingGraphControlPane always(true);
    EXPECT_EQ(always.contentOpacity(), 1.0);
    always.setHovering(true);
    EXPECT_FALSE(always.isHovering());
    FadingGraphControlPane fading(false);
    EXPECT_EQ(fading.contentOpacity(), 0.0);
    fading.setHovering(true);
    EXPECT_EQ(fading.contentOpacity(), 1.0);
}

// The controls sit over the traces: whatever colour runs beneath them, their captions and
// symbols stand on a backdrop of the window colour, not on the trace.
TEST(GraphControls, ControlsStayLegibleOverAnyTrace) {
    struct TraceUnderneath final : QWidget { // a trace filling everything under the rail
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
    } plot;
    plot.resize(420, 60);
    auto* rail = new FadingGraphControlPane(true, &plot);
    auto* fft = new GraphControlToggleButton("FFT", GraphControlIcon::Kind::fft, false, nullptr);
    auto* window = new GraphControlActionButton("Window", "arrow.up.right.square", nullptr);
    auto* grip = new GraphRailGripMenu("Plot", true, true, nullptr, nullptr, nullptr);
    for (QWidget* control : std::initializer_list<QWidget*>{fft, window, grip})
        rail->row()->addWidget(control);
    rail->adjustSize();
    const QImage image = plot.grab().toImage();
    for (QWidget* control : std::initializer_list<QWidget*>{fft, window, grip}) {
        const QRect area(control->mapTo(&plot, QPoint(0, 0)), control->size());
        int reddish = 0;
        for (int y = area.top() + 3; y <= area.bottom() - 3; ++y)
            for (int x = area.left() + 3; x <= area.right() - 3; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 90 && c.blue() < 90)
                    ++reddish;
            }
        EXPECT_EQ(reddish, 0) << control->metaObject()->className();
    }
}

namespace {

int inkedPixels(const QString& name) {
    const QImage image = SymbolIcons::pixmap(name, 24, Qt::black).toImage();
    int inked = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    return inked;
}

} // namespace

TEST(SymbolIcons, EveryNamedSymbolDraws) {
    for (const QString& name : SymbolIcons::names())
        EXPECT_GT(inkedPixels(name), 8) << name.toStdString();
    EXPECT_TRUE(SymbolIcons::contains("pause.fill"));
    EXPECT_FALSE(SymbolIcons::contains("no.such.symbol"));
}

// Each state of a connection step shows a symbol of its own from the set, not the placeholder.
TEST(SymbolIcons, TheConnectionChecklistDrawsEveryState) {
    using State = ConnectionProgressRowState;
    std::set<QString> shown;
    for (const State state :
         {State::waiting, State::active, State::complete, State::skipped, State::failed}) {
        const QString name = ConnectionProgressRows::symbolName(state);
        EXPECT_TRUE(SymbolIcons::contains(name)) << name.toStdString();
        EXPECT_GT(inkedPixels(name), 8) << name.toStdString();
        shown.insert(name);
    }
    EXPECT_EQ(shown.size(), 5u);
}
