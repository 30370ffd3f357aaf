// The vertical axis titles of stacked panes in a window filling a 1366 x 768 screen: whatever
// the number of panes, each title reads whole inside its pane ("value (mixed units, inde…" was
// cut), and the titles of two panes one above the other never run together as one line.
#include "tests/app/support/DemoHubBoards.h"
#include "tests/app/support/WindowTestSupport.h"

#include "app/plotarea/PlotCanvasFrameHost.h"
#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "app/window/PopoutWindows.h"
#include "app/window/WindowToolbar.h"
#include "plot/PlotAxisDescriptor.h"
#include "plot/PlotAxisLabels.h"
#include "plot/PlotCanvas.h"
#include "tests/session/SessionTestSupport.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

using namespace DemoHubBoards;

// The demo hub's power stream and the motion sensor behind it.
std::vector<DeviceInfo> demoHub() {
    return {
        device(hub, QStringLiteral("Hub Board"),
               {stream(1, QStringLiteral("power"),
                       {column(hub, 1, 0, QStringLiteral("voltage"), QStringLiteral("V"))})}),
        device(sensor, QStringLiteral("Motion Sensor"),
               {imuStream(),
                stream(2, QStringLiteral("environment"),
                       {column(sensor, 2, 0, QStringLiteral("temperature"), QStringLiteral("degC")),
                        column(sensor, 2, 1, QStringLiteral("pressure"), QStringLiteral("hPa"))}),
                stream(3, QStringLiteral("counter"),
                       {column(sensor, 3, 0, QStringLiteral("ticks"), QStringLiteral("count"))})})};
}

// The last ten seconds of each column, around the values the demo's columns take.
QByteArray frameFor(std::int64_t pane, const std::vector<ColumnKey>& columns) {
    FrameBuilder frame;
    frame.header2(0, std::uint32_t(pane), std::uint32_t(columns.size()), 30.0);
    for (const ColumnKey& c : columns) {
        const double level = c.streamId == 2   ? (c.columnIndex == 0 ? 21.5 : 1013.5)
                             : c.streamId == 3 ? 1200
                             : c.route == hub  ? 5
                                               : 0;
        std::vector<PlotPoint> points;
        for (int i = 0; i < 200; ++i) {
            const double x = 20.0 + i / 20.0;
            points.push_back({x, level + std::sin(x * (1 + double(c.columnIndex)))});
        }
        frame.series(c.route.toUtf8(), std::uint8_t(c.streamId), std::uint32_t(c.columnIndex), 100,
                     points);
    }
    return frame.data();
}

QString withoutBlanks(QString text) {
    return text.remove(u' ');
}

// The last ten seconds of one column, swinging by `swing` about `level`.
QByteArray frameAround(std::int64_t pane, const ColumnKey& c, double level, double swing) {
    FrameBuilder frame;
    frame.header2(0, std::uint32_t(pane), 1, 30.0);
    std::vector<PlotPoint> points;
    for (int i = 0; i < 200; ++i) {
        const double x = 20.0 + i / 20.0;
        points.push_back({x, level + swing * std::sin(x)});
    }
    frame.series(c.route.toUtf8(), std::uint8_t(c.streamId), std::uint32_t(c.columnIndex), 100,
                 points);
    return frame.data();
}

// The canvas's vertical title, read whole and beside its y tick labels, none covering it.
void expectTitleBesideTicks(const PlotCanvas& canvas) {
    const QString title = verticalAxisTitle(canvas.inputs());
    SCOPED_TRACE(title.toStdString());
    const std::vector<PlotAxisLabel> labels = canvas.axisLabels();
    QString shown;
    std::vector<QRectF> ticks;
    for (const PlotAxisLabel& label : labels)
        if (label.kind == PlotAxisLabel::Kind::verticalTitle)
            shown += label.text;
        else if (label.kind == PlotAxisLabel::Kind::yTick)
            ticks.push_back(label.rect);
    EXPECT_EQ(withoutBlanks(shown), withoutBlanks(title)) << "the title is not shown whole";
    EXPECT_GE(ticks.size(), 2u);
    const QRectF canvasRect(QPointF(0, 0), QSizeF(canvas.size()));
    for (const PlotAxisLabel& label : labels) {
        if (label.kind != PlotAxisLabel::Kind::verticalTitle)
            continue;
        EXPECT_TRUE(canvasRect.contains(label.rect)) << label.text.toStdString();
        for (const QRectF& tick : ticks)
            EXPECT_FALSE(label.rect.intersects(tick)) << "a tick label covers the title";
    }
}

} // namespace

