// The application on a 1600 x 1000 screen at twice the scale (QT_SCALE_FACTOR=2; the program's
// ctest runs it so), against the built simulated core, driven through its own widgets: the
// short panes of a stack that scrolls keep their legends and cursor read-outs, the controls of
// narrow panes stay inside them, and a legend row dragged to another pane moves its trace.
#include "ApplicationSteps.h"
#include "SystemTestSupport.h"
#include "tests/app/support/ExtraAxesChecks.h"
#include "tests/support/LabelReadsWhole.h"

#include "app/plotarea/PlotCanvasFrameHost.h"
#include "app/window/WindowToolbar.h"
#include "core/PlotColumnDragPayload.h"
#include "plot/PlotAxisDescriptor.h"
#include "plot/PlotAxisLabels.h"
#include "plot/PlotCanvas.h"
#include "plot/PlotLegendNames.h"
#include "plot/PlotOverlays.h"
#include "plot/PlotStyle.h"
#include "plot/PlotTextWidths.h"
#include "settings/CaptureResultPane.h"
#include "settings/RpcRow.h"
#include "settings/SettingsSidebarSections.h"
#include "sidebar/StreamRows.h"
#include "sidebar/StreamSidebarModel.h"
#include "widgets/GraphControls.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using SystemTest::paneView;
using SystemTest::waitFor;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

namespace {

class ScaledScreenTest : public SystemTest::ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        if (IsSkipped())
            return;
        // The screen the program runs on: 1600 x 1000 pixels, twice the scale.
        QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->devicePixelRatio(), 2.0);
        ASSERT_EQ(screen->size(), QSize(800, 500));
        ASSERT_TRUE(SystemTest::startWithNewDocument(*app, window));
        ASSERT_TRUE(SystemTest::connectThroughPicker(*window));
    }

    // Clicks the toolbar's button of the action.
    void clickToolbarButton(QAction* action) {
        QWidget* button = window->windowToolbar().widgetForAction(action);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The rail's Labels turned on in the pane, the pointer then moved off it; its canvas once the
    // texts were given their room and a few frames drawn (none where Labels did not turn on).
    const PlotCanvas* labelsOn(std::int64_t paneId) {
        PlotPaneView* pane = paneView(*window, paneId);
        if (!pane)
            return nullptr;
        pane->rail().setHovering(true);
        QTest::mouseClick(pane->toggle(QStringLiteral("Labels")), Qt::LeftButton);
        if (!window->independentAxisLabels(paneId))
            return nullptr;
        QTest::mouseMove(
            window->windowToolbar().widgetForAction(window->windowToolbar().addGraphAction()));
        QTest::qWait(500);
        return &pane->host().canvas();
    }

    // The row of a column of the hub's power stream in the stream column, its stream expanded.
    StreamColumnRow* powerRow(int column) {
        auto* sidebar = window->findChild<StreamSidebar*>();
        BridgeClient& bridge = window->bridge();
        const auto hub = std::find_if(bridge.devices().begin(), bridge.devices().end(),
                                      [](const DeviceInfo& d) { return d.route == u"/"; });
        if (!sidebar || hub == bridge.devices().end() || hub->streams.empty())
            return nullptr;
        const StreamInfo& power = hub->streams.front();
        const QString id = StreamSidebarModel::itemId(*hub, power);
        if (!sidebar->expandedStreamIDs().count(id))
            if (StreamHeaderRow* header = sidebar->streamRow(id))
                QTest::mouseClick(header->disclosureButton(), Qt::LeftButton);
        return sidebar->columnRow(power.columns.at(std::size_t(column)).key);
    }

    DocumentWindow* window = nullptr;
};

