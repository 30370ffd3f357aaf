// Many panes in a mid-sized window: five panes with a spectrum on top, or four beside a slider
// tray and a capture, in a 1280 x 845 window on the demo hub. Every pane stays tall enough for
// its legend (inside the plot, clear of the tick labels and titles under it), the
// plot area's height is shared out whole, and where even the least heights do not fit the
// panes keep them and the stack scrolls.
#include "tests/app/support/DemoHubBoards.h"
#include "tests/app/support/WindowTestSupport.h"

#include "app/plotarea/PlotCanvasFrameHost.h"
#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "app/window/WindowToolbar.h"
#include "plot/PlotAxisLabels.h"
#include "plot/PlotCanvas.h"
#include "plot/PlotOverlays.h"
#include "tests/session/SessionTestSupport.h"
#include "widgets/GraphControls.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

using namespace DemoHubBoards;
const std::vector<ColumnKey> imu = {key(sensor, 1, 0), key(sensor, 1, 1), key(sensor, 1, 2),
                                    key(sensor, 1, 3)};
const std::vector<ColumnKey> power = {key(hub, 1, 0), key(hub, 1, 1), key(hub, 1, 2)};
const ColumnKey air = key(sensor, 2, 0);

// The demo hub: its power stream and settings, and the motion sensor behind it.
std::vector<DeviceInfo> demoHub(const RpcInfo& slider, const RpcInfo& capture) {
    return {
        device(hub, QStringLiteral("Hub Board"),
               {stream(1, QStringLiteral("power"),
                       {column(hub, 1, 0, QStringLiteral("voltage"), QStringLiteral("V")),
                        column(hub, 1, 1, QStringLiteral("current"), QStringLiteral("mA")),
                        column(hub, 1, 2, QStringLiteral("temperature"), QStringLiteral("degC"))})},
               {slider, capture}),
        device(sensor, QStringLiteral("Motion Sensor"),
               {imuStream(), stream(2, QStringLiteral("environment"),
                                    {column(sensor, 2, 0, QStringLiteral("temperature"),
                                            QStringLiteral("degC"))})})};
}

// The frame the core sends for a pane: a spectrum or the last ten seconds of each column.
QByteArray frameFor(std::int64_t pane, const std::vector<ColumnKey>& columns, bool spectrum) {
    FrameBuilder frame;
    frame.header2(spectrum ? 1 : 0, std::uint32_t(pane), std::uint32_t(columns.size()), 30.0);
    for (const ColumnKey& c : columns) {
        std::vector<PlotPoint> points;
        for (int i = 0; i < 200; ++i) {
            const double x = spectrum ? 0.1 + i * 0.5 : 20.0 + i / 20.0;
            const double y = spectrum ? 1.0 / (1.0 + i) + 0.001 * double(c.columnIndex + 1)
                                      : std::sin(x * (1 + double(c.columnIndex)));
            points.push_back({x, y});
        }
        frame.series(c.route.toUtf8(), std::uint8_t(c.streamId), std::uint32_t(c.columnIndex), 100,
                     points);
    }
    return frame.data();
}

struct Case {
    const char* name;
    int panes;
    bool trayAndCapture;
};

class ShortPanesTest : public WindowTest, public ::testing::WithParamInterface<Case> {};

