// Device texts too long for their room, as a log's 255-letter names are: the sidebar's device
// headings are cut with an ellipsis and read whole on hover, a stream's message breaks into lines
// rather than be cut, and a pane's legend names and vertical title, cut to their room, read whole
// in a tooltip; a column of such names is plotted without shaping every way its title breaks.
#include "tests/app/support/DemoHubBoards.h"
#include "tests/app/support/WindowTestSupport.h"

#include "app/plotarea/PlotCanvasFrameHost.h"
#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "app/window/WindowToolbar.h"
#include "plot/PlotAxisDescriptor.h"
#include "plot/PlotAxisLabels.h"
#include "plot/PlotCanvas.h"
#include "plot/PlotOverlays.h"
#include "plot/PlotTextWidths.h"
#include "settings/SettingsSidebarSections.h"
#include "settings/SettingsWidgets.h"
#include "sidebar/StreamRows.h"
#include "sidebar/StreamSidebar.h"
#include "tests/session/SessionTestSupport.h"
#include "tests/support/LabelReadsWhole.h"
#include "tests/support/ShownToolTip.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <cmath>

namespace {

// A name of 255 letters as a device may give it: markup-like letters first, "_END" last.
QString longName(const QString& start) {
    QString name = start;
    while (name.size() < 251)
        name += QStringLiteral("abcdefghij").at(name.size() % 10);
    return name + QStringLiteral("_END");
}

const QString deviceName = longName(QStringLiteral("Device<i>&_"));
const QString streamName = longName(QStringLiteral("stream<b>&\"'_"));
const QString columnName = longName(QStringLiteral("column_"));
const QString hubRoute = QStringLiteral("/1/0");

// The log's device with its long names and a setting, and a hub with short ones beside it.
std::vector<DeviceInfo> longNamedDevices() {
    DeviceInfo named = device(QStringLiteral("/"), deviceName,
                              {stream(1, streamName,
                                      {column(QStringLiteral("/"), 1, 0, columnName,
                                              QStringLiteral("nT"))})},
                              {makeSetting(QStringLiteral("/"), QStringLiteral("gain"),
                                           QStringLiteral("f32"), 1.5)});
    named.meta.serialNumber = QStringLiteral("SER-1");
    DeviceInfo hub =
        device(hubRoute, QStringLiteral("Hub Board"),
               {stream(1, QStringLiteral("power"),
                       {column(hubRoute, 1, 0, QStringLiteral("voltage"), QStringLiteral("V"))}),
                // Its column records missing, as the demo's diagnostics stream's are.
                StreamInfo{2, QStringLiteral("diagnostics"), 2, 4, 10.0, {}}});
    return {named, hub};
}

// A name of 255 letters in words, as a device may give it.
QString wordyName(int first) {
    static const char* const words[] = {"alpha", "beta",  "gamma", "delta",  "epsilon",
                                        "zeta",  "theta", "kappa", "lambda", "sigma"};
    QString name;
    for (int i = first; name.size() < 255; ++i)
        name += QLatin1String(words[i % 10]) + u' ';
    name.truncate(254);
    return name + u'x';
}

// The text a hover over the widget's point shows in a tooltip (empty: none).
QString hoverTip(QWidget* widget, QPoint at) {
    // A tooltip goes a moment after it is hidden: the last one is gone before the hover.
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &help);
    if (!QToolTip::isVisible())
        return {};
    // A text longer than the screen is wide comes in lines that the screen holds.
    for (QWidget* tip : QApplication::topLevelWidgets()) {
        if (tip->inherits("QTipLabel") && tip->isVisible()) {
            EXPECT_LE(tip->width(), tip->screen()->availableGeometry().width());
        }
    }
    return shownToolTip(QToolTip::text()).remove(u'\n').remove(QChar::LineSeparator);
}

// The last ten seconds of one column, swinging about `level`.
QByteArray tenSecondsOf(std::int64_t pane, const ColumnKey& c, double level) {
    FrameBuilder frame;
    frame.header2(0, std::uint32_t(pane), 1, 30.0);
    std::vector<PlotPoint> points;
    for (int i = 0; i < 200; ++i) {
        const double x = 20.0 + i / 20.0;
        points.push_back({x, level + std::sin(x)});
    }
    frame.series(c.route.toUtf8(), std::uint8_t(c.streamId), std::uint32_t(c.columnIndex), 100,
                 points);
    return frame.data();
}