// The legend a pane's canvas draws for what it shows now (the cursor's read-out while one is
// placed) stands whole over the plot, clear of the pane's controls while they show, and every
// row holds its name as far as it is shown and, with a cursor, its value.
AssertionResult legendShowsEveryTrace(PlotPaneView& pane) {
    PlotCanvas& canvas = pane.host().canvas();
    const PlotCanvasInputs& in = canvas.inputs();
    const std::optional<CursorSelection>& selection = canvas.currentCursorSelection();
    const PlotLegendLayout legend = plotLegendLayout(in, selection, QSizeF(canvas.size()));
    if (legend.rowRects.size() != in.series.size())
        return AssertionFailure() << "the legend shows " << legend.rowRects.size() << " of "
                                  << in.series.size() << " traces";
    const QRectF plot = canvas.plotRect();
    if (!plot.contains(legend.frame))
        return AssertionFailure() << "the legend runs off the plot (" << plot.height()
                                  << " high) over its labels";
    // While the controls show, the legend keeps clear of them (a cursor's read-out takes their
    // place only where nothing else is left, and a cursor is placed only while the pointer is
    // away from them).
    const bool controlsShown = pane.rail().contentOpacity() > 0;
    if (controlsShown != in.legendKeepClear.has_value())
        return AssertionFailure() << "the legend keeps clear of controls that are not shown";
    if (in.legendKeepClear && legend.frame.intersects(*in.legendKeepClear) && !selection)
        return AssertionFailure() << "the legend lies under the pane's controls";
    const QFontMetricsF digits(PlotStyle::bodyMonospacedDigitsFont());
    for (std::size_t i = 0; i < in.series.size(); ++i) {
        double parts = 18 + 6 + legend.labelWidths[i];
        if (selection) {
            const auto value =
                std::find_if(selection->values.begin(), selection->values.end(),
                             [&](const CursorValue& v) { return v.id == in.series[i].key; });
            if (value == selection->values.end())
                return AssertionFailure() << "trace " << i << " has no value at the cursor";
            parts += 12 + digits.horizontalAdvance(value->yText);
        }
        if (legend.rowRects[i].width() + 0.5 < parts)
            return AssertionFailure() << "row " << i << " is too narrow for what it shows";
    }
    if (selection && !legend.cursorTimeRect)
        return AssertionFailure() << "no cursor time in the legend";
    return AssertionSuccess();
}

} // namespace

// Add Graph four times, the hub's supply voltage and board temperature clicked into the fifth
// pane, the stack scrolled down: the fifth pane, as short as the stack lets it be, shows its
// legend, and the cursor over its plot shows both values beside the dots it draws.
TEST_F(ScaledScreenTest, AShortPaneShowsItsLegendAndTheCursorsValues) {
    BridgeClient& bridge = window->bridge();
    for (int i = 0; i < 4; ++i)
        clickToolbarButton(window->windowToolbar().addGraphAction());
    ASSERT_EQ(bridge.plotPanes().size(), 5u);
    const std::int64_t fifth = bridge.plotPanes().back().id;

    StreamColumnRow* voltage = powerRow(0);
    StreamColumnRow* temperature = powerRow(2);
    ASSERT_TRUE(voltage && temperature && voltage->column() && temperature->column());
    QTest::mouseClick(voltage, Qt::LeftButton);
    QTest::mouseClick(temperature, Qt::LeftButton);
    ASSERT_EQ(bridge.plotPanes().back().columns,
              (std::set<ColumnKey>{voltage->column()->key, temperature->column()->key}));
    ASSERT_TRUE(waitFor([&] {
        const auto series = bridge.plotFrames().series(fifth, 5);
        return series.size() == 2 && series[0].pointList().size() > 8 &&
               series[1].pointList().size() > 8;
    })) << "the fifth pane shows no traces";

    // The stack scrolls: paged down with its scroll bar to the last pane.
    StackedPlots& stack = window->content().plotArea().stack();
    QScrollBar& scroll = stack.scrollBar();
    ASSERT_TRUE(scroll.isVisible()) << "the five panes fit without scrolling";
    for (int i = 0; i < 20 && scroll.value() < scroll.maximum(); ++i)
        QTest::mouseClick(&scroll, Qt::LeftButton, {},
                          QPoint(scroll.width() / 2, scroll.height() - 24));
    ASSERT_EQ(scroll.value(), scroll.maximum());
    PlotPaneView* pane = paneView(*window, fifth);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->geometry().bottom(), stack.height() - 1);
    PlotCanvas& canvas = pane->host().canvas();

    // Two traces, then a third (the current drawn) beside them.
    const auto readOutNamesEveryTrace = [&](std::size_t traces) {
        ASSERT_EQ(canvas.inputs().series.size(), traces);
        EXPECT_TRUE(legendShowsEveryTrace(*pane)) << "without a cursor";

        // The pointer over the plot's lower left, away from the pane's controls and the rows.
        const QRectF plot = canvas.plotRect();
        const QPoint at = QPointF(plot.left() + plot.width() / 3, plot.bottom() - 3).toPoint();
        QTest::mouseMove(&canvas, at - QPoint(2, 2));
        QTest::mouseMove(&canvas, at);
        ASSERT_TRUE(canvas.currentCursorSelection()) << "no cursor at the pointer";
        EXPECT_EQ(canvas.currentCursorSelection()->values.size(), traces);
        EXPECT_TRUE(legendShowsEveryTrace(*pane)) << "with the cursor";
        // The read-out names its traces, shortened to the room beside their values.
        const PlotLegendLayout read = plotLegendLayout(
            canvas.inputs(), canvas.currentCursorSelection(), QSizeF(canvas.size()));
        ASSERT_EQ(read.labelWidths.size(), traces);
        std::vector<QString> labels;
        for (const PlotSeries& series : canvas.inputs().series)
            labels.push_back(series.label);
        const std::vector<QString> names =
            plotLegendRowNames(labels, read.labelWidths, PlotTextWidths(PlotStyle::bodyFont()));
        for (std::size_t i = 0; i < traces; ++i) {
            EXPECT_GT(names[i].size(), 2) << labels[i].toStdString() << "'s row shows no name";
            for (std::size_t j = i + 1; j < traces; ++j)
                EXPECT_NE(names[i], names[j]);
        }
        QTest::mouseMove(
            window->windowToolbar().widgetForAction(window->windowToolbar().addGraphAction()));
    };
    {
        SCOPED_TRACE("two traces");
        readOutNamesEveryTrace(2);
    }
    StreamColumnRow* current = powerRow(1);
    ASSERT_TRUE(current && current->column());
    QTest::mouseClick(current, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return bridge.plotFrames().series(fifth, 5).size() == 3; }));
    for (int i = 0; i < 20 && scroll.value() < scroll.maximum(); ++i)
        QTest::mouseClick(&scroll, Qt::LeftButton, {},
                          QPoint(scroll.width() / 2, scroll.height() - 24));
    {
        SCOPED_TRACE("three traces");
        readOutNamesEveryTrace(3);
    }
}

