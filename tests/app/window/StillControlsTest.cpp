// Controls stay where the user aims: a failure's status bar neither comes nor goes under a drag
// or, for a second at most, while the pointer rests on the plots and tray it would move; and the
// log pane's rows hold still under new messages while the user reads further down or points at
// a row. A failure is still seen within a second wherever the pointer rests.
#include "tests/app/support/OneColumnStream.h"
#include "tests/app/support/SettingsWindowFixture.h"

#include "app/window/DocumentContentView.h"
#include "app/window/WindowStatusBar.h"
#include "plot/PlotCanvas.h"
#include "widgets/AimHold.h"

#include <QCursor>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QWindow>

namespace {

class StillControlsTest : public WindowSettingsTest {
protected:
    void TearDown() override {
        QCursor::setPos(QPoint(-100, -100)); // off every window, for the tests after this one
        UserDefaults::shared().setValue(WindowPreferences::showLogPanel, false);
        WindowSettingsTest::TearDown();
    }

    bool statusBarShown() const { return window->content().statusBar().isVisibleTo(window.get()); }
    QString statusText() const { return window->content().statusBar().statusText()->text(); }

    void streaming() {
        window->bridge().handleStatusEvent(
            {QStringLiteral("streaming"), QStringLiteral("Streaming")});
        settle();
    }

    // The pointer rests there, as the desktop reports it.
    void pointAt(const QWidget* widget, QPoint at) {
        QCursor::setPos(widget->mapToGlobal(at));
        QCoreApplication::processEvents(); // the desktop's move and leave events
        settle();
    }

    QPoint centreIn(const QWidget* widget) const {
        return widget->mapTo(window.get(), widget->rect().center());
    }
    PlotCanvas* shownPlot() const { return shown<PlotCanvas>(); }
    // The window's layouts run to their end.
    static void laidOut() {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    // The device streaming with led.brightness's slider in the tray, the window laid out.
    RPCValueSlider* brightnessSliderInTray() {
        const RpcInfo brightness = setting("led.brightness", "u8", JSONValue::number(128));
        connectDevice({brightness});
        window->toggleRPCSlider(brightness);
        streaming();
        laidOut();
        return sliderRow("led.brightness")->slider(); // throws, failing the case, where none shows
    }
    // Time passes on the window's clock.
    void waitSeconds(double seconds) {
        scheduler.advanceSeconds(seconds);
        settle();
    }

    // A drag along the slider with the left button, through the window as the desktop
    // delivers it, ending where it started.
    void dragAlong(const QWidget* slider) {
        QWindow* handle = window->windowHandle();
        const QPoint from = slider->mapTo(window.get(), slider->rect().center());
        const QPoint to =
            slider->mapTo(window.get(), QPoint(slider->width() - 2, slider->height() / 2));
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(handle, to);
        QTest::mouseMove(handle, from);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from);
        settle();
    }
};

} // namespace