class CutTextsTest : public WindowTest {
protected:
    RealWindowParts parts;

    // A window of the given size showing the devices' streams, no picker over it.
    DocumentWindow* showDevices(QSize size) {
        DocumentWindow* w = openNew();
        w->setShowingDevicePicker(false);
        w->resize(size);
        w->bridge().handleMetadataDevices(MetadataEvent{longNamedDevices()});
        scheduler.runPending();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return w;
    }
    static StreamSidebar* shownSidebar(DocumentWindow* w) {
        for (StreamSidebar* sidebar : w->findChildren<StreamSidebar*>())
            if (sidebar->isVisible())
                return sidebar;
        return nullptr;
    }
};

} // namespace

// The log's 255-letter device name was clipped mid-letter in the streams' heading, with nothing
// to read the rest by; both device headings (streams and settings) now end in an ellipsis inside
// the sidebar and show the whole name on hover. A name that fits shows no tooltip.
TEST_F(CutTextsTest, DeviceHeadingsCutLongNamesAndShowThemWholeOnHover) {
    DocumentWindow* w = showDevices(QSize(1110, 750));
    StreamSidebar* sidebar = shownSidebar(w);
    ASSERT_NE(sidebar, nullptr);
    auto* settings = sidebar->findChild<SettingsSidebarSections*>();
    ASSERT_NE(settings, nullptr);
    const struct {
        const char* place;
        QWidget* heading; // the part of the sidebar holding the device's heading
    } places[] = {{"streams", sidebar->findChild<DeviceSectionHeader*>()}, {"settings", settings}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.place);
        ASSERT_NE(place.heading, nullptr);
        ElidedLabel* name = nullptr;
        ElidedLabel* hub = nullptr;
        for (ElidedLabel* label : place.heading->findChildren<ElidedLabel*>()) {
            if (label->text() == deviceName)
                name = label;
            if (label->text() == QStringLiteral("Hub Board"))
                hub = label;
        }
        ASSERT_NE(name, nullptr) << "the device's name is not cut to its room";
        EXPECT_TRUE(name->shownText().contains(QChar(0x2026))) << name->shownText().toStdString();
        EXPECT_LE(name->mapTo(sidebar, name->rect().topRight()).x(), sidebar->width());
        EXPECT_EQ(hoverTip(name, name->rect().center()), deviceName);
        if (hub) { // the streams' heading of the hub; the settings list only the named device
            EXPECT_EQ(hoverTip(hub, hub->rect().center()), QString());
        }
    }
}

// "Column metadata unavailable (2 expected)" was cut mid-word in a 700 px window: it breaks into
// lines that show it whole inside the sidebar.
TEST_F(CutTextsTest, AStreamsMessageReadsWholeInANarrowWindow) {
    DocumentWindow* w = showDevices(QSize(700, 820));
    StreamSidebar* sidebar = shownSidebar(w);
    ASSERT_NE(sidebar, nullptr);
    auto* row = sidebar->findChild<StreamMetadataUnavailableRow*>();
    ASSERT_NE(row, nullptr);
    auto* message = row->findChild<QLabel*>();
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->text(), QStringLiteral("Column metadata unavailable (2 expected)"));
    EXPECT_TRUE(labelReadsWhole(*message, *sidebar));
}

