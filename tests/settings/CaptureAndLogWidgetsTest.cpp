/*
 * Drives the capture and log widgets on a FakeSession with virtual time. CapturePlotView::draw is
 * painted into transparent images to check when a chart appears at all. CaptureResultPane is
 * exercised through its bridge: closing or explaining itself for a missing setting, running
 * automatic capture through bridge RPC calls, and showing failures, silence and notices beside an
 * earlier chart. LogSidebar's model is checked under QAbstractItemModelTester, with
 * ModelTesterFailures turning the tester's warnings into test failures.
 */
#include "CaptureAndLogFixture.h"

#include "core/UserDefaults.h"
#include "settings/CapturePlotView.h"
#include "settings/CaptureResultPane.h"
#include "settings/LogSidebar.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

// QAbstractItemModelTester reports what it finds as warnings of its own logging category;
// while this lives, each of them fails the running test.
class ModelTesterFailures {
public:
    // The handler it replaces is kept so it can be chained while this lives and put back when it
    // goes.
    ModelTesterFailures() { previous_ = qInstallMessageHandler(&report); }
    ~ModelTesterFailures() { qInstallMessageHandler(previous_); }

private:
    // Only warnings or worse in the qt.modeltest category fail the test; every message, failing or
    // not, still reaches the previous handler.
    static void report(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg && context.category &&
            qstrcmp(context.category, "qt.modeltest") == 0)
            ADD_FAILURE() << "model tester: " << text.toStdString();
        if (previous_)
            previous_(type, context, text);
    }
    // Static because a Qt message handler is a plain function pointer and cannot carry per-object
    // state.
    static inline QtMessageHandler previous_ = nullptr;
};

// Builds 20 points (i, scale·i²); the scale lets successive replies differ.
JSONValue sweep(double scale) {
    JSONValue::Array points;
    for (int i = 0; i < 20; ++i)
        points.push_back(
            JSONValue::array({JSONValue::number(i), JSONValue::number(scale * i * i)}));
    return JSONValue::object({{"points", JSONValue::array(points)}});
}

// Any pixel with nonzero alpha counts, since each image starts fully transparent.
bool anyPixelDrawn(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

} // namespace

TEST_F(CaptureAndLogTest, ChartDrawsNothingAtOrBelow120Points) {
    const auto data = CapturePlotData::make(sweep(1), "T");
    ASSERT_TRUE(data);
    // At 120 in either dimension the view paints nothing, matching plotRect's limit; 121 by 121
    // paints.
    for (const auto& [size, drawn] :
         {std::pair{QSize(120, 400), false}, {QSize(400, 120), false}, {QSize(121, 121), true}}) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        CapturePlotView::draw(painter, size, *data, Qt::red, Qt::gray, QFont());
        painter.end();
        EXPECT_EQ(anyPixelDrawn(image), drawn) << size.width() << "x" << size.height();
    }
}

TEST_F(CaptureAndLogTest, PaneClosesItselfForAMissingSettingOrShowsNoCapture) {
    int closes = 0;
    CaptureResultPane::Options withClose;
    withClose.onClose = [&] { ++closes; };
    // A pane given onClose closes itself once on show, because no device offers the setting.
    CaptureResultPane pane(session.bridge, "/#gone.capture", withClose, session.scheduler);
    pane.show();
    EXPECT_EQ(closes, 1);

    // Without onClose, as a pop-out, the pane stays, shows no chart, disables trigger and auto,
    // and has no window, close or grip buttons.
    CaptureResultPane popout(session.bridge, "/#gone.capture", {}, session.scheduler);
    popout.show();
    EXPECT_FALSE(popout.hasChart());
    EXPECT_FALSE(popout.triggerButton()->isEnabled());
    EXPECT_FALSE(popout.autoButton()->isEnabled());
    EXPECT_EQ(popout.windowButton(), nullptr);
    EXPECT_EQ(popout.closeButton(), nullptr);
    EXPECT_EQ(popout.gripButton(), nullptr);
}

