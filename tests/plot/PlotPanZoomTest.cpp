/*
 * Tests how time-series plots turn pinch, scroll and Ctrl+wheel input into pan and zoom requests.
 * The pure functions decidePlotPinch and decidePlotScroll are first checked against a fixed
 * rectangle. A real PlotCanvas fixture then receives Qt events, while QSignalSpy records the pan
 * and zoom signals the canvas emits. Spectrum mode and points outside the plot rectangle leave
 * events unaccepted, so they reach the widgets beneath.
 */
#include "plot/PlotPanZoom.h"
#include "plot/PlotCanvas.h"

#include "PlotTestSupport.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QWheelEvent>

#include <optional>

#include <gtest/gtest.h>

namespace {
// The rectangle spans x from 0.5 to 500.5, so a pinch anchor is 0 at its left edge and 1 at its
// right.
const QRectF rect(0.5, 0, 500, 200);

// A time-series canvas over a 10 s window, and what it asks its host for.
struct CanvasEvents : ::testing::Test {
    PlotCanvas canvas;
    PlotCanvasInputs in;
    // These are optional so the spies can be built in SetUp, after the canvas has its inputs.
    std::optional<QSignalSpy> pan, zoom;
    void SetUp() override {
        // Expected values are taken from canvas.plotRect() and not from fixed numbers, because the
        // plot rectangle follows from this size and the inputs.
        canvas.resize(604, 250);
        in.windowSeconds = 10;
        in.series = {rampSeries(0, 0, 1)};
        canvas.setInputs(in);
        pan.emplace(&canvas, &PlotCanvas::timeseriesPanRequested);
        zoom.emplace(&canvas, &PlotCanvas::timeseriesZoomRequested);
    }
};
} // namespace

// A 0.0005 pinch is consumed without a zoom. Both -0.99 and NaN give a factor of 0.05. A point
// left of the rectangle, or a disabled plot, is not handled.
TEST(PlotPanZoom, PinchDecisions) {
    auto tiny = decidePlotPinch(true, rect, {100, 50}, 0.0005);
    EXPECT_TRUE(tiny.handled);
    EXPECT_FALSE(tiny.zoomFactor);
    auto strong = decidePlotPinch(true, rect, {100, 50}, -0.99);
    ASSERT_TRUE(strong.zoomFactor);
    EXPECT_DOUBLE_EQ(*strong.zoomFactor, 0.05);
    auto nan = decidePlotPinch(true, rect, {100, 50}, std::nan(""));
    EXPECT_DOUBLE_EQ(*nan.zoomFactor, 0.05);
    EXPECT_DOUBLE_EQ(*decidePlotPinch(true, rect, {0.5, 50}, 0.2).zoomAnchor, 0);
    EXPECT_DOUBLE_EQ(*decidePlotPinch(true, rect, {500.5, 50}, 0.2).zoomAnchor, 1);
    EXPECT_FALSE(decidePlotPinch(true, rect, {0.2, 50}, 0.2).handled);
    EXPECT_FALSE(decidePlotPinch(false, rect, {100, 50}, 0.2).handled);
}

// The trackpad pans 10 px: 10 * -2 / 500 * 10 s = -0.4 s. The wheel pans by 16 px. A tiny or
// vertical scroll, a disabled plot or a 1-px-wide rectangle is not handled.
TEST(PlotPanZoom, ScrollDecisions) {
    auto trackpad = decidePlotScroll(true, rect, {100, 50}, 10, 10, 3, true);
    ASSERT_TRUE(trackpad.handled);
    EXPECT_DOUBLE_EQ(*trackpad.panSeconds, -0.4);
    auto wheel = decidePlotScroll(true, rect, {100, 50}, 10, 1, 3, false);
    ASSERT_TRUE(wheel.handled);
    EXPECT_DOUBLE_EQ(*wheel.panSeconds, 16 * -2.0 / 500 * 10);
    EXPECT_FALSE(decidePlotScroll(true, rect, {100, 50}, 10, 0.05, 0, true).handled);
    EXPECT_FALSE(decidePlotScroll(true, rect, {100, 50}, 10, 1, 3, true).handled); // vertical
    EXPECT_FALSE(decidePlotScroll(false, rect, {100, 50}, 10, 10, 0, true).handled);
    EXPECT_FALSE(decidePlotScroll(true, QRectF(0, 0, 1, 100), {0.5, 50}, 10, 10, 0, true).handled);
}