namespace {

// Every control of a rail that the user can reach lies whole inside the part of the area it
// serves that is left..right; a button taken off the rail for room leaves its action to the
// rail's menu.
AssertionResult railInside(QWidget& area, double left, double right,
                           const std::vector<QWidget*>& controls, QWidget* windowButton,
                           GraphRailGripMenu* grip) {
    for (QWidget* control : controls) {
        if (!control->isVisibleTo(&area))
            return AssertionFailure() << control->accessibleName().toStdString() << " is gone";
        const QRectF place(control->mapTo(&area, QPoint()), control->size());
        if (place.left() < left || place.right() > right)
            return AssertionFailure()
                   << control->accessibleName().toStdString() << " at " << place.left() << ".."
                   << place.right() << ", outside " << left << ".." << right;
    }
    if (windowButton && !windowButton->isVisibleTo(&area) &&
        !(grip && grip->openWindowAction() && grip->openWindowAction()->isEnabled()))
        return AssertionFailure() << "the Window button is gone and nothing else opens the window";
    return AssertionSuccess();
}

} // namespace

// Windows of 1316 to 1372 pixels, and narrower ones down to where the stream column and the
// plots still stand side by side: the controls of the plot's rail stay over the plot, none past
// its left edge and none over the tick labels and the title right of it (in windows of 1340 to
// 1372 pixels the rail shown by the pointer covered both); in the narrowest window, whose plot is
// narrower than even the rail's icons, they stay inside the pane from the plot's left edge on.
// The capture pane's controls stay inside it.
TEST_F(ScaledScreenTest, RailsStayInsideNarrowPanes) {
    auto* sections = window->findChild<SettingsSidebarSections*>();
    ASSERT_NE(sections, nullptr);
    const QString capture =
        RpcInfo::rpcSettingId(QStringLiteral("/1/0"), QStringLiteral("waveform.capture"));
    RpcRow* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        row = sections->row(capture);
        return row && row->controlButton() && row->controlButton()->isVisibleTo(window);
    }));
    QTest::mouseClick(row->controlButton(), Qt::LeftButton);
    auto* capturePane =
        qobject_cast<CaptureResultPane*>(window->content().plotArea().capturePane());
    ASSERT_NE(capturePane, nullptr);

    const std::int64_t top = window->bridge().plotPanes().front().id;
    const struct {
        int pixels;
        bool overPlot;
    } windows[] = {{1372, true}, {1356, true}, {1344, true}, {1340, true},
                   {1316, true}, {1200, true}, {1040, false}};
    for (const auto [pixels, overPlot] : windows) {
        SCOPED_TRACE(std::to_string(pixels) + " pixels wide");
        window->resize(pixels / 2, window->height());
        QCoreApplication::processEvents();
        PlotPaneView* pane = paneView(*window, top);
        ASSERT_NE(pane, nullptr);
        ASSERT_GT(pane->width(), 0) << "no plots beside the stream column";
        PlotCanvas& canvas = pane->host().canvas();
        const QRectF plot = canvas.plotRect();
        const std::vector<QWidget*> plotControls = {
            pane->toggle(QStringLiteral("Offset")), pane->toggle(QStringLiteral("Labels")),
            pane->toggle(QStringLiteral("FFT")), pane->grip(), pane->closeButton()};
        EXPECT_TRUE(railInside(*pane, plot.left(), overPlot ? plot.right() : pane->width(),
                               plotControls, pane->windowButton(), pane->grip()))
            << "plot pane " << pane->width() << " wide";
        // What the canvas draws right of the plot stays in view under the shown rail.
        const QRect rail = pane->rail().geometry();
        for (const PlotAxisLabel& label : canvas.axisLabels())
            if (overPlot && (label.kind == PlotAxisLabel::Kind::yTick ||
                             label.kind == PlotAxisLabel::Kind::verticalTitle)) {
                EXPECT_FALSE(label.rect.intersects(QRectF(rail)))
                    << "the rail covers \"" << label.text.toStdString() << "\"";
            }
        const std::vector<QWidget*> captureControls = {
            capturePane->triggerButton(), capturePane->autoButton(), capturePane->gripButton(),
            capturePane->closeButton()};
        EXPECT_TRUE(railInside(*capturePane, 0, capturePane->width(), captureControls,
                               capturePane->windowButton(), capturePane->gripButton()))
            << "capture pane " << capturePane->width() << " wide";
    }
}