TEST_F(CaptureAndLogTest, AutoCaptureLoopThroughThePane) {
    session.setDevices({makeDevice("/", {makeRpc("/", "scope.capture", "capture", true, false)})});
    CaptureResultPane::Options options;
    // Each trigger becomes a bridge RPC call, which session.reads() then counts.
    options.onTrigger = [&](const RpcInfo& rpc) {
        session.bridge.callRpc(rpc, std::nullopt, false);
    };
    options.onPopOut = [] {};
    options.onClose = [] {};
    CaptureResultPane pane(session.bridge, "/#scope.capture", options, session.scheduler);
    pane.resize(520, 260);
    pane.show();
    EXPECT_FALSE(pane.hasChart());
    EXPECT_TRUE(session.calls.empty());

    // One read goes out at once; with no reply, 200 ms later there is still only one.
    pane.setAutoEnabled(true); // starts with an immediate trigger
    EXPECT_EQ(session.reads().size(), 1);
    session.scheduler.advance(200ms);
    EXPECT_EQ(session.reads().size(), 1);

    session.reply("/", "scope.capture", sweep(1));
    EXPECT_TRUE(pane.hasChart());
    // The reply is seen at the next 20 ms poll, then the default 0.5 s pause passes before the
    // second read.
    session.scheduler.advance(20ms + 500ms);
    EXPECT_EQ(session.reads().size(), 2);

    // A failing capture still ends the wait; the loop goes on.
    session.reply("/", "scope.capture", std::nullopt, false);
    session.scheduler.advance(20ms + 500ms);
    EXPECT_EQ(session.reads().size(), 3);

    // A new delay restarts the loop at once; later pauses use it.
    UserDefaults::shared().setValue(CaptureAutoDelay::defaultsKey, 2.0);
    EXPECT_EQ(session.reads().size(), 4);
    session.reply("/", "scope.capture", sweep(2));
    session.scheduler.advance(1900ms);
    EXPECT_EQ(session.reads().size(), 4);
    session.scheduler.advance(200ms);
    EXPECT_EQ(session.reads().size(), 5);

    // Auto off: no further trigger, and nothing left running.
    pane.setAutoEnabled(false);
    // One poll is enough for the loop to stop, after which even a reply starts no read.
    session.scheduler.advance(20ms);
    EXPECT_FALSE(pane.isAutoCaptureRunning());
    session.reply("/", "scope.capture", sweep(3));
    session.scheduler.advance(10s);
    EXPECT_EQ(session.reads().size(), 5);
}

namespace {

// The notice over an earlier chart stands above it, hiding none of it; the chart keeps room
// to draw.
void expectChartClearOfNotice(CaptureResultPane& pane) {
    // Activating the layout first makes the geometries below reflect the current notice.
    pane.layout()->activate();
    const QRect chart = pane.chart()->geometry();
    EXPECT_LE(pane.notice()->geometry().bottom(), chart.top())
        << "the notice covers the chart's top " << chart.top();
    // More than 120 px keeps the chart above the height at which it draws nothing.
    EXPECT_GT(chart.height(), 120);
    EXPECT_EQ(chart.bottom(), pane.rect().bottom());
}

} // namespace