// After a refused write the status bar comes up to say why, and goes again when the device's
// status comes: in the second after a drag neither moves the tray while the pointer rests on its
// slider, so a next drag starts on the slider. Once the pointer leaves the plots and the tray the
// bar shows what holds; a failure while the pointer is elsewhere shows at once.
TEST_F(StillControlsTest, TheTrayStaysUnderThePointerWhileAFailureComesAndGoes) {
    RPCValueSlider* slider = brightnessSliderInTray();
    ASSERT_TRUE(slider->isVisible());
    ASSERT_FALSE(statusBarShown());
    const QPoint aim = slider->mapToGlobal(slider->rect().center());
    const auto refuseAll = [&] {
        for (const RecordedCall& call : std::vector<RecordedCall>(calls))
            answer(call, false, std::nullopt,
                   "Value 300 is out of range for led.brightness (u8: 0 ... 255)");
        calls.clear();
    };

    pointAt(slider, slider->rect().center());
    calls.clear();
    dragAlong(slider);
    ASSERT_FALSE(calls.empty());
    refuseAll();
    EXPECT_EQ(statusText(), "led.brightness was not set: Value 300 is out of range for "
                            "led.brightness (u8: 0 ... 255)");
    EXPECT_EQ(slider->mapToGlobal(slider->rect().center()), aim) << "the bar came up";
    // Within the second the device's status comes again: the failure has passed.
    streaming();
    EXPECT_EQ(slider->mapToGlobal(slider->rect().center()), aim) << "the bar went";
    EXPECT_FALSE(statusBarShown());

    // A refused write that comes while the pointer is elsewhere shows the bar at once.
    pointAt(searchField(), searchField()->rect().center());
    EXPECT_FALSE(statusBarShown());
    dragAlong(slider);
    pointAt(searchField(), QPoint(4, 4)); // away before the device answers
    ASSERT_FALSE(calls.empty());
    refuseAll();
    EXPECT_TRUE(statusBarShown());
    const QPoint shifted = slider->mapToGlobal(slider->rect().center());
    // Back on the slider, the bar stays while the failure passes (within the second), and goes
    // once the pointer leaves.
    pointAt(slider, slider->rect().center());
    streaming();
    EXPECT_TRUE(statusBarShown());
    EXPECT_EQ(slider->mapToGlobal(slider->rect().center()), shifted);
    pointAt(searchField(), searchField()->rect().center());
    EXPECT_FALSE(statusBarShown());
    EXPECT_EQ(slider->mapToGlobal(slider->rect().center()), aim);
}

// The device stops, a write is refused, logging or an export fails: with fresh settings (the
// status bar off) and the pointer resting on the plot, the bar says so within a second, and goes
// within a second once the device streams again. Nothing moves the pointer.
TEST_F(StillControlsTest, AFailureShowsWithinASecondWhileThePointerRestsOnThePlot) {
    const RpcInfo brightness = setting("led.brightness", "u8", JSONValue::number(128));
    // The plot shows the stream's one column.
    connectDevice({brightness}, {oneColumnStream(QStringLiteral("Motion"), QStringLiteral("x"))});
    streaming();
    laidOut();
    ASSERT_TRUE(shownPlot());
    pointAt(shownPlot(), shownPlot()->rect().center());
    ASSERT_TRUE(AimHold::pointerOver(*shownPlot()));
    BridgeClient& bridge = window->bridge();

    struct Case {
        const char* what;
        std::function<void()> fail;
        QString says;
        double secondsLeft = 1.0; // of the second since the first failure
    };
    const Case cases[] = {
        {"the device stops sending",
         [&] { bridge.handleErrorEvent({QStringLiteral("Device stopped sending: sim://silent")}); },
         QStringLiteral("Device stopped sending: sim://silent")},
        {"a write typed with the keyboard is refused",
         [&] {
             tabTo(RpcFocusField::rpc(QStringLiteral("/#led.brightness")));
             QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("300"));
             press(Qt::Key_Return);
             ASSERT_EQ(writes(), QStringList{QStringLiteral("led.brightness=300")});
             answer(calls.back(), false, std::nullopt,
                    QStringLiteral("Value 300 is out of range for led.brightness (u8: 0 ... 255)"));
             calls.clear();
         },
         QStringLiteral("led.brightness was not set: Value 300 is out of range for "
                        "led.brightness (u8: 0 ... 255)")},
        {"logging fails",
         [&] {
             bridge.handleErrorEvent(
                 {QStringLiteral("Logging failed: Could not write the log: No space left on "
                                 "device")});
         },
         QStringLiteral("Logging failed: Could not write the log: No space left on device")},
        {"a saved log cannot be opened",
         [&] {
             bridge.showWindowFailure(QStringLiteral("Could not open log run.vyr: Permission "
                                                     "denied"));
         },
         QStringLiteral("Could not open log run.vyr: Permission denied")},
        {"an export fails",
         [&] {
             ExportResultEvent failed;
             failed.requestId = QStringLiteral("export-1");
             failed.error = QStringLiteral("Could not write run.csv: No space left on device");
             bridge.handleExportResult(failed);
         },
         QStringLiteral("Could not write run.csv: No space left on device")},
        {"a copy of the view data fails",
         [&] {
             ViewDataEvent failed;
             failed.requestId = QStringLiteral("copy-1");
             bridge.handleViewDataEvent(failed);
         },
         QStringLiteral("Failed to copy view data")},
        {"a failure passes and another comes",
         [&] {
             bridge.handleErrorEvent({QStringLiteral("Device stopped sending: sim://silent")});
             waitSeconds(0.3);
             streaming();
             waitSeconds(0.3);
             bridge.handleErrorEvent(
                 {QStringLiteral("Logging failed: Could not write the log: Input/output error")});
         },
         QStringLiteral("Logging failed: Could not write the log: Input/output error"), 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(statusBarShown());
        c.fail();
        settle();
        waitSeconds(c.secondsLeft);
        EXPECT_TRUE(statusBarShown());
        EXPECT_EQ(statusText(), c.says);
        EXPECT_TRUE(AimHold::pointerOver(*shownPlot())) << "the pointer moved";
        // The device streams again: the bar goes as soon, the pointer still on the plot.
        streaming();
        waitSeconds(1.0);
        EXPECT_FALSE(statusBarShown());
    }
}

