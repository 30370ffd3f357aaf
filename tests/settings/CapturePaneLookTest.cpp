/*
 * Checks how the capture pane and the log sidebar look and act: the chart's axis ticks and labels,
 * the tick-widening rule, the slider's accessible value, cut, wrapped and selectable log rows, and
 * the capture pane's control rail. The capture tests declare devices with session.setDevices and
 * then deliver a result with session.reply, which the pane turns into a chart. Posted events are
 * flushed before geometry is read, so the chart has been laid out at the new size. The helpers
 * build a capture reply from points and check that every tick lies within its axis range.
 */
#include "CaptureAndLogFixture.h"

#include "settings/CapturePlotView.h"
#include "settings/CaptureResultPane.h"
#include "settings/LogSidebar.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RPCValueSlider.h"
#include "widgets/GraphControls.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

using CapturePaneLookTest = CaptureAndLogTest;

// Builds the reply a capture returns, as an object whose "points" key holds one [x, y] array per
// point; every capture test here feeds its data to the pane in this shape.
JSONValue pointsValue(const std::vector<PlotPoint>& points) {
    JSONValue::Array array;
    for (const PlotPoint& p : points)
        array.push_back(JSONValue::array({JSONValue::number(p.x), JSONValue::number(p.y)}));
    return JSONValue::object({{"points", JSONValue::array(array)}});
}

// A decaying oscillation around zero, as a scope captures it.
std::vector<PlotPoint> waveform() {
    // 256 samples 0.25 ms apart, so x runs from 0 to 63.75 ms; at 0 ms the value is 800·sin(0.4),
    // about 311, and the 30 ms decay brings the envelope down to about 95 by the last sample.
    std::vector<PlotPoint> points;
    for (int i = 0; i < 256; ++i) {
        const double ms = i * 0.25;
        points.push_back({ms, 800 * std::exp(-ms / 30) * std::sin(0.3 * ms + 0.4)});
    }
    return points;
}

// A spectrum table: every level below zero.
std::vector<PlotPoint> spectrum() {
    std::vector<PlotPoint> points;
    // 41 bins from 0 to 400 Hz in 10 Hz steps; the peak at 150 Hz reaches -60 + 50 = -10, so the y
    // range is about -60 to -10 and does not contain zero.
    for (int i = 0; i <= 40; ++i) {
        const double hz = i * 10.0;
        points.push_back({hz, -60 + 50 * std::exp(-std::pow((hz - 150) / 30, 2))});
    }
    return points;
}

// An axis passes only with at least two ticks, each inside its range with both ends included; the
// axis name tags any failure.
void expectScaleWithin(const std::vector<double>& ticks, CaptureChartGeometry::Range range,
                       const char* axis) {
    EXPECT_GE(ticks.size(), 2u) << axis;
    for (double t : ticks) {
        EXPECT_GE(t, range.lower) << axis;
        EXPECT_LE(t, range.upper) << axis;
    }
}

} // namespace

TEST_F(CapturePaneLookTest, ChartAxesCarryAScaleWithinTheData) {
    session.setDevices({makeDevice("/", {makeRpc("/", "scope.capture", "capture", true, false)})});
    CaptureResultPane pane(session.bridge, "/#scope.capture", {}, session.scheduler);
    pane.show();
    // The single point and the two-point ramp are the smallest inputs, yet each must still yield
    // at least two ticks on each axis inside its range.
    const struct {
        const char* name;
        std::vector<PlotPoint> points;
    } captures[] = {{"waveform", waveform()},
                    {"spectrum", spectrum()},
                    {"single point", {{5, 5}}},
                    {"ramp", {{0, 0}, {10, 10}}}};
    for (const auto& capture : captures) {
        session.reply("/", "scope.capture", pointsValue(capture.points));
        ASSERT_TRUE(pane.hasChart()) << capture.name;
        // Each height lays the chart out again, so the room for y ticks changes and the rule is
        // checked anew at every size.
        for (int height : {180, 260, 360}) {
            pane.resize(700, height);
            QApplication::sendPostedEvents(); // the pane lays its chart out
            const auto axes = pane.chart()->axes();
            ASSERT_TRUE(axes) << capture.name << " at " << height;
            // From here on, every failed expectation names the capture and the height.
            SCOPED_TRACE(std::string(capture.name) + " at " + std::to_string(height));
            expectScaleWithin(axes->xTicks, axes->x, "x");
            expectScaleWithin(axes->yTicks, axes->y, "y");
        }
    }
}