// A legend row dragged to another pane moves its trace there, also where the legend reflows into
// more columns once a cursor is placed, and where the row lies under the pane's faded controls:
// the pointer comes from the stream column onto the fourth row of the top pane's legend as it
// stands, follows it where it moves, presses and drags it into the new pane.
TEST_F(ScaledScreenTest, ALegendRowDraggedToAnotherPaneMovesItsTrace) {
    BridgeClient& bridge = window->bridge();
    clickToolbarButton(window->windowToolbar().addGraphAction());
    ASSERT_EQ(bridge.plotPanes().size(), 2u);
    const std::int64_t top = bridge.plotPanes()[0].id, second = bridge.plotPanes()[1].id;
    ASSERT_TRUE(waitFor([&] {
        return bridge.plotFrames().series(top, 5).size() == 4 && paneView(*window, second);
    })) << "the top pane shows no traces";
    PlotCanvas& canvas = paneView(*window, top)->host().canvas();
    PlotCanvas& target = paneView(*window, second)->host().canvas();
    const auto fourthRow = [&] {
        const PlotLegendLayout legend =
            plotLegendLayout(canvas.inputs(), std::nullopt, QSizeF(canvas.size()));
        return legend.rowRects.size() == 4 ? legend.rowRects[3].center().toPoint() : QPoint();
    };
    const QPoint aimed = fourthRow();
    ASSERT_FALSE(aimed.isNull());
    const ColumnKey moved = canvas.inputs().series[3].key;

    auto* sidebar = window->findChild<StreamSidebar*>();
    ASSERT_NE(sidebar, nullptr);
    QTest::mouseMove(sidebar, sidebar->rect().center());
    // Where the row stands under the faded controls, coming onto it shows them and the legend
    // moves clear of them; the pointer follows the row to its new place, off the controls,
    // which fade again while the row stays put.
    QTest::mouseMove(window->window()->windowHandle(),
                     window->window()->mapFromGlobal(canvas.mapToGlobal(aimed)));
    QTest::qWait(50);
    const QPoint row = fourthRow();
    ASSERT_FALSE(row.isNull());
    QTest::mouseMove(window->window()->windowHandle(),
                     window->window()->mapFromGlobal(canvas.mapToGlobal(row)));
    QTest::qWait(50);
    EXPECT_EQ(fourthRow(), row) << "the row moved away from under the pointer";
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, row);
    const QPointF away = canvas.mapFromGlobal(target.mapToGlobal(target.rect().center()));
    QMouseEvent drag(QEvent::MouseMove, away, canvas.mapToGlobal(away), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas, &drag);
    // The platform's drag is over (the offscreen platform ends it at once); what it carried is
    // dropped on the second pane, as a desktop's drag would drop it there.
    auto* started = canvas.findChild<QDrag*>();
    ASSERT_NE(started, nullptr) << "no drag started";
    QMimeData* carried = started->mimeData();
    ASSERT_NE(carried, nullptr);
    ASSERT_TRUE(carried->hasFormat(PlotColumnDragPayload::contentType()))
        << "the press on the row dragged the plot out instead of the row";
    const QPoint at = target.rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, carried, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QDropEvent drop(at, Qt::MoveAction, carried, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    EXPECT_TRUE(waitFor([&] {
        return bridge.plotPanes()[1].columns.count(moved) == 1 &&
               bridge.plotPanes()[0].columns.count(moved) == 0;
    })) << "the trace did not move";
}