// A drag that starts on the tray's slider and crosses the edge of the plots and tray into the
// stream column keeps the tray where it is whatever comes meanwhile, however long it lasts;
// once the button comes up the bar shows what the last word was.
TEST_F(StillControlsTest, ADragAcrossTheDetailEdgeHoldsTheBarAndTheLastWordWins) {
    RPCValueSlider* slider = brightnessSliderInTray();
    ASSERT_TRUE(slider->isVisible());
    QWidget* detail = window->content().detail();
    ASSERT_FALSE(detail->rect().contains(detail->mapFrom(window.get(), centreIn(searchField()))))
        << "the search field lies in the detail area";
    BridgeClient& bridge = window->bridge();
    const auto stops = [&] {
        bridge.handleErrorEvent({QStringLiteral("Device stopped sending: sim://test")});
    };
    const auto streamsAgain = [&] { streaming(); };
    const auto loggingFails = [&] {
        bridge.handleErrorEvent({QStringLiteral("Logging failed: No space left on device")});
    };

    struct Case {
        const char* what;
        std::vector<std::function<void()>> meanwhile;
        bool shownAfter;
        QString says;
    };
    const Case cases[] = {
        {"the device stops", {stops}, true, QStringLiteral("Device stopped sending: sim://test")},
        {"the device stops and streams again", {stops, streamsAgain}, false, {}},
        {"the device stops, streams again, and logging fails",
         {stops, streamsAgain, loggingFails},
         true,
         QStringLiteral("Logging failed: No space left on device")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pointAt(slider, slider->rect().center());
        ASSERT_FALSE(statusBarShown());
        const QPoint aim = slider->mapToGlobal(slider->rect().center());
        QWindow* handle = window->windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, centreIn(slider));
        QTest::mouseMove(
            handle, slider->mapTo(window.get(), QPoint(slider->width() - 2, slider->height() / 2)));
        QTest::mouseMove(handle, centreIn(searchField())); // out of the plots and tray
        settle();
        for (const auto& word : c.meanwhile) {
            word();
            settle();
            waitSeconds(3.0);
            EXPECT_FALSE(statusBarShown());
            EXPECT_EQ(slider->mapToGlobal(slider->rect().center()), aim) << "the tray moved";
        }
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, centreIn(searchField()));
        settle();
        EXPECT_EQ(statusBarShown(), c.shownAfter);
        if (c.shownAfter) {
            EXPECT_EQ(statusText(), c.says);
        }
        // The next case starts with the device streaming and the bar gone.
        calls.clear();
        streaming();
        pointAt(searchField(), searchField()->rect().center());
        ASSERT_FALSE(statusBarShown());
    }
}