// Neighbouring labels of the chart's axes never read alike: a pressure capture around
// 1013.25 hPa taken at frequencies around 1000 Hz, whose ticks are 0.02 and 0.1 apart, reads
// "1013.22 / 1013.24" and "1000.1 / 1000.2", not "1013" and "1000" under every tick.
TEST_F(CapturePaneLookTest, NeighbouringAxisLabelsReadApart) {
    session.setDevices({makeDevice("/", {makeRpc("/", "scope.capture", "capture", true, false)})});
    CaptureResultPane pane(session.bridge, "/#scope.capture", {}, session.scheduler);
    pane.show();
    // x spans 1000.00 to 1000.40 and y spans 1013.21 to 1013.29: narrow spans on large values, so
    // the labels need decimals to tell neighbours apart.
    std::vector<PlotPoint> points;
    for (int i = 0; i <= 40; ++i)
        points.push_back({1000 + i * 0.01, 1013.21 + 0.002 * i});
    session.reply("/", "scope.capture", pointsValue(points));
    ASSERT_TRUE(pane.hasChart());
    for (int height : {180, 360}) {
        pane.resize(700, height);
        QApplication::sendPostedEvents(); // the pane lays its chart out
        const auto axes = pane.chart()->axes();
        ASSERT_TRUE(axes) << height;
        for (const auto& [ticks, labels] :
             {std::pair(axes->xTicks, axes->xLabels), std::pair(axes->yTicks, axes->yLabels)}) {
            // Labels and ticks must pair one to one, and with at least two of them the tick step
            // used as the tolerance below exists.
            ASSERT_EQ(labels.size(), ticks.size());
            ASSERT_GE(labels.size(), 2u);
            // Neighbours are compared pairwise; the loop after it parses each label with the
            // default QLocale, so a decimal comma reads as well, and accepts it within half a tick
            // step, 0.01 for a 0.02 step.
            for (std::size_t i = 1; i < labels.size(); ++i)
                EXPECT_NE(labels[i], labels[i - 1])
                    << height << ": " << ticks[i - 1] << " and " << ticks[i] << " read "
                    << labels[i].toStdString();
            // Each reads as its own tick.
            for (std::size_t i = 0; i < labels.size(); ++i)
                EXPECT_NEAR(QLocale().toDouble(labels[i]), ticks[i], (ticks[1] - ticks[0]) / 2)
                    << labels[i].toStdString();
        }
    }
}

// When the asked count leaves too few ticks inside the range, a finer round step is taken:
// -870..870 at target 2 gives only 0 at first and ends with a step of 500 and three ticks.
TEST_F(CapturePaneLookTest, AxisTicksKeepRoundStepsAndWidenOnlyWhenTooFew) {
    using CaptureChartGeometry::axisTicks;
    const struct {
        CaptureChartGeometry::Range range;
        int target;
        std::vector<double> ticks;
    } cases[] = {
        {{0, 10}, 6, {0, 2, 4, 6, 8, 10}}, // enough ticks: unchanged
        {{-870, 870}, 2, {-500, 0, 500}},  // one tick (0) at the asked count
        {{-64, -6}, 2, {-60, -40, -20}},   // the one tick (0) lay outside the range
        {{-1.3, 65}, 6, {0, 20, 40, 60}},  // in range already
        {{0, 0}, 4, {0}},                  // no span: the single tick stays
    };
    // EXPECT_EQ compares the vectors of doubles exactly, so every expected tick has to come out
    // exactly; round steps such as 500 or 20 do.
    for (const auto& c : cases)
        EXPECT_EQ(axisTicks(c.range, c.target), c.ticks)
            << c.range.lower << "..." << c.range.upper << " target " << c.target;
}

TEST_F(CapturePaneLookTest, SliderValueIsItsAccessibleValue) {
    session.setDevices(
        {makeDevice("/", {makeRpc("/", "gain", "u8", true, true, JSONValue::number(7))})});
    RpcFocusBinding focus;
    // The configuration spans 0 to 10, which the value interface reports below as its minimum and
    // maximum.
    RPCSliderControlRow row(session.bridge,
                            RPCSliderConfiguration{"/", "gain", 0, 10, std::nullopt, false, true},
                            &focus, session.scheduler);
    RPCValueSlider* slider = row.slider();
    ASSERT_NE(slider, nullptr);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Slider);
    EXPECT_EQ(element->text(QAccessible::Name), "Setting slider");
    EXPECT_EQ(element->text(QAccessible::Value), "7");
    // An empty description and no children: the slider is one accessible element holding a name
    // and a value.
    EXPECT_EQ(element->text(QAccessible::Description), "");
    EXPECT_EQ(element->childCount(), 0);
    QAccessibleValueInterface* value = element->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), 7);
    EXPECT_EQ(value->minimumValue().toDouble(), 0);
    EXPECT_EQ(value->maximumValue().toDouble(), 10);

    // The reply updates the accessible value through the same interface pointer, with no new
    // query.
    session.reply("/", "gain", JSONValue::number(3));
    EXPECT_EQ(element->text(QAccessible::Value), "3");
}