// Lets the window's layouts run to their end: the capture pane's room follows the panes'
// least heights in a later pass than the one that laid the panes out.
void settle() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// Every pane's legend stays over its plot, clear of the labels under and beside the plot, and
// covers at most half of the plot's height; while the pane's controls show it keeps clear of
// them too. A cursor placed over the plot shows a value for every trace, over the plot.
void expectLegendsInsideThePlots(StackedPlots& stack) {
    for (const std::int64_t id : stack.orderedPaneIds()) {
        PlotCanvas& canvas = stack.paneView(id)->host().canvas();
        PlotCanvasInputs in = canvas.inputs();
        SCOPED_TRACE("pane " + std::to_string(id));
        ASSERT_FALSE(in.series.empty());
        const QRectF plot = canvas.plotRect();
        // Where the controls show when the pointer comes onto them.
        const std::optional<QRectF> controls = QRectF(stack.paneView(id)->rail().geometry());
        for (const bool controlsShown : {true, false}) {
            SCOPED_TRACE(controlsShown ? "controls shown" : "controls hidden");
            in.legendKeepClear = controlsShown ? controls : std::nullopt;
            const PlotLegendLayout legend =
                plotLegendLayout(in, std::nullopt, QSizeF(canvas.size()));
            ASSERT_EQ(legend.rowRects.size(), in.series.size());
            EXPECT_LE(legend.frame.bottom(), plot.bottom()); // the x labels and title stay clear
            EXPECT_LE(legend.frame.right(), plot.right());   // and so do the y labels
            // Most of the traces stay in view: the legend covers at most half the plot's height.
            EXPECT_LE(legend.frame.height(), plot.height() / 2 + 0.5);
            if (controlsShown) {
                EXPECT_FALSE(legend.frame.intersects(*controls));
            }
        }
        in.legendKeepClear = std::nullopt; // a cursor is placed while the controls are faded
        canvas.setCursorLocation(QPointF(plot.left() + plot.width() / 3, plot.bottom() - 4));
        const std::optional<CursorSelection>& cursor = canvas.currentCursorSelection();
        ASSERT_TRUE(cursor);
        ASSERT_EQ(cursor->values.size(), in.series.size());
        const PlotLegendLayout read = plotLegendLayout(in, cursor, QSizeF(canvas.size()));
        EXPECT_EQ(read.rowRects.size(), in.series.size()) << "the cursor's values are not shown";
        EXPECT_TRUE(plot.contains(read.frame));
        canvas.setCursorLocation(std::nullopt);
    }
}

// Makes the window's panes the imu pane and, one Add Graph each, up to four more of the demo
// hub's power and air traces.
void addDemoPanes(DocumentWindow& w, int panes) {
    BridgeClient& b = w.bridge();
    b.removeAllPlotPanes();
    ASSERT_TRUE(b.addPlotPane(imu));
    QAction* addGraph = w.windowToolbar().addGraphAction();
    const std::vector<std::vector<ColumnKey>> others = {
        {power[1], power[2]}, {power[2]}, {air}, {power[0]}};
    for (int i = 1; i < panes; ++i) {
        addGraph->trigger();
        b.setColumns(others[std::size_t(i - 1)], b.plotPanes().back().id, true);
    }
}

} // namespace

