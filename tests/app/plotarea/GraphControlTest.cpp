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

TEST(GraphControlIcon, LorentzianAndLogCurves) {
    // 24 x 16 gives a 20 x 12 box.
    const QRectF box = QRectF(0, 0, 24, 16).adjusted(2, 2, -2, -2);
    const auto points = GraphControlIcon::lorentzianPoints(box);
    ASSERT_EQ(points.size(), 44u);
    const double baseline = box.bottom() - 1;
    // Half width 0.13 * 20 = 2.6: at x = midX +- 2.6 the curve is at half height.
    const double g = 2.6, a = 0.86 * 12, c = box.center().x();
    for (const QPointF& p : points) {
        const double u = (p.x() - c) / g;
        EXPECT_NEAR(p.y(), baseline - a / (1 + u * u), 1e-9);
    }
    EXPECT_NEAR(points.front().x(), box.left(), 1e-12);
    EXPECT_NEAR(points.back().x(), box.right(), 1e-12);

    // Narrow box: the half width stays 1.
    const auto narrow = GraphControlIcon::lorentzianPoints(QRectF(0, 0, 7, 10));
    const double midY = narrow[21].y(); // x = 7 * 21 / 43 ~ 3.42, 0.08 from the centre
    const double u = (7.0 * 21 / 43 - 3.5) / 1.0;
    EXPECT_NEAR(midY, 9 - 8.6 / (1 + u * u), 1e-9);

    const QRectF q(1, 2, 10, 6);
    const auto rising = GraphControlIcon::risingLogPoints(q);
    ASSERT_EQ(rising.size(), 28u);
    EXPECT_EQ(rising.front(), QPointF(q.left(), q.bottom()));
    EXPECT_NEAR(rising.back().x(), q.right(), 1e-12);
    EXPECT_NEAR(rising.back().y(), q.top(), 1e-12);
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