// A capture that fails says so and why, in the window's pane and in a pop-out alike; over an
// earlier chart the failure shows as a notice; a later success clears it.
TEST_F(CaptureAndLogTest, FailedCaptureSaysWhyWhereTheChartWouldBe) {
    session.setDevices({makeDevice("/", {makeRpc("/", "scope.capture", "capture", true, false)})});
    // Delivers a capture result directly: ok when there is no error, with a sweep as value, then
    // runs pending tasks so both panes update.
    const auto answer = [&](std::optional<QString> error) {
        RpcResultEvent event;
        event.requestId = QStringLiteral("capture");
        event.route = QStringLiteral("/");
        event.name = QStringLiteral("scope.capture");
        event.ok = !error;
        event.error = error;
        if (!error)
            event.value = sweep(1);
        session.bridge.handleRpcResult(event);
        session.scheduler.runPending();
    };
    CaptureResultPane::Options inWindow;
    inWindow.onTrigger = [&](const RpcInfo& rpc) {
        session.bridge.callRpc(rpc, std::nullopt, false);
    };
    inWindow.onPopOut = [] {};
    inWindow.onClose = [] {};
    CaptureResultPane pane(session.bridge, "/#scope.capture", inWindow, session.scheduler);
    // The pop-out watches the same setting, so one result must show in both panes.
    CaptureResultPane popout(session.bridge, "/#scope.capture", {}, session.scheduler);
    for (CaptureResultPane* p : {&pane, &popout}) {
        p->resize(520, 260);
        p->show();
        EXPECT_EQ(p->emptyTitle()->text(), QStringLiteral("No Capture"));
        EXPECT_TRUE(p->emptyDetail()->isHidden());
    }

    QTest::mouseClick(pane.triggerButton(), Qt::LeftButton);
    // With no earlier chart a failure replaces the empty state with its title and the device's
    // error text.
    answer(QStringLiteral("Capture failed: sensor busy"));
    for (CaptureResultPane* p : {&pane, &popout}) {
        EXPECT_FALSE(p->hasChart());
        EXPECT_TRUE(p->emptyTitle()->isVisibleTo(p));
        EXPECT_EQ(p->emptyTitle()->text(), QStringLiteral("Capture Failed"));
        EXPECT_TRUE(p->emptyDetail()->isVisibleTo(p));
        EXPECT_EQ(p->emptyDetail()->text(), QStringLiteral("Capture failed: sensor busy"));
    }

    answer(std::nullopt);
    EXPECT_TRUE(pane.hasChart());
    EXPECT_TRUE(pane.notice()->isHidden());

    // A failure after a chart keeps the chart and explains itself in the notice instead.
    answer(QStringLiteral("Capture failed: sensor busy"));
    EXPECT_TRUE(pane.hasChart());
    EXPECT_TRUE(pane.notice()->isVisibleTo(&pane));
    EXPECT_EQ(pane.notice()->text(),
              QStringLiteral("The latest capture failed: Capture failed: sensor busy\nThe chart "
                             "shows an earlier capture."));
    // Clear of the rail, inside the pane, above the chart: the earlier capture stays whole.
    EXPECT_FALSE(pane.notice()->geometry().intersects(pane.rail()->geometry()));
    EXPECT_TRUE(pane.rect().contains(pane.notice()->geometry()));
    expectChartClearOfNotice(pane);

    answer(std::nullopt);
    EXPECT_TRUE(pane.notice()->isHidden());
    EXPECT_TRUE(popout.notice()->isHidden());
}

// Automatic capture waits for every answer; one that does not come is said after five
// seconds, and goes when the device answers.
TEST_F(CaptureAndLogTest, UnansweredCaptureIsSaidAfterFiveSeconds) {
    session.setDevices({makeDevice("/", {makeRpc("/", "scope.capture", "capture", true, false)})});
    CaptureResultPane::Options options;
    options.onTrigger = [&](const RpcInfo& rpc) {
        session.bridge.callRpc(rpc, std::nullopt, false);
    };
    CaptureResultPane pane(session.bridge, "/#scope.capture", options, session.scheduler);
    pane.resize(520, 260);
    pane.show();
    // Clicking auto starts the loop with an immediate read; the loop then waits for the answer
    // rather than reading again.
    QTest::mouseClick(pane.autoButton(), Qt::LeftButton);
    EXPECT_EQ(session.reads().size(), 1);
    session.scheduler.advance(4900ms);
    EXPECT_EQ(pane.emptyTitle()->text(), QStringLiteral("No Capture"));
    // The "No Answer" state appears at exactly 5 s of silence, not at 4.9 s.
    session.scheduler.advance(100ms);
    EXPECT_EQ(pane.emptyTitle()->text(), QStringLiteral("No Answer"));
    EXPECT_EQ(pane.emptyDetail()->text(),
              QStringLiteral("The device has not answered the capture request for more than 5 "
                             "seconds."));
    EXPECT_EQ(session.reads().size(), 1);

    session.reply("/", "scope.capture", sweep(1));
    EXPECT_TRUE(pane.hasChart());
    EXPECT_TRUE(pane.notice()->isHidden());
    // The next capture goes unanswered too: the chart stays, with the notice over it.
    session.scheduler.advance(520ms);
    EXPECT_EQ(session.reads().size(), 2);
    session.scheduler.advance(5s);
    EXPECT_TRUE(pane.hasChart());
    EXPECT_TRUE(pane.notice()->isVisibleTo(&pane));
    EXPECT_TRUE(pane.notice()->text().startsWith(
        QStringLiteral("The device has not answered the capture request")));
    expectChartClearOfNotice(pane);
}