// The rail's Labels on in a window 1340 pixels wide: the motion sensor's extra axes stand apart,
// each with its upper and lower bound in its colour, no text crossing an axis' line, and the plot
// keeps most of the pane (the four axes were piled up at the pane's right edge with every text
// across them; then left out while the plot still gave them room). Close together, three of
// them fit in the two fifths of the pane the plot gives up at the most; the turn rate's
// "-1,064 mdps" right of a fourth line would not.
TEST_F(ScaledScreenTest, TheExtraAxesOfANarrowWindowStandApartClearOfTheirTexts) {
    window->resize(1340 / 2, window->height());
    BridgeClient& bridge = window->bridge();
    const std::int64_t top = bridge.plotPanes().front().id;
    ASSERT_TRUE(waitFor([&] { return bridge.plotFrames().series(top, 5).size() == 4; }));
    const PlotCanvas* canvas = labelsOn(top);
    ASSERT_NE(canvas, nullptr) << "Labels did not turn on";

    const std::vector<double> axes = canvas->independentAxisXs();
    ASSERT_EQ(axes.size(), 3u) << "axes drawn";
    EXPECT_TRUE(extraAxesReadApart(*canvas, 2));
    EXPECT_GT(axes.front(), canvas->plotRect().right());
    EXPECT_GE(canvas->plotRect().width(), 0.6 * canvas->width() - 1);
    for (const PlotAxisLabel& label : canvas->axisLabels())
        EXPECT_LE(label.rect.right(), canvas->width()) << label.text.toStdString();
}

// Add Graph four times and the rail's Labels on in the top pane, as short as five panes make it:
// its vertical title reads whole in lines side by side (it was cut to "value (mix…", "units,",
// "independe…"), and the extra axes drawn beside it stand clear of every text.
TEST_F(ScaledScreenTest, AShortPanesTitleReadsWholeBesideItsExtraAxes) {
    BridgeClient& bridge = window->bridge();
    for (int i = 0; i < 4; ++i)
        clickToolbarButton(window->windowToolbar().addGraphAction());
    ASSERT_EQ(bridge.plotPanes().size(), 5u);
    const std::int64_t top = bridge.plotPanes().front().id;
    ASSERT_TRUE(waitFor([&] { return bridge.plotFrames().series(top, 5).size() == 4; }));
    const PlotCanvas* canvas = labelsOn(top);
    ASSERT_NE(canvas, nullptr) << "Labels did not turn on";

    const QString title = verticalAxisTitle(canvas->inputs());
    ASSERT_EQ(title, QStringLiteral("value (mixed units, independent axes)"));
    EXPECT_EQ(shownVerticalTitle(*canvas).toStdString(), title.toStdString())
        << "in a canvas " << canvas->height() << " high";
    EXPECT_GE(canvas->independentAxisXs().size(), 2u);
    EXPECT_TRUE(extraAxesReadApart(*canvas, 1));
}

// In a window 1340 pixels wide, the hub's diagnostics stream, whose column records are missing,
// says so whole in the stream column, broken into lines ("Column metadata unavailable (2 e" was
// cut there).
TEST_F(ScaledScreenTest, AStreamsMissingColumnsMessageReadsWhole) {
    window->resize(1340 / 2, window->height());
    StreamMetadataUnavailableRow* row = nullptr;
    ASSERT_TRUE(waitFor([&] {
        row = window->findChild<StreamMetadataUnavailableRow*>();
        return row && row->isVisible();
    }));
    QCoreApplication::processEvents();
    auto* message = row->findChild<QLabel*>();
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->text(), QStringLiteral("Column metadata unavailable (2 expected)"));
    auto* sidebar = window->findChild<StreamSidebar*>();
    ASSERT_NE(sidebar, nullptr);
    EXPECT_TRUE(labelReadsWhole(*message, *sidebar));
}