TEST_F(WindowTest, VerticalAxisTitlesReadWholeAndApartInEveryPane) {
    const std::vector<std::vector<ColumnKey>> paneColumns = {
        {key(sensor, 1, 0), key(sensor, 1, 1), key(sensor, 1, 2), key(sensor, 1, 3)},
        {key(sensor, 2, 0)},
        {key(sensor, 2, 1)},
        {key(hub, 1, 0)},
        {key(sensor, 3, 0)}};
    for (std::size_t panes = 2; panes <= 5; ++panes) {
        SCOPED_TRACE(std::to_string(panes) + " panes");
        DocumentWindow* w = openNew();
        w->setShowingDevicePicker(false);
        w->resize(1366, 745); // the window filling the screen under its title bar
        BridgeClient& b = w->bridge();
        b.handleMetadataDevices(MetadataEvent{demoHub()});
        scheduler.runPending();
        b.removeAllPlotPanes();
        ASSERT_TRUE(b.addPlotPane(paneColumns[0]));
        // Plot > Add Graph, each new pane given a column, as a click on its row does.
        QAction* addGraph = w->windowToolbar().addGraphAction();
        for (std::size_t i = 1; i < panes; ++i) {
            addGraph->trigger();
            ASSERT_EQ(b.plotPanes().size(), i + 1);
            b.setColumns(paneColumns[i], b.plotPanes().back().id, true);
        }
        // A copy: the frames may make the session replace its list of panes.
        for (const PlotPaneSelection& pane : std::vector(b.plotPanes()))
            b.handleRustEvent(1, frameFor(pane.id, std::vector<ColumnKey>(pane.columns.begin(),
                                                                          pane.columns.end())));
        scheduler.runPending();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();

        StackedPlots& stack = w->content().plotArea().stack();
        const std::vector<std::int64_t> order = stack.orderedPaneIds();
        ASSERT_EQ(order.size(), panes);
        std::vector<QRectF> titles; // each pane's title lines together, in window coordinates
        for (const std::int64_t id : order) {
            PlotCanvas& canvas = stack.paneView(id)->host().canvas();
            ASSERT_EQ(canvas.inputs().series.size(), id == order.front() ? 4u : 1u);
            const QString title = verticalAxisTitle(canvas.inputs());
            SCOPED_TRACE(title.toStdString());
            QString shown;
            QRectF box;
            for (const PlotAxisLabel& label : canvas.axisLabels())
                if (label.kind == PlotAxisLabel::Kind::verticalTitle) {
                    shown += label.text;
                    box = box.united(label.rect);
                    EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(canvas.size())).contains(label.rect))
                        << label.text.toStdString();
                }
            EXPECT_FALSE(shown.contains(QChar(0x2026))) << shown.toStdString(); // no ellipsis
            EXPECT_EQ(withoutBlanks(shown), withoutBlanks(title));
            titles.push_back(box.translated(canvas.mapTo(w, QPoint(0, 0))));
        }
        // A title ends well before the next one begins (more than the blank between words).
        for (std::size_t i = 1; i < titles.size(); ++i)
            EXPECT_GE(titles[i].top() - titles[i - 1].bottom(), 12)
                << "panes " << i << ", " << i + 1;
        delete w;
    }
}

// Values near 1e307 give tick labels as wide as "-1.2254e+307", which took the room of the
// vertical title: the title vanished. The room right of the plot grows for them, in a pane of the
// window (alone, or above a pane of usual values, whose plot keeps the same width so that their
// time axes stay one above the other) and in the pane's pop-out.
TEST_F(WindowTest, VerticalAxisTitleStandsBesideWideTickLabels) {
    const struct {
        const char* name;
        double level;
        bool withSecondPane;
    } cases[] = {{"near 1.225e+307", 1.225e307, false},
                 {"near -1.225e+307", -1.225e307, false},
                 {"near -1.225e+307 above a usual pane", -1.225e307, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentWindow* w = openNew();
        w->setShowingDevicePicker(false);
        w->resize(1366, 745);
        BridgeClient& b = w->bridge();
        b.handleMetadataDevices(MetadataEvent{demoHub()});
        scheduler.runPending();
        b.removeAllPlotPanes();
        const ColumnKey wide = key(sensor, 2, 0), usual = key(hub, 1, 0);
        ASSERT_TRUE(b.addPlotPane({wide}));
        if (c.withSecondPane) {
            w->windowToolbar().addGraphAction()->trigger();
            ASSERT_EQ(b.plotPanes().size(), 2u);
            b.setColumns({usual}, b.plotPanes().back().id, true);
        }
        const std::int64_t top = b.plotPanes().front().id;
        b.handleRustEvent(1, frameAround(top, wide, c.level, 4e-4 * std::abs(c.level)));
        if (c.withSecondPane)
            b.handleRustEvent(1, frameAround(b.plotPanes().back().id, usual, 5, 0.1));
        scheduler.runPending();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();

        StackedPlots& stack = w->content().plotArea().stack();
        std::vector<double> plotRights;
        for (const std::int64_t id : stack.orderedPaneIds()) {
            const PlotCanvas& canvas = stack.paneView(id)->host().canvas();
            ASSERT_EQ(canvas.inputs().series.size(), 1u);
            expectTitleBesideTicks(canvas);
            plotRights.push_back(canvas.plotRect().right());
        }
        ASSERT_EQ(plotRights.size(), c.withSecondPane ? 2u : 1u);
        EXPECT_EQ(plotRights.front(), plotRights.back()) << "the plots' widths differ";

        // The same pane in its own window.
        w->popOutPlot(top);
        PopoutWindow* popout = w->popouts().plotPopout(top);
        ASSERT_NE(popout, nullptr);
        b.handleRustEvent(1, frameAround(top, wide, c.level, 4e-4 * std::abs(c.level)));
        scheduler.runPending();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        auto* view = popout->findChild<PlotPaneView*>();
        ASSERT_NE(view, nullptr);
        expectTitleBesideTicks(view->host().canvas());
        delete w;
    }
}