// A setting that no connected device offers any more: the pop-out keeps its pane and says so.
TEST_F(CaptureAndLogTest, PopoutOfASettingThatWentAwaySaysWhichOne) {
    // The route before "#" and the setting name after it both appear in the detail, separated by a
    // space.
    CaptureResultPane popout(session.bridge, "/1/0#gone.capture", {}, session.scheduler);
    popout.show();
    EXPECT_EQ(popout.emptyTitle()->text(), QStringLiteral("No Capture"));
    EXPECT_EQ(popout.emptyDetail()->text(),
              QStringLiteral("/1/0 gone.capture is not offered by a connected device."));
}

TEST_F(CaptureAndLogTest, LogPaneNewestFirstAndIncremental) {
    LogSidebar pane(session.bridge);
    ModelTesterFailures failures;
    // The tester checks each model change as it happens, failing the test through
    // ModelTesterFailures.
    QAbstractItemModelTester tester(pane.model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_TRUE(pane.showsEmptyState());
    EXPECT_EQ(pane.countText(), "0");
    EXPECT_FALSE(pane.clearButton()->isEnabled());

    session.bridge.appendLogMessage("/", 1.0, "a");
    EXPECT_TRUE(pane.clearButton()->isEnabled());
    session.bridge.appendLogMessage("/1", 2.0, "b");
    // 3.0005 s rounds up to .001, which the copy text shows before the route and message.
    session.bridge.appendLogMessage("/2", 3.0005, "c");
    EXPECT_FALSE(pane.showsEmptyState());
    EXPECT_EQ(pane.countText(), "3");
    ASSERT_EQ(pane.model()->rowCount(), 3);
    EXPECT_EQ(pane.model()->index(0).data().toString(), "c");
    EXPECT_EQ(pane.model()->index(2).data().toString(), "a");
    EXPECT_EQ(pane.model()->copyText(0), "00:00:03.001 /2 c");

    // Beyond the line limit the oldest rows leave the bottom; no reset.
    UserDefaults::shared().setValue("view.logMessageLineLimit", 3);
    QSignalSpy resets(pane.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(pane.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(pane.model(), &QAbstractItemModel::rowsRemoved);
    session.bridge.appendLogMessage("/", 4.0, "d");
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GE(inserted.count(), 1);
    EXPECT_GE(removed.count(), 1);
    ASSERT_EQ(pane.model()->rowCount(), 3);
    EXPECT_EQ(pane.model()->index(0).data().toString(), "d");
    EXPECT_EQ(pane.model()->index(2).data().toString(), "b");

    // The header's clear button empties the session's list, the count and the pane at once.
    pane.resize(300, 400);
    pane.show();
    // Clearing empties the bridge's list, which the count, the empty state and the disabled button
    // all follow.
    QTest::mouseClick(pane.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(session.bridge.logMessages().empty());
    EXPECT_TRUE(pane.showsEmptyState());
    EXPECT_EQ(pane.countText(), "0");
    EXPECT_EQ(pane.model()->rowCount(), 0);
    EXPECT_FALSE(pane.clearButton()->isEnabled());
}