// A drag and drop of the desktop takes the button's release for itself, so the window never
// sees the drag end. A failure that came during it and passed after it does not come back.
TEST_F(StillControlsTest, AFailureThatPassedAfterAnUnseenReleaseStaysGone) {
    connectDevice({});
    streaming();
    pointAt(searchField(), searchField()->rect().center());
    QWindow* handle = window->windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, centreIn(searchField()));
    window->bridge().handleErrorEvent({QStringLiteral("Device stopped sending: sim://test")});
    settle();
    EXPECT_FALSE(statusBarShown()) << "the bar came up under the drag";

    // The drop: the release is the drag's, not the window's.
    struct TakeRelease : QObject {
        bool eventFilter(QObject*, QEvent* event) override {
            return event->type() == QEvent::MouseButtonRelease;
        }
    } dragAndDrop;
    qApp->installEventFilter(&dragAndDrop);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, centreIn(searchField()));
    qApp->removeEventFilter(&dragAndDrop);
    ASSERT_EQ(QApplication::mouseButtons(), Qt::NoButton);

    // The device streams again before the pointer moves on.
    streaming();
    EXPECT_FALSE(statusBarShown());
    waitSeconds(3.0);
    pointAt(searchField(), QPoint(4, 4));
    EXPECT_FALSE(statusBarShown()) << "the failure that passed came back";
}

// The log pane lists the newest message at the top. Scrolled down by the user, or with the
// pointer on one of its rows, the rows in view stay where they are as messages arrive, so a
// click lands on the row aimed at; a list left at its top shows the newest again once the
// pointer leaves it.
TEST_F(StillControlsTest, LogRowsStayUnderThePointerWhileMessagesArrive) {
    UserDefaults::shared().setValue(WindowPreferences::showLogPanel, true);
    connectDevice({});
    streaming();
    int next = 0;
    const auto arrive = [&](int count) {
        for (int i = 0; i < count; ++i, ++next)
            window->bridge().appendLogMessage(QStringLiteral("/"), double(next),
                                              QStringLiteral("message %1").arg(next));
        settle();
        QCoreApplication::processEvents(); // the list lays its rows out
    };
    arrive(200);
    QListView* list = window->findChild<LogSidebar*>()->list();
    ASSERT_TRUE(list->isVisible());
    QWidget* viewport = list->viewport();
    const QPoint at(viewport->width() / 2, viewport->height() / 2);
    const auto idAt = [&] { return list->indexAt(at).data(LogMessageListModel::idRole).toUuid(); };

    struct Case {
        const char* what;
        bool scrolledDown;
        bool pointerOnRow;
    };
    const Case cases[] = {{"scrolled down, pointer elsewhere", true, false},
                          {"scrolled down, pointer on a row", true, true},
                          {"at the top, pointer on a row", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list->verticalScrollBar()->setValue(0);
        if (c.scrolledDown) // two clicks into the scroll bar's track
            for (int i = 0; i < 2; ++i)
                list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        ASSERT_EQ(list->verticalScrollBar()->value() > 0, c.scrolledDown);
        if (c.pointerOnRow)
            pointAt(viewport, at);
        else
            pointAt(searchField(), searchField()->rect().center());
        const QUuid aimed = idAt();
        ASSERT_FALSE(aimed.isNull());
        const QRect aimedRect = list->visualRect(list->indexAt(at));
        for (int i = 0; i < 3; ++i) {
            arrive(1);
            EXPECT_EQ(idAt(), aimed);
            EXPECT_EQ(list->visualRect(list->indexAt(at)), aimedRect);
        }
        pointAt(searchField(), searchField()->rect().center());
        if (!c.scrolledDown) {
            // Left at the top: the newest message leads again.
            EXPECT_EQ(list->verticalScrollBar()->value(), 0);
            EXPECT_EQ(list->indexAt(QPoint(at.x(), 1)).row(), 0);
        } else {
            EXPECT_EQ(idAt(), aimed);
        }
    }
}
