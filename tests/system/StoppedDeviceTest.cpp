// A device that stops sending, in the real application against the built simulated core: its
// silent sensor (reached by its URL through the picker) streams for a second and then sends
// nothing; three seconds on, the core gives up on it and answers every new list of panes with
// empty frames. Whatever the user then does (the rail's Offset, Labels, Log X, Log Y, FFT or
// Window, Add Graph, a narrower window) leaves the pane's last traces and legend in place and
// never asks for streams there, only in a pane without columns; the status says that the device
// stopped sending.
#include "ApplicationSteps.h"
#include "SystemTestSupport.h"

#include "app/plotarea/PlotCanvasFrameHost.h"
#include "app/window/PopoutWindows.h"
#include "app/window/WindowStatusBar.h"
#include "app/window/WindowToolbar.h"
#include "plot/PlotAxisDescriptor.h"
#include "plot/PlotCanvas.h"
#include "plot/PlotDataPlan.h"
#include "plot/PlotOverlays.h"
#include "widgets/GraphControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <ostream>
#include <set>
#include <string>

using SystemTest::describe;
using SystemTest::paneView;
using SystemTest::slowEvent;
using SystemTest::startWithNewDocument;
using SystemTest::waitFor;

namespace {

const QString silentURL = QStringLiteral("sim://silent");

// Types the URL into the picker's editor row (its + button), then presses Connect.
::testing::AssertionResult connectByURL(DocumentWindow& window, const QString& url) {
    auto* picker = qobject_cast<DevicePicker*>(window.content().pickerLayer().card());
    if (!picker)
        return ::testing::AssertionFailure() << "no device picker card";
    QTest::mouseClick(picker->addButton(), Qt::LeftButton);
    if (!picker->editorRow())
        return ::testing::AssertionFailure() << "+ opened no URL editor";
    QLineEdit* field = picker->editorRow()->field();
    QTest::keyClicks(field, url);
    QTest::keyClick(field, Qt::Key_Return);
    if (picker->controller().selection() != url || !picker->connectButton()->isEnabled())
        return ::testing::AssertionFailure() << "the added URL is not selected";
    QTest::mouseClick(picker->connectButton(), Qt::LeftButton);
    return ::testing::AssertionSuccess();
}

// The names of the traces a canvas draws, each with its points.
std::set<std::string> drawnTraces(const PlotCanvas& canvas) {
    std::set<std::string> names;
    for (const PlotSeries& s : canvas.inputs().series)
        if (s.points && !s.points->empty())
            names.insert(s.label.toStdString());
    return names;
}

// Whether the canvas, as its inputs stand, draws no plot and asks for streams instead.
bool asksForStreams(const PlotCanvas& canvas) {
    PlotPlanner planner;
    const PlotAxisDescriptor d =
        axisDescriptor(canvas.inputs(), planner.computePlan(canvas.inputs()));
    return !d.hasData && d.emptyText == QStringLiteral("Select one or more streams");
}

struct StoppedDeviceStep {
    const char* name;
    // Done while the device still streams: the pane made a spectrum, or its Labels turned on.
    const char* railFirst;
    std::function<void(DocumentWindow&, PlotPaneView&)> act;
};

void PrintTo(const StoppedDeviceStep& step, std::ostream* out) {
    *out << step.name;
}

void clickRail(PlotPaneView& pane, const QString& control) {
    pane.rail().setHovering(true);
    GraphControlToggleButton* button = pane.toggle(control);
    ASSERT_NE(button, nullptr) << control.toStdString();
    ASSERT_TRUE(button->isVisibleTo(&pane)) << control.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

const StoppedDeviceStep stoppedDeviceSteps[] = {
    {"Offset", nullptr,
     [](DocumentWindow&, PlotPaneView& p) { clickRail(p, QStringLiteral("Offset")); }},
    // The extra axes go with Offset: the plot widens.
    {"OffsetWithLabels", "Labels",
     [](DocumentWindow&, PlotPaneView& p) {
         const double before = p.host().canvas().plotRect().width();
         clickRail(p, QStringLiteral("Offset"));
         ASSERT_TRUE(waitFor([&] { return p.host().canvas().plotRect().width() > before + 16; }))
             << "the plot kept its width";
     }},
    {"Labels", nullptr,
     [](DocumentWindow&, PlotPaneView& p) { clickRail(p, QStringLiteral("Labels")); }},
    {"LogX", "FFT",
     [](DocumentWindow&, PlotPaneView& p) { clickRail(p, QStringLiteral("Log X")); }},
    {"LogY", "FFT",
     [](DocumentWindow&, PlotPaneView& p) { clickRail(p, QStringLiteral("Log Y")); }},
    {"FFT", nullptr, [](DocumentWindow&, PlotPaneView& p) { clickRail(p, QStringLiteral("FFT")); }},
    {"AddGraph", nullptr,
     [](DocumentWindow& w, PlotPaneView&) {
         QTest::mouseClick(w.windowToolbar().widgetForAction(w.windowToolbar().addGraphAction()),
                           Qt::LeftButton);
         ASSERT_EQ(w.bridge().plotPanes().size(), 2u);
     }},
    // The plot in a window of its own, as wide as that window.
    {"Window", nullptr,
     [](DocumentWindow& w, PlotPaneView& p) {
         p.rail().setHovering(true);
         ASSERT_TRUE(p.windowButton()->isVisibleTo(&p));
         QTest::mouseClick(p.windowButton(), Qt::LeftButton);
         ASSERT_NE(w.popouts().plotPopout(p.paneId()), nullptr);
     }},
    {"NarrowerWindow", nullptr,
     [](DocumentWindow& w, PlotPaneView& p) {
         const double before = p.host().canvas().plotRect().width();
         w.resize(w.width() - 160, w.height());
         ASSERT_TRUE(waitFor([&] { return p.host().canvas().plotRect().width() < before - 100; }))
             << "the plot kept its width";
     }},
};

class StoppedDevicePlot : public SystemTest::ApplicationTest,
                          public ::testing::WithParamInterface<StoppedDeviceStep> {};

} // namespace

TEST_P(StoppedDevicePlot, ThePaneKeepsItsLastTracesAndTheStatusSaysTheDeviceStopped) {
    const StoppedDeviceStep& step = GetParam();
    DocumentWindow* window = nullptr;
    ASSERT_TRUE(startWithNewDocument(*app, window));
    BridgeClient& bridge = window->bridge();
    ASSERT_TRUE(connectByURL(*window, silentURL));
    ASSERT_TRUE(waitFor([&] { return SystemTest::isStreaming(bridge); }, slowEvent))
        << describe(bridge).toStdString();
    ASSERT_FALSE(bridge.plotPanes().empty());
    const std::int64_t top = bridge.plotPanes().front().id;
    PlotPaneView* pane = paneView(*window, top);
    ASSERT_NE(pane, nullptr);
    PlotCanvas& canvas = pane->host().canvas();
    ASSERT_TRUE(waitFor([&] { return !drawnTraces(canvas).empty(); })) << "no traces drawn";
    if (step.railFirst) {
        clickRail(*pane, QString::fromLatin1(step.railFirst));
        ASSERT_TRUE(waitFor([&] {
            const bool spectrum = canvas.inputs().mode == PlotMode::fft;
            return spectrum == (step.railFirst == std::string("FFT")) &&
                   !drawnTraces(canvas).empty();
        })) << step.railFirst;
    }

    // Three seconds on, the core has given up on the device; the status says so.
    QTest::qWait(3000);
    const QString stopped = QStringLiteral("Device stopped sending: ") + silentURL;
    ASSERT_TRUE(waitFor([&] { return bridge.status() == stopped; }, slowEvent))
        << describe(bridge).toStdString();
    QTest::qWait(200); // frames still on their way
    const std::set<std::string> shown = drawnTraces(canvas);
    ASSERT_FALSE(shown.empty()) << "the traces went before anything was done";
    const std::vector<PlotSeries> before = canvas.inputs().series;

    step.act(*window, *pane);
    if (HasFatalFailure())
        return;
    QTest::qWait(1000); // the core's answer to the new pane list, and a few paints

    // The pane's plot, in the window or in a window of its own.
    PlotCanvas* shows = &canvas;
    if (PopoutWindow* popout = window->popouts().plotPopout(top)) {
        auto* view = popout->findChild<PlotPaneView*>();
        ASSERT_NE(view, nullptr);
        shows = &view->host().canvas();
    }
    EXPECT_EQ(drawnTraces(*shows), shown);
    const PlotLegendLayout legend =
        plotLegendLayout(shows->inputs(), std::nullopt, QSizeF(shows->size()));
    EXPECT_EQ(legend.rowRects.size(), before.size()) << "the legend lost rows";
    EXPECT_FALSE(asksForStreams(*shows)) << "the pane says \"Select one or more streams\"";
    // Only a pane without columns asks for streams.
    for (const PlotPaneSelection& other : bridge.plotPanes())
        if (other.id != top) {
            PlotPaneView* view = paneView(*window, other.id);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(asksForStreams(view->host().canvas()), other.columns.empty());
        }
    QLabel* status = window->content().statusBar().statusText();
    EXPECT_EQ(status->text(), stopped);
    EXPECT_TRUE(status->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Steps, StoppedDevicePlot, ::testing::ValuesIn(stoppedDeviceSteps),
                         [](const ::testing::TestParamInfo<StoppedDeviceStep>& info) {
                             return std::string(info.param.name);
                         });