TEST_F(CapturePaneLookTest, LongLogMessageEndsWithAnEllipsisAfterThreeLines) {
    QFont font;
    const qreal width = 160;
    const QString longMessage =
        QStringLiteral("sensor restarted after a brown-out; calibration tables were read again "
                       "from flash and the stream resumes at the configured rate of 200 Hz "
                       "with all channels enabled and the filter reset to its defaults");
    // At width 160 the long message needs more than three lines, so the result stops at three; the
    // last one ends in U+2026 and still fits the width, while the first is left whole.
    const QStringList cut = LogMessageDelegate::displayLines(longMessage, font, width);
    ASSERT_EQ(cut.size(), 3);
    EXPECT_TRUE(cut.back().endsWith(QChar(0x2026))) << cut.back().toStdString();
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(cut.back()), width);
    EXPECT_FALSE(cut.front().endsWith(QChar(0x2026)));

    // Three short lines fill the rows exactly: nothing is cut.
    const QStringList whole = LogMessageDelegate::displayLines("a\nb\nc", font, width);
    EXPECT_EQ(whole, (QStringList{"a", "b", "c"}));
    // With a fourth line present, the third keeps its text and gains the ellipsis, and "d" is not
    // shown.
    const QStringList fourLines = LogMessageDelegate::displayLines("a\nb\nc\nd", font, width);
    ASSERT_EQ(fourLines.size(), 3);
    EXPECT_TRUE(fourLines.back().startsWith("c"));
    EXPECT_TRUE(fourLines.back().endsWith(QChar(0x2026)));
}

TEST_F(CapturePaneLookTest, LogRowsWrapInsideThePane) {
    LogSidebar pane(session.bridge);
    pane.resize(360, 300);
    pane.show();
    // Forty messages overflow the 300-pixel-tall pane, so the list has to scroll vertically.
    for (int i = 0; i < 40; ++i)
        session.bridge.appendLogMessage(
            "/1/0", i, QStringLiteral("burst %1 of 40: FIFO watermark reached").arg(i));
    QListView* list = pane.list();
    // qWaitFor runs the event loop until the vertical scroll bar shows, because the rows are laid
    // out only after the appends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->verticalScrollBar()->isVisible(); }));
    // No horizontal scroll bar means long rows wrap within the width rather than widening the
    // list.
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    // The first, a middle and the last row must each end inside the viewport.
    for (int row : {0, 20, 39}) {
        const QRect rect = list->visualRect(pane.model()->index(row));
        EXPECT_LE(rect.right(), list->viewport()->width()) << row;
    }
}

TEST_F(CapturePaneLookTest, LogMessageTextCanBeSelectedAndCopied) {
    LogSidebar pane(session.bridge);
    pane.resize(420, 300);
    pane.show();
    const QString message = QStringLiteral("accelerometer range set to 16 g");
    session.bridge.appendLogMessage("/imu", 1.5, message);
    QListView* list = pane.list();
    const QRect row = list->visualRect(pane.model()->index(0));
    ASSERT_FALSE(row.isEmpty());

    // A double click as the window system delivers it: press, release, press, double click.
    const QPoint onMessage(row.right() - 20, row.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onMessage);
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, onMessage);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onMessage);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, onMessage);
    // The double click opens a QPlainTextEdit named "logMessageText" inside the viewport, showing
    // the message.
    auto* text = list->viewport()->findChild<QPlainTextEdit*>("logMessageText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(text->toPlainText(), message);

    // Part of the message selected with the keyboard and copied.
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    // After Ctrl+Home puts the cursor at the start, 13 Shift+Right presses select exactly
    // "accelerometer", 13 characters.
    for (int i = 0; i < 13; ++i)
        QTest::keyClick(text, Qt::Key_Right, Qt::ShiftModifier);
    // Ctrl+C puts the selection on the application clipboard.
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "accelerometer");
    // Nothing is written back into the log.
    EXPECT_EQ(pane.model()->index(0).data().toString(), message);
}