TEST_P(ShortPanesTest, PanesKeepTheirLegendsInsideTheirPlotsAndShareTheHeight) {
    RealWindowParts parts;
    const RpcInfo brightness = makeSetting(hub, "led.brightness", "u8", 128);
    const RpcInfo waveform = makeSetting(hub, "waveform.capture", "capture");
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->resize(1280, 845);
    BridgeClient& b = w->bridge();
    b.handleMetadataDevices(MetadataEvent{demoHub(brightness, waveform)});
    scheduler.runPending();
    b.removeAllPlotPanes();
    ASSERT_TRUE(b.addPlotPane(imu));

    // Plot > Add Graph up to the panes wanted, each given a stream; the top one shows a spectrum.
    QAction* addGraph = w->windowToolbar().addGraphAction();
    const std::vector<std::vector<ColumnKey>> others = {{power[1]}, {power[2]}, {air}, {power[0]}};
    for (int i = 1; i < GetParam().panes; ++i) {
        addGraph->trigger();
        ASSERT_EQ(b.plotPanes().size(), std::size_t(i + 1));
        b.setColumns(others[std::size_t(i - 1)], b.plotPanes().back().id, true);
    }
    QCoreApplication::processEvents();
    StackedPlots& stack = w->content().plotArea().stack();
    const std::int64_t top = b.plotPanes().front().id;
    ASSERT_NE(stack.paneView(top), nullptr);
    GraphControlToggleButton* fft = stack.paneView(top)->toggle(QStringLiteral("FFT"));
    ASSERT_NE(fft, nullptr);
    fft->click();
    ASSERT_EQ(b.viewConfig(top).mode, PlotMode::fft);
    if (GetParam().trayAndCapture) {
        w->toggleRPCSlider(brightness);
        w->openCaptureView(waveform);
    }
    // A copy: the frames may make the session replace its list of panes.
    for (const PlotPaneSelection& pane : std::vector(b.plotPanes()))
        b.handleRustEvent(
            1, frameFor(pane.id, std::vector<ColumnKey>(pane.columns.begin(), pane.columns.end()),
                        pane.id == top));
    scheduler.runPending();
    settle();

    PlotArea& area = w->content().plotArea();
    const std::vector<std::int64_t> order = stack.orderedPaneIds();
    ASSERT_EQ(order.size(), std::size_t(GetParam().panes));
    ASSERT_EQ(stack.paneView(top)->host().canvas().inputs().mode, PlotMode::fft);
    ASSERT_EQ(GetParam().trayAndCapture, area.capturePane() != nullptr);
    ASSERT_EQ(GetParam().trayAndCapture, area.sliderTray() != nullptr);

    // The plot area is shared out whole: its regions follow one another from its top to its
    // bottom, and the panes from the stack's top on, with no strip left over.
    std::vector<QWidget*> regions;
    for (QWidget* child : area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(&area) && !child->geometry().isEmpty())
            regions.push_back(child);
    std::sort(regions.begin(), regions.end(),
              [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    ASSERT_FALSE(regions.empty());
    EXPECT_EQ(regions.front()->y(), 0);
    for (std::size_t i = 1; i < regions.size(); ++i)
        EXPECT_EQ(regions[i]->y(), regions[i - 1]->geometry().bottom() + 1);
    EXPECT_EQ(regions.back()->geometry().bottom(), area.height() - 1);

    const QScrollBar* scroll = stack.findChild<QScrollBar*>(QStringLiteral("plotStackScrollBar"));
    const bool scrolls = scroll && scroll->isVisibleTo(&stack);
    int y = stack.paneView(order.front())->y();
    for (const std::int64_t id : order) {
        EXPECT_EQ(stack.paneView(id)->y(), y);
        y = stack.paneView(id)->geometry().bottom() + 1;
    }
    if (GetParam().panes == 5 && GetParam().trayAndCapture) {
        // Five panes do not fit beside a tray and a capture: they keep their height and
        // the stack scrolls, the wheel over a plot taking it down to the last pane.
        ASSERT_TRUE(scrolls);
        EXPECT_EQ(stack.paneView(order.front())->y(), 0);
        EXPECT_GT(y, stack.height());
        // The plot leaves the wheel's up and down to its parents (the platform passes it on;
        // an event sent by a test is not, so the stack is handed it as the platform would).
        PlotCanvas& canvas = stack.paneView(order[2])->host().canvas();
        const QPointF at = canvas.plotRect().center();
        for (int i = 0; i < 20; ++i) {
            QWheelEvent down(at, canvas.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&canvas, &down);
            ASSERT_FALSE(down.isAccepted());
            QWheelEvent passedOn(canvas.mapTo(&stack, at), canvas.mapToGlobal(at), QPoint(),
                                 QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                                 false);
            QCoreApplication::sendEvent(&stack, &passedOn);
        }
        EXPECT_EQ(stack.paneView(order.back())->geometry().bottom(), stack.height() - 1);

        // Shift+Tab from the last pane's controls back to the first pane's brings it into view.
        QWidget* lastStop = stack.paneView(order.back())->railStop();
        ASSERT_NE(lastStop, nullptr);
        lastStop->setFocus(Qt::TabFocusReason);
        ASSERT_LT(stack.paneView(order.front())->y(), 0);
        for (std::size_t i = 1; i < order.size(); ++i) {
            QTest::keyClick(w->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
            QCoreApplication::processEvents();
        }
        QWidget* firstStop = stack.paneView(order.front())->railStop();
        ASSERT_NE(firstStop, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), firstStop);
        EXPECT_EQ(stack.paneView(order.front())->y(), 0);
    } else {
        EXPECT_FALSE(scrolls);
        EXPECT_EQ(stack.paneView(order.front())->y(), 0);
        EXPECT_EQ(y, stack.height());
    }
    expectLegendsInsideThePlots(stack);
}

INSTANTIATE_TEST_SUITE_P(DemoHubIn1280x845, ShortPanesTest,
                         ::testing::Values(Case{"FivePanes", 5, false},
                                           Case{"FourPanesTrayAndCapture", 4, true},
                                           Case{"FivePanesTrayAndCapture", 5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Panes added by Add Graph start without traces: with nothing to label, the last one keeps
// no label band under its plot (no empty strip at the bottom of the window), and the pane with
// traces above carries the time axis; the last one's first traces bring the band and the labels.
TEST_F(WindowTest, PanesWithoutTracesLeaveNoEmptyStripUnderTheLast) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->resize(1280, 845);
    BridgeClient& b = w->bridge();
    b.handleMetadataDevices(
        MetadataEvent{demoHub(makeSetting(hub, "led.brightness", "u8", 128),
                              makeSetting(hub, "waveform.capture", "capture"))});
    scheduler.runPending();
    b.removeAllPlotPanes();
    ASSERT_TRUE(b.addPlotPane(imu));
    QAction* addGraph = w->windowToolbar().addGraphAction();
    for (int i = 0; i < 4; ++i)
        addGraph->trigger();
    ASSERT_EQ(b.plotPanes().size(), 5u);
    const std::int64_t top = b.plotPanes().front().id, last = b.plotPanes().back().id;
    b.handleRustEvent(1, frameFor(top, imu, false));
    settle();

    StackedPlots& stack = w->content().plotArea().stack();
    ASSERT_NE(stack.paneView(last), nullptr);
    PlotPaneView& lastPane = *stack.paneView(last);
    const PlotCanvas& canvas = lastPane.host().canvas();
    EXPECT_TRUE(canvas.inputs().series.empty());
    EXPECT_EQ(lastPane.geometry().bottom(), stack.height() - 1);
    EXPECT_DOUBLE_EQ(canvas.plotRect().bottom(), canvas.height());
    // The only pane with traces carries the time axis while the panes below it are empty.
    const PlotCanvas& topCanvas = stack.paneView(top)->host().canvas();
    EXPECT_TRUE(topCanvas.inputs().showsXAxisLabels);
    const std::vector<PlotAxisLabel> topLabels = topCanvas.axisLabels();
    EXPECT_TRUE(std::any_of(topLabels.begin(), topLabels.end(), [](const PlotAxisLabel& l) {
        return l.kind == PlotAxisLabel::Kind::xTitle && l.text == QStringLiteral("Time (s)");
    }));
    EXPECT_LE(topCanvas.plotRect().bottom(), topCanvas.height() - 50);

    // The first traces of the last pane: its band comes back, the stack still filled, and the
    // time axis moves down to it.
    b.setColumns({power[0]}, last, true);
    b.handleRustEvent(1, frameFor(last, {power[0]}, false));
    settle();
    ASSERT_EQ(canvas.inputs().series.size(), 1u);
    EXPECT_TRUE(canvas.inputs().showsXAxisLabels);
    EXPECT_EQ(lastPane.geometry().bottom(), stack.height() - 1);
    EXPECT_LE(canvas.plotRect().bottom(), canvas.height() - 50);
    EXPECT_FALSE(topCanvas.inputs().showsXAxisLabels);
    EXPECT_GE(topCanvas.plotRect().height(), canvas.plotRect().height() - 1);
}

// The windows of a 1366 x 768 screen and of a 1600 x 1000 screen at twice the scale (800 x 500):
// two panes (the spectrum of four traces on top) beside a slider tray and a capture, and five
// panes. However short the panes, every legend stays inside its plot and leaves most of the
// traces in view; none runs in one row past the plot's side over the tick labels and title.
TEST_F(WindowTest, LegendsStayInsideTheirPlotsOnSmallScreens) {
    struct Size {
        const char* name;
        QSize window;
        int panes;
        bool trayAndCapture;
    };
    for (const Size& c : {Size{"1366x768, two panes, tray and capture", {1366, 740}, 2, true},
                          Size{"1600x1000 at 2x, five panes", {800, 470}, 5, false}}) {
        SCOPED_TRACE(c.name);
        RealWindowParts parts;
        const RpcInfo brightness = makeSetting(hub, "led.brightness", "u8", 128);
        const RpcInfo waveform = makeSetting(hub, "waveform.capture", "capture");
        DocumentWindow* w = openNew();
        w->setShowingDevicePicker(false);
        w->resize(c.window);
        BridgeClient& b = w->bridge();
        b.handleMetadataDevices(MetadataEvent{demoHub(brightness, waveform)});
        scheduler.runPending();
        addDemoPanes(*w, c.panes);
        ASSERT_FALSE(HasFatalFailure());
        QCoreApplication::processEvents();
        StackedPlots& stack = w->content().plotArea().stack();
        const std::int64_t top = b.plotPanes().front().id;
        ASSERT_NE(stack.paneView(top), nullptr);
        stack.paneView(top)->toggle(QStringLiteral("FFT"))->click();
        if (c.trayAndCapture) {
            w->toggleRPCSlider(brightness);
            w->openCaptureView(waveform);
        }
        // A copy: the frames may make the session replace its list of panes.
        for (const PlotPaneSelection& pane : std::vector(b.plotPanes()))
            b.handleRustEvent(
                1,
                frameFor(pane.id, std::vector<ColumnKey>(pane.columns.begin(), pane.columns.end()),
                         pane.id == top));
        scheduler.runPending();
        settle();
        ASSERT_EQ(stack.orderedPaneIds().size(), std::size_t(c.panes));
        // A window 800 wide leaves no room beside a pane's controls: the legend stands under them.
        expectLegendsInsideThePlots(stack);
        w->close();
        settle();
    }
}

// The window of a 1366 x 768 screen with five panes and the slider tray. While a pane's controls
// are faded out its legend stands in the plot's top corner, not below where they would show over
// the traces, and the pointer coming onto the plot adds the cursor's values without moving it.
// The pointer on the controls shows them, and the legend keeps clear of them then.
TEST_F(WindowTest, LegendsStayInTheirCornerAsTheCursorComesAndGoes) {
    RealWindowParts parts;
    const RpcInfo brightness = makeSetting(hub, "led.brightness", "u8", 128);
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->resize(1366, 740);
    w->show();
    BridgeClient& b = w->bridge();
    b.handleMetadataDevices(
        MetadataEvent{demoHub(brightness, makeSetting(hub, "waveform.capture", "capture"))});
    scheduler.runPending();
    addDemoPanes(*w, 5);
    ASSERT_FALSE(HasFatalFailure());
    w->toggleRPCSlider(brightness);
    // A copy: the frames may make the session replace its list of panes.
    for (const PlotPaneSelection& pane : std::vector(b.plotPanes()))
        b.handleRustEvent(
            1, frameFor(pane.id, std::vector<ColumnKey>(pane.columns.begin(), pane.columns.end()),
                        false));
    scheduler.runPending();
    settle();
    StackedPlots& stack = w->content().plotArea().stack();
    ASSERT_EQ(stack.orderedPaneIds().size(), 5u);
    ASSERT_NE(w->content().plotArea().sliderTray(), nullptr);

    for (const std::int64_t id : stack.orderedPaneIds()) {
        SCOPED_TRACE("pane " + std::to_string(id));
        PlotPaneView& pane = *stack.paneView(id);
        PlotCanvas& canvas = pane.host().canvas();
        const QSizeF size(canvas.size());
        const QRectF plot = canvas.plotRect();
        ASSERT_EQ(pane.rail().contentOpacity(), 0);
        const PlotLegendLayout still = plotLegendLayout(canvas.inputs(), std::nullopt, size);
        ASSERT_EQ(still.rowRects.size(), canvas.inputs().series.size());
        EXPECT_DOUBLE_EQ(still.frame.top(), plot.top() + 3)
            << "the legend stands below the faded controls";

        // The pointer onto the plot's lower left, clear of the legend: the cursor's values join
        // the legend where it stands.
        const QPoint at = QPointF(plot.left() + plot.width() / 3, plot.bottom() - 3).toPoint();
        QTest::mouseMove(&canvas, at - QPoint(2, 2));
        QTest::mouseMove(&canvas, at);
        ASSERT_TRUE(canvas.currentCursorSelection()) << "no cursor at the pointer";
        const PlotLegendLayout read =
            plotLegendLayout(canvas.inputs(), canvas.currentCursorSelection(), size);
        EXPECT_EQ(read.rowRects.size(), canvas.inputs().series.size());
        EXPECT_EQ(read.frame.topLeft(), still.frame.topLeft()) << "the legend jumps";

        // The pointer onto the controls: they show, and the legend keeps clear of them or, with
        // no room beside or below them, gives way while they show.
        QTest::mouseMove(&pane.rail(), pane.rail().rect().center());
        ASSERT_GT(pane.rail().contentOpacity(), 0);
        EXPECT_FALSE(canvas.currentCursorSelection());
        const PlotLegendLayout beside = plotLegendLayout(canvas.inputs(), std::nullopt, size);
        EXPECT_TRUE(beside.frame.isEmpty() ||
                    !beside.frame.intersects(QRectF(pane.rail().geometry())));
        QTest::mouseMove(w->windowToolbar().widgetForAction(w->windowToolbar().addGraphAction()));
        EXPECT_EQ(pane.rail().contentOpacity(), 0);
    }
}