TEST_F(CanvasEvents, CanvasTurnsEventsIntoSignals) {
    const QPointF inside(100, 50);

    // The pixel delta (10, 3) is mostly horizontal, so the canvas pans by 10 px scaled to its own
    // plot width and accepts the event.
    QWheelEvent trackpad(inside, canvas.mapToGlobal(inside), QPoint(10, 3), QPoint(0, 0),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &trackpad);
    ASSERT_EQ(pan->count(), 1);
    EXPECT_NEAR((*pan)[0][0].toDouble(), 10 * -2.0 / canvas.plotRect().width() * 10, 1e-9);
    EXPECT_TRUE(trackpad.isAccepted());

    // A mouse wheel without a horizontal wheel: Shift turns vertical notches sideways.
    QWheelEvent shifted(inside, canvas.mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::ShiftModifier, Qt::NoScrollPhase, false);
    // One 120-unit notch counts as 16 px, as in the wheel decision above.
    QApplication::sendEvent(&canvas, &shifted);
    ASSERT_EQ(pan->count(), 2);
    EXPECT_NEAR((*pan)[1][0].toDouble(), 16 * -2.0 / canvas.plotRect().width() * 10, 1e-9);

    QWheelEvent vertical(inside, canvas.mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &vertical);
    EXPECT_EQ(pan->count(), 2);
    EXPECT_FALSE(vertical.isAccepted()); // passes on to the views beneath

    // A pinch of 0.25 at the left edge asks for a zoom of 1.25 anchored at 0.
    const QPointF leftEdge(canvas.plotRect().left(), 50);
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                              leftEdge, leftEdge, canvas.mapToGlobal(leftEdge), 0.25, {}, 0);
    QApplication::sendEvent(&canvas, &pinch);
    ASSERT_EQ(zoom->count(), 1);
    EXPECT_DOUBLE_EQ((*zoom)[0][0].toDouble(), 1.25);
    EXPECT_DOUBLE_EQ((*zoom)[0][1].toDouble(), 0);

    // Spectrum plots do not react.
    in.mode = PlotMode::fft;
    canvas.setInputs(in);
    QNativeGestureEvent ignored(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                                inside, inside, canvas.mapToGlobal(inside), 0.25, {}, 0);
    QApplication::sendEvent(&canvas, &ignored);
    QWheelEvent fftScroll(inside, canvas.mapToGlobal(inside), QPoint(10, 0), QPoint(0, 0),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &fftScroll);
    EXPECT_EQ(zoom->count(), 1);
    EXPECT_EQ(pan->count(), 2);
}

// A mouse sends no pinch: Ctrl + wheel zooms by the pinch's rule, anchored under the pointer.
TEST_F(CanvasEvents, CtrlWheelZoomsLikeAPinch) {
    // Each 120-unit notch acts as a pinch of 0.1: 120 gives 1.1, -120 gives 0.9 and 240 gives 1.2.
    // The pointer at a quarter of the width gives an anchor of 0.25.
    const QRectF plot = canvas.plotRect();
    const QPointF quarter(plot.left() + plot.width() / 4, 50);
    struct Case {
        QPoint angle;
        double factor;
    } cases[] = {{{0, 120}, 1.1}, {{0, -120}, 0.9}, {{0, 240}, 1.2}};
    for (const Case& c : cases) {
        // The spy is cleared so each case's count covers only its own event.
        zoom->clear();
        QWheelEvent wheel(quarter, canvas.mapToGlobal(quarter), QPoint(), c.angle, Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&canvas, &wheel);
        ASSERT_EQ(zoom->count(), 1) << c.angle.y();
        EXPECT_DOUBLE_EQ((*zoom)[0][0].toDouble(), c.factor);
        EXPECT_DOUBLE_EQ((*zoom)[0][1].toDouble(), 0.25);
        EXPECT_TRUE(wheel.isAccepted());
    }
    EXPECT_EQ(pan->count(), 0);

    // Outside the plot rectangle and over a spectrum the wheel passes on.
    zoom->clear();
    // This point is 20 px below the plot rectangle, so it lies outside it.
    const QPointF below(100, plot.bottom() + 20);
    QWheelEvent outside(below, canvas.mapToGlobal(below), QPoint(), QPoint(0, 120), Qt::NoButton,
                        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &outside);
    EXPECT_FALSE(outside.isAccepted());
    in.mode = PlotMode::fft;
    canvas.setInputs(in);
    QWheelEvent spectrum(quarter, canvas.mapToGlobal(quarter), QPoint(), QPoint(0, 120),
                         Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &spectrum);
    EXPECT_FALSE(spectrum.isAccepted());
    EXPECT_EQ(zoom->count(), 0);
}