// A pane of the log's long-named column and one of the hub's voltage: where a legend name or the
// vertical title is cut, hovering it shows the whole text (markup-like letters as they are);
// where it is whole, or over a tick label, no tooltip shows.
TEST_F(CutTextsTest, CutLegendNamesAndTitlesReadWholeOnHover) {
    DocumentWindow* w = showDevices(QSize(1110, 750));
    BridgeClient& b = w->bridge();
    b.removeAllPlotPanes();
    const ColumnKey named = key(QStringLiteral("/"), 1, 0), voltage = key(hubRoute, 1, 0);
    ASSERT_TRUE(b.addPlotPane({named}));
    w->windowToolbar().addGraphAction()->trigger();
    ASSERT_EQ(b.plotPanes().size(), 2u);
    b.setColumns({voltage}, b.plotPanes().back().id, true);
    b.handleRustEvent(1, tenSecondsOf(b.plotPanes().front().id, named, 0));
    b.handleRustEvent(1, tenSecondsOf(b.plotPanes().back().id, voltage, 5));
    scheduler.runPending();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    StackedPlots& stack = w->content().plotArea().stack();
    const std::vector<std::int64_t> order = stack.orderedPaneIds();
    ASSERT_EQ(order.size(), 2u);
    for (std::size_t pane = 0; pane < order.size(); ++pane) {
        const bool cut = pane == 0;
        SCOPED_TRACE(cut ? "the long-named pane" : "the hub's pane");
        PlotCanvas& canvas = stack.paneView(order[pane])->host().canvas();
        ASSERT_EQ(canvas.inputs().series.size(), 1u);
        ASSERT_FALSE(canvas.currentCursorSelection());
        const QString label = canvas.inputs().series[0].label;
        ASSERT_EQ(label.contains(deviceName), cut);

        const PlotLegendLayout legend =
            plotLegendLayout(canvas.inputs(), std::nullopt, QSizeF(canvas.size()));
        ASSERT_EQ(legend.rowRects.size(), 1u);
        ASSERT_EQ(plotLegendShownNames(canvas.inputs(), legend)[0] != label, cut);
        EXPECT_EQ(hoverTip(&canvas, legend.rowRects[0].center().toPoint()),
                  cut ? label : QString())
            << "legend row";

        QString title;
        std::optional<QRectF> titleLine, tick;
        for (const PlotAxisLabel& text : canvas.axisLabels()) {
            if (text.kind == PlotAxisLabel::Kind::verticalTitle) {
                title += text.text;
                titleLine = text.rect;
            }
            if (text.kind == PlotAxisLabel::Kind::yTick)
                tick = text.rect;
        }
        ASSERT_TRUE(titleLine && tick);
        ASSERT_EQ(title.contains(QChar(0x2026)), cut) << title.toStdString();
        EXPECT_EQ(hoverTip(&canvas, titleLine->center().toPoint()),
                  cut ? verticalAxisTitle(canvas.inputs()) : QString())
            << "vertical title";
        EXPECT_EQ(hoverTip(&canvas, tick->center().toPoint()), QString()) << "tick label";
    }
}

// The demo's motion sensor in a narrow window (a 1366 x 768 screen at twice the scale), its imu
// pane and a second one from Plot > Add Graph: the legend of the four long names ("Motion Sensor
// imu.accel.x" ...) spread over nearly the plot's whole width, hiding the traces under it. It
// takes at most half the plot's width now, its names cut there and read whole on hover.
TEST_F(CutTextsTest, ALegendInANarrowPaneTakesAtMostHalfThePlotsWidth) {
    using namespace DemoHubBoards;
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->resize(683, 360);
    BridgeClient& b = w->bridge();
    b.handleMetadataDevices(
        MetadataEvent{{device(sensor, QStringLiteral("Motion Sensor"), {imuStream()})}});
    scheduler.runPending();
    b.removeAllPlotPanes();
    const std::vector<ColumnKey> imu = {key(sensor, 1, 0), key(sensor, 1, 1), key(sensor, 1, 2),
                                        key(sensor, 1, 3)};
    ASSERT_TRUE(b.addPlotPane(imu));
    w->windowToolbar().addGraphAction()->trigger();
    ASSERT_EQ(b.plotPanes().size(), 2u);
    const std::int64_t pane = b.plotPanes().front().id;
    FrameBuilder frame;
    frame.header2(0, std::uint32_t(pane), std::uint32_t(imu.size()), 30.0);
    for (const ColumnKey& c : imu) {
        std::vector<PlotPoint> points;
        for (int i = 0; i < 200; ++i)
            points.push_back({20.0 + i / 20.0, std::sin(i / 20.0 * (1 + c.columnIndex))});
        frame.series(c.route.toUtf8(), std::uint8_t(c.streamId), std::uint32_t(c.columnIndex),
                     100, points);
    }
    b.handleRustEvent(1, frame.data());
    scheduler.runPending();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    PlotCanvas& canvas = w->content().plotArea().stack().paneView(pane)->host().canvas();
    ASSERT_EQ(canvas.inputs().series.size(), 4u);
    ASSERT_FALSE(canvas.currentCursorSelection());
    const QRectF plot = canvas.plotRect();
    ASSERT_LT(canvas.width(), 700);
    ASSERT_GT(plot.width(), 300); // wider than the least legend the cap keeps
    const PlotLegendLayout legend =
        plotLegendLayout(canvas.inputs(), std::nullopt, QSizeF(canvas.size()));
    ASSERT_EQ(legend.rowRects.size(), 4u);
    EXPECT_LE(legend.frame.width(), plot.width() / 2 + 0.5);
    const std::vector<QString> shown = plotLegendShownNames(canvas.inputs(), legend);
    for (std::size_t row = 0; row < shown.size(); ++row) {
        const QString label = canvas.inputs().series[row].label;
        SCOPED_TRACE(label.toStdString());
        EXPECT_TRUE(label.startsWith(QStringLiteral("Motion Sensor imu.")));
        EXPECT_NE(shown[row], label);
        EXPECT_EQ(hoverTip(&canvas, legend.rowRects[row].center().toPoint()), label);
    }
}