TEST_F(CapturePaneLookTest, RailIsAFadingPaneOfGraphControls) {
    session.setDevices({makeDevice("/", {makeRpc("/", "scope.capture", "capture", true, false)})});
    int popOuts = 0;
    int closes = 0;
    CaptureResultPane::Options options;
    // A trigger calls the capture RPC with no argument, which the session records as a read, so
    // session.reads() counts the triggers below.
    options.onTrigger = [&](const RpcInfo& rpc) {
        session.bridge.callRpc(rpc, std::nullopt, false);
    };
    options.onPopOut = [&] { ++popOuts; };
    options.onClose = [&] { ++closes; };
    CaptureResultPane pane(session.bridge, "/#scope.capture", options, session.scheduler);
    pane.resize(700, 260);
    pane.show();
    // Flushes posted events so the rail has its geometry before it is measured.
    QApplication::sendPostedEvents();

    // The rail sits in the top trailing corner and shows only under the pointer.
    FadingGraphControlPane* rail = pane.rail();
    ASSERT_NE(rail, nullptr);
    // QRect::right() is one less than x + width, so adding 1 gives the rail's trailing edge, 12
    // pixels inside the pane.
    EXPECT_EQ(rail->geometry().top(), 6);
    EXPECT_EQ(rail->geometry().right() + 1, pane.width() - 12);
    EXPECT_EQ(rail->contentOpacity(), 0.0);
    // A synthetic Enter sent straight to the rail stands for the pointer arriving; the opacity
    // becomes 1 at once.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(rail, &enter);
    EXPECT_EQ(rail->contentOpacity(), 1.0);

    // Trigger, Auto, Window, the grip, then the close button, in that order.
    QStringList order;
    // findChildren returns the buttons in the rail's child order; a button without text is named
    // by its accessible name.
    for (QAbstractButton* button : rail->findChildren<QAbstractButton*>())
        order << (button->text().isEmpty() ? button->accessibleName() : button->text());
    EXPECT_EQ(order, (QStringList{"Trigger", "Auto", "Window", "Move Capture", "Close capture"}));

    GraphControlToggleButton* autoToggle = pane.autoButton();
    EXPECT_EQ(autoToggle->iconKind(), GraphControlIcon::Kind::autoCapture);
    EXPECT_FALSE(autoToggle->isOn());
    EXPECT_EQ(autoToggle->accessibilityValue(), "Off");
    // The spy's first emission carries the new state as its first argument.
    QSignalSpy toggled(&pane, &CaptureResultPane::autoEnabledToggled);
    autoToggle->click();
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_TRUE(toggled.front().front().toBool());
    EXPECT_TRUE(autoToggle->isOn());
    EXPECT_EQ(autoToggle->toolTip(), "Auto on");
    QAccessibleInterface* autoElement = QAccessible::queryAccessibleInterface(autoToggle);
    ASSERT_NE(autoElement, nullptr);
    EXPECT_EQ(autoElement->text(QAccessible::Name), "Auto");
    EXPECT_EQ(autoElement->text(QAccessible::Value), "On");
    // Turning auto on triggers once right away, so one read is recorded before any trigger click.
    EXPECT_EQ(session.reads().size(), 1); // auto starts with a trigger
    autoToggle->click();
    EXPECT_FALSE(pane.isAutoEnabled());

    // A trigger click records one more read, making two.
    pane.triggerButton()->click();
    EXPECT_EQ(session.reads().size(), 2);
    pane.windowButton()->click();
    EXPECT_EQ(popOuts, 1);

    // Both move actions are disabled for this pane, while the grip's open-window action pops the
    // pane out just as the window button does.
    GraphRailGripMenu* grip = pane.gripButton();
    EXPECT_EQ(grip->toolTip(), "Move Capture");
    EXPECT_FALSE(grip->moveUpAction()->isEnabled());
    EXPECT_FALSE(grip->moveDownAction()->isEnabled());
    ASSERT_NE(grip->openWindowAction(), nullptr);
    grip->openWindowAction()->trigger();
    EXPECT_EQ(popOuts, 2);

    EXPECT_EQ(pane.closeButton()->toolTip(), "Close capture");
    pane.closeButton()->click();
    EXPECT_EQ(closes, 1);
}
