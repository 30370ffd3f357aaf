// What stands right of and under the plots of a 1280 x 845 window on the demo hub: with the
// rail's Labels on, the extra axes' texts cross no other axis and the vertical title reads
// whole; a time series above a spectrum keeps its time axis; and the rail keeps to its room
// at every width around its steps (captions, icons, Window left out).
#include "tests/app/support/DemoHubBoards.h"
#include "tests/app/support/ExtraAxesChecks.h"
#include "tests/app/support/WindowTestSupport.h"

#include "app/plotarea/PlotCanvasFrameHost.h"
#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "app/window/WindowToolbar.h"
#include "plot/PlotAxisDescriptor.h"
#include "plot/PlotAxisLabels.h"
#include "plot/PlotCanvas.h"
#include "tests/session/SessionTestSupport.h"
#include "widgets/GraphControls.h"

#include <QCoreApplication>
#include <QTest>

#include <cmath>

namespace {

using namespace DemoHubBoards;

std::vector<DeviceInfo> demoHubWithPower() {
    return {device(hub, QStringLiteral("Hub Board"),
                   {stream(1, QStringLiteral("power"),
                           {column(hub, 1, 0, QStringLiteral("voltage"), QStringLiteral("V")),
                            column(hub, 1, 1, QStringLiteral("current"), QStringLiteral("mA")),
                            column(hub, 1, 2, QStringLiteral("temperature"),
                                   QStringLiteral("degC"))})}),
            device(sensor, QStringLiteral("Motion Sensor"), {imuStream()})};
}

// The demo's values: accelerations about ±1 g, the turn rate about ±1,100 mdps; or a spectrum.
QByteArray demoFrame(std::int64_t pane, const std::vector<ColumnKey>& columns, bool spectrum) {
    FrameBuilder frame;
    frame.header2(spectrum ? 1 : 0, std::uint32_t(pane), std::uint32_t(columns.size()), 30.0);
    for (const ColumnKey& c : columns) {
        const double swing = c.columnIndex == 3 ? 1100 : 1;
        std::vector<PlotPoint> points;
        for (int i = 0; i < 200; ++i) {
            const double x = spectrum ? 0.1 + i * 0.25 : 20.0 + i / 20.0;
            points.push_back({x, spectrum ? 1.0 / (1.0 + i)
                                          : swing * std::sin(x * (1 + double(c.columnIndex)))});
        }
        frame.series(c.route.toUtf8(), std::uint8_t(c.streamId), std::uint32_t(c.columnIndex), 100,
                     points);
    }
    return frame.data();
}

void sendFrames(BridgeClient& b, const std::set<std::int64_t>& spectra = {}) {
    // A copy: the frames may make the session replace its list of panes.
    for (const PlotPaneSelection& pane : std::vector(b.plotPanes()))
        b.handleRustEvent(1, demoFrame(pane.id, {pane.columns.begin(), pane.columns.end()},
                                       spectra.count(pane.id) > 0));
}

void settleWindow(ManualScheduler& scheduler) {
    scheduler.runPending();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

const std::vector<ColumnKey> imuColumns = {key(sensor, 1, 0), key(sensor, 1, 1), key(sensor, 1, 2),
                                           key(sensor, 1, 3)};

// A window of a 1280 x 845 screen on the demo hub, its one pane plotting these columns.
void showDemo(DocumentWindow& w, ManualScheduler& scheduler,
              const std::vector<ColumnKey>& columns) {
    w.setShowingDevicePicker(false);
    w.resize(1280, 845);
    BridgeClient& b = w.bridge();
    b.handleMetadataDevices(MetadataEvent{demoHubWithPower()});
    scheduler.runPending();
    b.removeAllPlotPanes();
    ASSERT_TRUE(b.addPlotPane(columns));
}

} // namespace

// Five panes (the imu pane and four from Plot > Add Graph), Labels on in the first: its
// title reads whole ("value (mixed units, …" was cut), and no text right of the plot reaches
// across an extra axis' line (the "1" of "1,192 mdps" and the "2" of "0.752 g" stood on the
// next axes).
TEST_F(WindowTest, LabelledAxesOfFivePanesReadApartBesideAWholeTitle) {
    DocumentWindow* w = openNew();
    ASSERT_NO_FATAL_FAILURE(showDemo(*w, scheduler, imuColumns));
    BridgeClient& b = w->bridge();
    QAction* addGraph = w->windowToolbar().addGraphAction();
    for (int i = 0; i < 4; ++i)
        addGraph->trigger();
    ASSERT_EQ(b.plotPanes().size(), 5u);
    sendFrames(b);
    settleWindow(scheduler);
    StackedPlots& stack = w->content().plotArea().stack();
    const std::int64_t top = b.plotPanes().front().id;
    PlotPaneView* pane = stack.paneView(top);
    ASSERT_NE(pane, nullptr);
    pane->rail().setHovering(true);
    QTest::mouseClick(pane->toggle(QStringLiteral("Labels")), Qt::LeftButton);
    ASSERT_TRUE(w->independentAxisLabels(top));
    sendFrames(b);
    settleWindow(scheduler);

    const PlotCanvas& canvas = pane->host().canvas();
    const QString title = verticalAxisTitle(canvas.inputs());
    ASSERT_EQ(title, QStringLiteral("value (mixed units, independent axes)"));
    EXPECT_EQ(shownVerticalTitle(canvas).toStdString(), title.toStdString());
    // All four axes, close together in the room the plot keeps for them.
    EXPECT_EQ(canvas.independentAxisXs().size(), 4u);
    EXPECT_TRUE(extraAxesReadApart(canvas, 1));
    EXPECT_GE(canvas.plotRect().width(), 0.6 * canvas.width());
}

// "Board temperature" > New Plot, the new (lower) pane made a spectrum with its
// FFT control: the time series above it keeps the time labels and "Time (s)" (no time axis
// showed anywhere), and the spectrum its frequency axis.
TEST_F(WindowTest, ATimeSeriesAboveASpectrumKeepsItsTimeAxis) {
    DocumentWindow* w = openNew();
    ASSERT_NO_FATAL_FAILURE(showDemo(*w, scheduler, imuColumns));
    BridgeClient& b = w->bridge();
    settleWindow(scheduler);

    // "New Plot" of the Board temperature row's menu.
    ASSERT_TRUE(b.addPlotPane({key(hub, 1, 2)}));
    settleWindow(scheduler);
    ASSERT_EQ(b.plotPanes().size(), 2u);
    const std::int64_t upper = b.plotPanes()[0].id, lower = b.plotPanes()[1].id;
    StackedPlots& stack = w->content().plotArea().stack();
    ASSERT_NE(stack.paneView(lower), nullptr);
    stack.paneView(lower)->rail().setHovering(true);
    QTest::mouseClick(stack.paneView(lower)->toggle(QStringLiteral("FFT")), Qt::LeftButton);
    ASSERT_EQ(b.viewConfig(lower).mode, PlotMode::fft);
    sendFrames(b, {lower});
    settleWindow(scheduler);

    const auto labelsOf = [&](std::int64_t id) {
        return stack.paneView(id)->host().canvas().axisLabels();
    };
    const auto has = [](const std::vector<PlotAxisLabel>& labels, PlotAxisLabel::Kind kind,
                        const QString& text = {}) {
        return std::any_of(labels.begin(), labels.end(), [&](const PlotAxisLabel& l) {
            return l.kind == kind && (text.isEmpty() || l.text == text);
        });
    };
    const std::vector<PlotAxisLabel> time = labelsOf(upper), spectrum = labelsOf(lower);
    EXPECT_TRUE(has(time, PlotAxisLabel::Kind::xTitle, QStringLiteral("Time (s)")));
    EXPECT_TRUE(has(time, PlotAxisLabel::Kind::xTick));
    EXPECT_TRUE(has(spectrum, PlotAxisLabel::Kind::xTitle, QStringLiteral("frequency (Hz)")));
    EXPECT_FALSE(has(spectrum, PlotAxisLabel::Kind::xTitle, QStringLiteral("Time (s)")));
    // The time labels stand inside the upper pane, above the spectrum.
    const PlotPaneView* upperView = stack.paneView(upper);
    for (const PlotAxisLabel& l : time) {
        if (l.kind == PlotAxisLabel::Kind::xTitle) {
            EXPECT_LE(l.rect.bottom(), upperView->height());
        }
    }
}

// The rail at pane widths around each of its steps: whole with captions while they fit its
// room (left of the tick labels, 6 inside the plot's right edge), to the pixel; its icons alone
// a pixel narrower; then without the Window control; and narrower still, its narrowest form
// from the pane's left edge. At no width down to its narrowest form does it reach past its
// room into the tick labels.
TEST_F(WindowTest, TheRailKeepsToItsRoomAtEveryStep) {
    DocumentWindow* w = openNew();
    ASSERT_NO_FATAL_FAILURE(showDemo(*w, scheduler, {key(hub, 1, 0)}));
    BridgeClient& b = w->bridge();
    sendFrames(b);
    settleWindow(scheduler);
    StackedPlots& stack = w->content().plotArea().stack();
    PlotPaneView* pane = stack.paneView(b.plotPanes().front().id);
    ASSERT_NE(pane, nullptr);
    GraphControlToggleButton* offset = pane->toggle(QStringLiteral("Offset"));
    GraphControlActionButton* window = pane->windowButton();
    ASSERT_TRUE(offset && window);

    // The pane made exactly this wide through the window's width.
    const auto widen = [&](int paneWidth) {
        for (int tries = 0; tries < 4 && pane->width() != paneWidth; ++tries) {
            w->resize(w->width() + paneWidth - pane->width(), w->height());
            sendFrames(b);
            settleWindow(scheduler);
        }
        return pane->width() == paneWidth;
    };
    // The room the rail has: up to 6 inside the plot's right edge.
    const auto room = [&] { return int(pane->host().canvas().plotRect().right() - 6); };
    enum class Form { captions, icons, noWindow };
    const auto form = [&] {
        if (!window->isVisibleTo(pane))
            return Form::noWindow;
        return offset->isCaptionShown() ? Form::captions : Form::icons;
    };
    const auto railRight = [&] { return pane->rail().geometry().x() + pane->rail().width(); };

    ASSERT_EQ(form(), Form::captions);
    const int trailing = pane->width() - room(); // the same at every width here
    const int withCaptions = pane->rail().width();
    struct Row {
        int room;
        Form form;
    };
    std::vector<Row> rows = {{withCaptions + 1, Form::captions},
                             {withCaptions, Form::captions},
                             {withCaptions - 1, Form::icons}};
    int widthNow = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row r = rows[i];
        SCOPED_TRACE("room " + std::to_string(r.room));
        ASSERT_TRUE(widen(r.room + trailing));
        ASSERT_EQ(room(), r.room);
        EXPECT_EQ(form(), r.form);
        EXPECT_LE(railRight(), room()) << "the rail reaches into the tick labels";
        widthNow = pane->rail().width();
        // The next steps, from the widths of the forms as they show.
        if (r.form == Form::icons && rows.size() == 3)
            rows.insert(rows.end(), {{widthNow, Form::icons}, {widthNow - 1, Form::noWindow}});
        else if (r.form == Form::noWindow && rows.size() == 5)
            rows.push_back({widthNow, Form::noWindow});
    }
    ASSERT_EQ(rows.size(), 6u);
    // Narrower than even that: the narrowest form, from the pane's left edge.
    ASSERT_TRUE(widen(widthNow - 1 + trailing));
    EXPECT_EQ(form(), Form::noWindow);
    EXPECT_EQ(pane->rail().geometry().x(), 0);
}