// A log whose device, stream and column names are 255 letters of words each, in a 1366 x 768
// window: the column, right-clicked in the sidebar and put in the empty first plot with
// "Plot 1", is drawn with its vertical title fitted in lines at the cost of a few hundred short
// texts, instead of every way the title could break (some hundred thousand texts shaped, the
// window standing still for seconds).
TEST_F(CutTextsTest, ALongNamedColumnIsPlottedWithoutShapingEveryWayItsTitleBreaks) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->resize(1366, 768);
    const ColumnKey named = key(QStringLiteral("/"), 1, 0);
    w->bridge().handleMetadataDevices(MetadataEvent{{device(
        QStringLiteral("/"), wordyName(0),
        {stream(1, wordyName(3), {column(QStringLiteral("/"), 1, 0, wordyName(6), "V")})})}});
    BridgeClient& b = w->bridge();
    b.removeAllPlotPanes();
    w->windowToolbar().addGraphAction()->trigger();
    ASSERT_EQ(b.plotPanes().size(), 1u);
    ASSERT_TRUE(b.plotPanes().front().columns.empty());
    scheduler.runPending();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    StreamSidebar* sidebar = shownSidebar(w);
    ASSERT_NE(sidebar, nullptr);
    StreamColumnRow* row = sidebar->columnRow(named);
    ASSERT_NE(row, nullptr);

    const std::uint64_t shapedBefore = PlotTextWidths::shapedTexts();
    bool plotted = false;
    QTimer::singleShot(0, sidebar, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == u"Plot 1") {
                action->trigger();
                plotted = true;
            }
        menu->close();
    });
    QTest::mouseClick(sidebar->window()->windowHandle(), Qt::RightButton, {},
                      row->mapTo(sidebar->window(), QPoint(40, row->height() / 2)));
    ASSERT_TRUE(plotted);
    ASSERT_EQ(b.plotPanes().front().columns, std::set<ColumnKey>{named});
    // The core's first frame of the column: the plot draws it with its title.
    b.handleRustEvent(1, tenSecondsOf(b.plotPanes().front().id, named, 0));
    scheduler.runPending();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    PlotCanvas& canvas =
        w->content().plotArea().stack().paneView(b.plotPanes().front().id)->host().canvas();
    ASSERT_EQ(canvas.inputs().series.size(), 1u);
    QString title;
    for (const PlotAxisLabel& text : canvas.axisLabels())
        if (text.kind == PlotAxisLabel::Kind::verticalTitle)
            title += text.text;
    EXPECT_TRUE(title.startsWith(wordyName(0).left(20))) << title.toStdString();
    const std::uint64_t shaped = PlotTextWidths::shapedTexts() - shapedBefore;
    EXPECT_LT(shaped, 1000u);
}
