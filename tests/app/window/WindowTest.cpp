#include "tests/app/support/WindowTestSupport.h"

#include "app/appearance/WindowPreferences.h"
#include "app/document/FileRelease.h"
#include "app/plotarea/PlotCanvasFrameHost.h"
#include "app/plotarea/SmokeOverlay.h"
#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/ExportFlow.h"
#include "app/window/LogSlideOverPane.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "app/window/PopoutWindows.h"
#include "app/window/ToggleToolButton.h"
#include "app/window/WindowStatusBar.h"
#include "app/window/WindowToolbar.h"
#include "core/PlotColumnDragPayload.h"
#include "plot/PlotCanvas.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RPCSliderTray.h"
#include "sidebar/ConnectionProgressPanel.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerRows.h"
#include "sidebar/PlotSettingsWindow.h"
#include "tests/support/LogProgress.h"
#include "tests/support/PaintCounter.h"
#include "tests/support/SteppedAnimationDriver.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <functional>

namespace WP = WindowPreferences;

// ---- Start scenarios ----

TEST_F(WindowTest, NewDocumentWithoutLogOnStartup) {
    DocumentWindow* w = openNew();
    const QString temp = w->document().value().backing->temporaryPath();
    EXPECT_TRUE(w->isShowingDevicePicker());
    EXPECT_TRUE(w->content().pickerLayer().isShown());
    EXPECT_FALSE(w->isDataLoggingEnabled());
    FileRelease::waitUntilRemoved(temp); // on a thread of its own
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_EQ(w->clearDocumentEditedRequest(), 1);
    ASSERT_EQ(runtimes.size(), 1u);
    EXPECT_EQ(runtimeOf().listDevicesCalls, std::vector<bool>{true});
    EXPECT_TRUE(runtimeOf().loggingCalls.empty());
    EXPECT_TRUE(runtimeOf().openedLogs.empty());
    // A second appearance does not start again.
    w->hide();
    w->show();
    scheduler.runPending();
    EXPECT_EQ(runtimeOf().listDevicesCalls.size(), 1u);
}

TEST_F(WindowTest, NewDocumentWithLogOnStartup) {
    UserDefaults::shared().setValue(WP::logOnStartup, true);
    UserDefaults::shared().setValue(WP::showAllSerialPorts, false);
    DocumentWindow* w = openNew();
    const QString temp = w->document().value().backing->temporaryPath();
    EXPECT_TRUE(w->isShowingDevicePicker());
    EXPECT_TRUE(w->isDataLoggingEnabled());
    EXPECT_TRUE(QFileInfo::exists(temp));
    EXPECT_EQ(QFileInfo(temp).size(), 0);
    EXPECT_EQ(w->clearDocumentEditedRequest(), 0);
    // The connection carries the log file; the window starts no core logging itself.
    EXPECT_TRUE(runtimeOf().loggingCalls.empty());
    EXPECT_EQ(runtimeOf().listDevicesCalls, std::vector<bool>{false});
}

TEST_F(WindowTest, EmptySavedLogBehavesLikeANewDocument) {
    DocumentWindow* w = openSaved({});
    EXPECT_TRUE(w->isShowingDevicePicker());
    EXPECT_FALSE(w->isDataLoggingEnabled());
    EXPECT_TRUE(w->canControlDataLogging());
    EXPECT_EQ(runtimeOf().listDevicesCalls.size(), 1u);
    EXPECT_TRUE(runtimeOf().openedLogs.empty());
}

TEST_F(WindowTest, SavedLogWithBytesIsInspected) {
    UserDefaults::shared().setValue(WP::logOnStartup, true);
    DocumentWindow* w = openSaved("VYR bytes");
    const QString temp = w->document().value().backing->temporaryPath();
    EXPECT_FALSE(w->isShowingDevicePicker());
    EXPECT_FALSE(w->content().pickerLayer().isShown());
    EXPECT_FALSE(w->isDataLoggingEnabled());
    EXPECT_EQ(runtimeOf().openedLogs, std::vector<QString>{temp});
    EXPECT_TRUE(runtimeOf().listDevicesCalls.empty());
    EXPECT_TRUE(w->bridge().isInspectionMode());
    // Neither the command nor the toolbar switch turns logging on.
    commands.postToggleDataLogging();
    w->windowToolbar().logDataAction()->trigger();
    EXPECT_FALSE(w->isDataLoggingEnabled());
    EXPECT_FALSE(w->windowToolbar().logDataAction()->isEnabled());
    EXPECT_TRUE(runtimeOf().loggingCalls.empty());
    // The picker and refresh commands do nothing while inspecting.
    commands.postShowDevicePicker();
    commands.postRefreshDeviceList();
    EXPECT_FALSE(w->isShowingDevicePicker());
    EXPECT_TRUE(runtimeOf().listDevicesCalls.empty());
}

// ---- Logging and the edited mark ----

// The picker layer leaves shrinking to 98 % while fading out, and comes back the reverse way;
// a new window shows it at once.
TEST_F(WindowTest, DevicePickerLayerScalesAndFadesInAndOut) {
    DocumentWindow* w = openNew();
    DevicePickerLayer& layer = w->content().pickerLayer();
    QVariantAnimation* transition = layer.transition();
    EXPECT_NE(transition->state(), QAbstractAnimation::Running);
    EXPECT_EQ(layer.graphicsEffect(), nullptr);
    EXPECT_TRUE(layer.isVisible());

    w->setShowingDevicePicker(false);
    EXPECT_FALSE(layer.isShown());
    ASSERT_EQ(transition->state(), QAbstractAnimation::Running);
    EXPECT_EQ(transition->duration(), 200);
    EXPECT_EQ(transition->startValue().toDouble(), 1.0);
    EXPECT_EQ(transition->endValue().toDouble(), 0.0);
    EXPECT_TRUE(layer.isVisible()); // still on its way out, no longer taking clicks
    EXPECT_TRUE(layer.testAttribute(Qt::WA_TransparentForMouseEvents));
    transition->setCurrentTime(100);
    EXPECT_GT(layer.drawnScale(), 0.98);
    EXPECT_LT(layer.drawnScale(), 1.0);
    EXPECT_GT(layer.drawnOpacity(), 0.0);
    EXPECT_LT(layer.drawnOpacity(), 1.0);
    transition->setCurrentTime(transition->duration());
    EXPECT_FALSE(layer.isVisible());

    w->setShowingDevicePicker(true);
    ASSERT_EQ(transition->state(), QAbstractAnimation::Running);
    EXPECT_EQ(transition->startValue().toDouble(), 0.0);
    EXPECT_EQ(transition->endValue().toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(layer.drawnScale(), 0.98);
    EXPECT_DOUBLE_EQ(layer.drawnOpacity(), 0.0);
    EXPECT_FALSE(layer.testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_TRUE(layer.card());
    EXPECT_TRUE(layer.card()->isVisible()); // the card answers during the transition
    transition->setCurrentTime(transition->duration());
    EXPECT_EQ(layer.graphicsEffect(), nullptr);
    EXPECT_DOUBLE_EQ(layer.drawnScale(), 1.0);
    EXPECT_DOUBLE_EQ(layer.drawnOpacity(), 1.0);
    EXPECT_TRUE(layer.isVisible());
}

// The picker card keeps what it shows while it fades out, however it closes: after a connect,
// "Connected" on a card of full height with its progress panel, never an enabled Connect on a
// shrunk card; after a failed attempt, the failure.
TEST_F(WindowTest, ThePickerCardKeepsWhatItShowsWhileItFadesOut) {
    RealWindowParts parts;
    const QString demo = QStringLiteral("sim://demo");
    struct Case {
        const char* what;
        std::function<void(DocumentWindow&)> attempt; // ends with the card as it is closed
        std::function<void(DocumentWindow&, DevicePicker&)> close;
        const char* connectTitle;
    };
    const auto streams = [](DocumentWindow& w) {
        for (const char* state :
             {"connecting", "connected", "discovering", "metadata", "streaming"})
            w.bridge().handleStatusEvent(StatusEvent{state, state});
    };
    const Case cases[] = {
        {"it closes itself 0.8 s after the connection streams", streams,
         [this](DocumentWindow&, DevicePicker&) { scheduler.advanceSeconds(0.8); }, "Connected"},
        {"Cancel as soon as the connection streams", streams,
         [](DocumentWindow&, DevicePicker& card) {
             QTest::mouseClick(card.cancelButton(), Qt::LeftButton);
         },
         "Connected"},
        {"Escape after the attempt failed",
         [](DocumentWindow& w) {
             w.bridge().handleStatusEvent(StatusEvent{QStringLiteral("connecting"), {}});
             w.bridge().handleErrorEvent(ErrorEvent{QStringLiteral("Unknown device URL: x")});
         },
         [](DocumentWindow&, DevicePicker& card) { QTest::keyClick(&card, Qt::Key_Escape); },
         "Connect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentWindow* w = openNew();
        QApplication::setActiveWindow(w);
        DevicePickerLayer& layer = w->content().pickerLayer();
        const QPointer<DevicePicker> card = qobject_cast<DevicePicker*>(layer.card());
        ASSERT_TRUE(card && w->isShowingDevicePicker());
        w->bridge().handleDeviceList(
            DeviceListEvent{{AvailableDevice{demo, demo, QStringLiteral("sim"), {}, {}}}});
        QTest::mouseClick(card->rowFor(demo), Qt::LeftButton);
        QTest::mouseClick(card->connectButton(), Qt::LeftButton);
        c.attempt(*w);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_EQ(card->connectButton()->text(), QString::fromLatin1(c.connectTitle));
        const bool connectEnabled = card->connectButton()->isEnabled();
        const int height = card->height();
        ASSERT_EQ(height, 565);
        ASSERT_TRUE(card->progressPanel()->isVisibleTo(card));

        c.close(*w, *card);
        ASSERT_FALSE(w->isShowingDevicePicker());
        ASSERT_EQ(layer.transition()->state(), QAbstractAnimation::Running);
        for (int at : {0, 100, 190}) {
            SCOPED_TRACE(at);
            layer.transition()->setCurrentTime(at);
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            ASSERT_TRUE(card) << "the card went before its fade ended";
            EXPECT_EQ(card->connectButton()->text(), QString::fromLatin1(c.connectTitle));
            EXPECT_EQ(card->connectButton()->isEnabled(), connectEnabled);
            EXPECT_EQ(card->height(), height);
            EXPECT_TRUE(card->progressPanel()->isVisibleTo(card));
        }
        layer.transition()->setCurrentTime(layer.transition()->duration());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(card) << "the card stayed after its fade";
        EXPECT_EQ(w->bridge().connectionProgress().phase, ConnectionProgress::Phase::idle);
        closeWindows();
    }
}

// The picker card keeps its 520 x 420 where the window has room, and gives way in a window
// at its minimum width or on a screen at a scale of 2, so that Connect stays in the window.
TEST_F(WindowTest, DevicePickerCardFitsASmallWindow) {
    RealWindowParts parts;
    StandInDesktop desktop({QRect(0, 0, 800, 500), QMargins(1, 20, 1, 5)});
    DocumentWindow* w = openNew();
    QApplication::processEvents(); // framed by the desktop
    DevicePickerLayer& layer = w->content().pickerLayer();
    ASSERT_TRUE(layer.isShown());
    // Held so that a picker a resize closed stops the case.
    const QPointer<DevicePicker> card = qobject_cast<DevicePicker*>(layer.card());
    ASSERT_TRUE(card);
    struct Case {
        QSize window;
        QSize card; // empty: as wide and high as the window leaves
    };
    for (const Case c : {Case{QSize(1280, 820), QSize(520, 420)}, Case{QSize(360, 640), {}},
                         Case{QSize(798, 475), {}}}) {
        SCOPED_TRACE(c.window.width());
        w->resize(c.window);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        ASSERT_EQ(w->size(), c.window);
        ASSERT_TRUE(card) << "the resize closed the picker";
        const QRect inWindow(card->mapTo(w, QPoint(0, 0)), card->size());
        if (!c.card.isEmpty()) {
            EXPECT_EQ(card->size(), c.card);
        }
        EXPECT_TRUE(layer.rect().contains(card->geometry()));
        EXPECT_TRUE(w->rect().contains(inWindow));
        QPushButton* connect = card->connectButton();
        const QRect button(connect->mapTo(w, QPoint(0, 0)), connect->size());
        EXPECT_TRUE(connect->isVisible());
        EXPECT_TRUE(inWindow.contains(button));
        EXPECT_GE(connect->width(), connect->minimumSizeHint().width());
    }
}

TEST_F(WindowTest, EditedMarkRisesOnlyWhileLogging) {
    DocumentWindow* w = openNew();
    CorvaneDocument& doc = w->document();
    EXPECT_FALSE(doc.isModified());
    w->bridge().handleLogProgressEvent(logProgress(1, 10));
    EXPECT_EQ(doc.value().changeRevision, 0u);
    EXPECT_FALSE(doc.isModified());

    w->setDataLoggingEnabled(true);
    const QString temp = doc.value().backing->temporaryPath();
    EXPECT_TRUE(QFileInfo::exists(temp));
    ASSERT_EQ(runtimeOf().loggingCalls.size(), 1u);
    EXPECT_TRUE(runtimeOf().loggingCalls[0].first);
    EXPECT_EQ(runtimeOf().loggingCalls[0].second, std::optional<QString>(temp));
    const std::uint64_t before = doc.value().changeRevision;
    w->bridge().handleLogProgressEvent(logProgress(2, 20));
    w->bridge().handleLogProgressEvent(logProgress(3, 30));
    EXPECT_EQ(doc.value().changeRevision, before + 2);
    EXPECT_TRUE(doc.isModified());

    // The same value again: no call, no file change, no clear request.
    const int clears = w->clearDocumentEditedRequest();
    w->setDataLoggingEnabled(true);
    EXPECT_EQ(runtimeOf().loggingCalls.size(), 1u);
    EXPECT_EQ(w->clearDocumentEditedRequest(), clears);

    // Off, once the user agreed: the log is discarded and the mark cleared on the next turn.
    int asked = 0;
    w->confirmDiscardLoggedData = [&] { return ++asked > 0; };
    w->setDataLoggingEnabled(false);
    FileRelease::waitUntilRemoved(temp); // on a thread of its own
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_EQ(w->clearDocumentEditedRequest(), clears + 1);
    EXPECT_TRUE(doc.isModified());
    scheduler.runPending();
    EXPECT_FALSE(doc.isModified());
    w->bridge().handleLogProgressEvent(logProgress(4, 40));
    EXPECT_FALSE(doc.isModified());
}

// ---- Commands ----

TEST_F(WindowTest, WindowDirectedCommandsReachOnlyTheNamedWindow) {
    DocumentWindow* a = openNew();
    DocumentWindow* b = openNew();
    ASSERT_NE(a->windowObjectID(), 0u);
    WindowIdentity target = a->windowObjectID();
    commands.setTargetWindowProvider([&] { return target; });
    commands.postToggleDataLogging();
    EXPECT_TRUE(a->isDataLoggingEnabled());
    EXPECT_FALSE(b->isDataLoggingEnabled());
    target = 0; // no document window: every window
    commands.postToggleDataLogging();
    EXPECT_FALSE(a->isDataLoggingEnabled());
    EXPECT_TRUE(b->isDataLoggingEnabled());

    // The other five reach every window.
    const bool pausedA = a->bridge().isPlotPaused();
    commands.postTogglePlotPause();
    EXPECT_NE(a->bridge().isPlotPaused(), pausedA);
    EXPECT_NE(b->bridge().isPlotPaused(), pausedA);
    a->setShowingDevicePicker(false);
    b->setShowingDevicePicker(false);
    commands.postShowDevicePicker();
    EXPECT_TRUE(a->isShowingDevicePicker());
    EXPECT_TRUE(b->isShowingDevicePicker());
}

// Through the windows' own menus: "Toggle Log Data" and "Export..." act in the key window
// alone; "Settings..." is one of the five commands that every window answers.
TEST_F(WindowTest, MenuCommandsReachTheKeyWindowOrEveryWindowAsEachCommandSays) {
    DocumentWindow* a = openNew();
    DocumentWindow* b = openNew();
    a->setShowingDevicePicker(false);
    b->setShowingDevicePicker(false);
    commands.setTargetWindowProvider([&] { return a->windowObjectID(); });
    QAction* toggleLog = menuAction(*a, QStringLiteral("Toggle Log Data"));
    QAction* settings = menuAction(*a, QStringLiteral("Settings..."));
    ASSERT_TRUE(toggleLog);
    ASSERT_TRUE(settings);
    toggleLog->trigger();
    EXPECT_TRUE(a->isDataLoggingEnabled());
    EXPECT_FALSE(b->isDataLoggingEnabled());
    settings->trigger();
    EXPECT_TRUE(a->isShowingPlotSettings());
    EXPECT_TRUE(b->isShowingPlotSettings());
}

TEST_F(WindowTest, FindSettingLeavesDistractionFreeAndFocusesSearchNextTurn) {
    DocumentWindow* w = openNew();
    UserDefaults::shared().setValue(WP::showToolbar, false);
    UserDefaults::shared().setValue(WP::distractionFree, true);
    UserDefaults::shared().setValue(WP::showStreamSidebar, false);
    int requests = 0;
    QObject::connect(w, &DocumentWindow::rpcSearchFocusRequested, [&](int) { ++requests; });
    commands.postFocusRPCSearch();
    EXPECT_FALSE(WP::boolValue(UserDefaults::shared(), WP::distractionFree));
    EXPECT_TRUE(WP::boolValue(UserDefaults::shared(), WP::showStreamSidebar));
    // Leaving distraction-free brings the toolbar back too.
    EXPECT_TRUE(WP::boolValue(UserDefaults::shared(), WP::showToolbar));
    EXPECT_EQ(requests, 0);
    scheduler.runPending();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(w->rpcSearchFocusRequest(), 1);
}

TEST_F(WindowTest, ConnectButtonDisconnectsOrOpensThePicker) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->bridge().handleStatusEvent(StatusEvent{QStringLiteral("streaming"), QStringLiteral("ok")});
    w->activateConnectionButton();
    EXPECT_EQ(runtimeOf().disconnects, 1);
    EXPECT_FALSE(w->isShowingDevicePicker());
    w->bridge().handleStatusEvent(StatusEvent{QStringLiteral("error"), QStringLiteral("x")});
    const auto lists = runtimeOf().listDevicesCalls.size();
    w->activateConnectionButton();
    EXPECT_EQ(runtimeOf().listDevicesCalls.size(), lists + 1);
    EXPECT_TRUE(w->isShowingDevicePicker());
}

// The Connect button follows the link to the device alone: an export or a copy of a plot's
// data, started, failed or done, leaves a streaming device's button disconnecting and a
// disconnected window's button connecting, while the status bar tells what happened.
TEST_F(WindowTest, TheConnectButtonFollowsTheLinkNotExportsOrCopies) {
    struct Beside {
        const char* what;
        std::function<void(DocumentWindow&)> happen;
    };
    const Beside besides[] = {
        {"an export under way",
         [this](DocumentWindow& w) {
             w.exportFlow().handleExportDestination(dir.filePath("out.csv"));
         }},
        {"a failed export",
         [](DocumentWindow& w) {
             ExportResultEvent result;
             result.error = QStringLiteral("Could not write /x.csv");
             w.bridge().handleExportResult(result);
         }},
        {"an export the panel could not start",
         [](DocumentWindow& w) {
             w.exportFlow().handleExportFailure(QStringLiteral("Could not write \"x.csv\""));
         }},
        {"a finished export",
         [](DocumentWindow& w) {
             ExportResultEvent result;
             result.ok = true;
             result.outputPath = QStringLiteral("/tmp/out.csv");
             result.rows = 12;
             w.bridge().handleExportResult(result);
         }},
        {"a failed copy",
         [](DocumentWindow& w) {
             w.bridge().copyViewData(w.bridge().plotPanes().front().id);
             ViewDataEvent answer;
             answer.error = QStringLiteral("No data in view");
             w.bridge().handleViewDataEvent(answer);
         }},
        {"a finished copy",
         [](DocumentWindow& w) {
             w.bridge().copyViewData(w.bridge().plotPanes().front().id);
             ViewDataEvent answer;
             answer.ok = true;
             answer.text = QStringLiteral("time (s)\n");
             answer.rows = 0;
             w.bridge().handleViewDataEvent(answer);
         }},
    };
    for (const char* link : {"streaming", "logging", "disconnected"}) {
        const bool connected = QLatin1StringView(link) != "disconnected";
        for (const Beside& beside : besides) {
            SCOPED_TRACE(std::string(link) + ", " + beside.what);
            DocumentWindow* w = openNew();
            w->setShowingDevicePicker(false);
            w->bridge().handleStatusEvent({QString::fromLatin1(link), QStringLiteral("...")});
            beside.happen(*w);
            auto* toolbar = w->findChild<WindowToolbar*>();
            ASSERT_TRUE(toolbar);
            QWidget* button = toolbar->widgetForAction(toolbar->connectAction());
            ASSERT_TRUE(button);
            EXPECT_EQ(toolbar->connectAction()->toolTip(),
                      connected ? QStringLiteral("Disconnect from the current device")
                                : QStringLiteral("Connect to a Corvane device"));
            RecordingRuntime& runtime = runtimeOf(runtimes.size() - 1);
            const auto lists = runtime.listDevicesCalls.size();
            QTest::mouseClick(button, Qt::LeftButton);
            scheduler.runPending();
            EXPECT_EQ(runtime.disconnects, connected ? 1 : 0);
            EXPECT_EQ(runtime.listDevicesCalls.size(), lists + (connected ? 0 : 1));
            EXPECT_EQ(w->isShowingDevicePicker(), !connected);
        }
    }
}

// ---- Layout ----

TEST_F(WindowTest, LayoutFollowsTheSharedDefaults) {
    DocumentWindow* w = openNew();
    w->resize(1400, 900);
    auto& d = UserDefaults::shared();
    DocumentContentView& content = w->content();
    EXPECT_EQ(DocumentContentView::arrangementFor(480, false, true),
              DocumentContentView::Arrangement::compact);
    EXPECT_EQ(DocumentContentView::arrangementFor(501, false, true),
              DocumentContentView::Arrangement::split);
    EXPECT_EQ(DocumentContentView::arrangementFor(480, true, true),
              DocumentContentView::Arrangement::split);
    EXPECT_EQ(DocumentContentView::arrangementFor(480, false, false),
              DocumentContentView::Arrangement::split);

    EXPECT_TRUE(content.streamColumnVisible());
    d.setValue(WP::showStreamSidebar, false);
    EXPECT_FALSE(content.streamColumnVisible());
    // The window's own change is not taken as the user's until the next turn.
    EXPECT_TRUE(content.isApplyingStreamSplitVisibility());
    scheduler.runPending();
    EXPECT_FALSE(content.isApplyingStreamSplitVisibility());
    content.userSetStreamColumnVisible(true);
    EXPECT_TRUE(WP::boolValue(d, WP::showStreamSidebar));
    d.setValue(WP::distractionFree, true);
    scheduler.runPending();
    content.userSetStreamColumnVisible(false); // by hand while distraction-free: not stored
    EXPECT_TRUE(WP::boolValue(d, WP::showStreamSidebar));
    d.setValue(WP::distractionFree, false);

    d.setValue(WP::rpcPanelWidth, 320.0);
    EXPECT_EQ(LogSlideOverPane::paneWidth(320), 329);

    // The toolbar's Log toggle leaves distraction-free and shows the pane.
    d.setValue(WP::distractionFree, true);
    EXPECT_FALSE(content.logPane().isShown());
    w->windowToolbar().logAction()->trigger();
    EXPECT_FALSE(WP::boolValue(d, WP::distractionFree));
    EXPECT_TRUE(content.logPane().isShown());

    EXPECT_FALSE(content.statusBar().isVisibleTo(w));
    d.setValue(WP::showStatusBar, true);
    EXPECT_TRUE(content.statusBar().isVisibleTo(w));
}

// Below the detail area's 700 beside the stream column, the columns give way instead of the
// window stopping at 921: the stream column keeps its 220 and the plots are laid out in what
// is left, down to the window's 360 x 640.
TEST_F(WindowTest, DetailAreaGivesWayToASmallWindow) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    DocumentContentView& content = w->content();
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    struct Case {
        bool streamColumn;
        int detailWidth;
    };
    for (const Case c : {Case{true, 600 - 220 - 1}, Case{false, 600}}) {
        UserDefaults::shared().setValue(WP::showStreamSidebar, c.streamColumn);
        scheduler.runPending();
        w->resize(1200, 900);
        settle();
        w->resize(600, 500);
        settle();
        SCOPED_TRACE(c.streamColumn ? "with the stream column" : "without the stream column");
        EXPECT_EQ(content.arrangement(), DocumentContentView::Arrangement::split);
        EXPECT_EQ(w->size(), QSize(600, 640));
        EXPECT_EQ(content.detail()->width(), c.detailWidth);
        EXPECT_LE(content.detail()->geometry().right(), content.width() - 1);
        // The plots are laid out in the detail area, not cut by it.
        EXPECT_EQ(content.plotArea().width(), content.detail()->width());
    }
}

// The Log toggle tells its state to assistive technology as its value.
TEST_F(WindowTest, LogToggleSelectionIsItsAccessibleValue) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    ToggleToolButton* button = w->windowToolbar().logButton();
    ASSERT_TRUE(button);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Log"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Not selected"));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("Show log slide-over"));
    EXPECT_FALSE(accessible->state().checked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(w->content().logPane().isShown());
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Selected"));
    EXPECT_EQ(accessible->text(QAccessible::Description), QStringLiteral("Hide log slide-over"));
    EXPECT_TRUE(accessible->state().checked);
    UserDefaults::shared().setValue(WP::distractionFree, true);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("Not selected"));
}

// The preferences sheet opens wide enough for every control and value: nothing sits past
// its right edge, and no label or read-out is cut.
TEST_F(WindowTest, PreferencesSheetShowsEverythingAtItsOpeningSize) {
    // The read-outs are written as a point-decimal locale writes them, whatever the machine's.
    const QLocale machineLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([machineLocale] { QLocale::setDefault(machineLocale); });
    RealWindowParts parts;
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->windowToolbar().settingsAction()->trigger();
    const QPointer<PlotSettingsWindow> sheet = w->findChild<PlotSettingsWindow*>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowType(), Qt::Dialog);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(sheet) << "the preferences window closed as it came up";
    auto* scroll = sheet->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    QWidget* viewport = scroll->viewport();
    EXPECT_GE(scroll->widget()->width(), scroll->widget()->minimumSizeHint().width());
    for (QWidget* child : scroll->widget()->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(sheet))
            continue;
        const QRect shown(child->mapTo(viewport, QPoint(0, 0)), child->size());
        EXPECT_LE(shown.right(), viewport->width() - 1) << child->metaObject()->className();
        if (auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty()) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                      label->contentsRect().width())
                << label->text().toStdString();
        }
        if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            EXPECT_GE(button->width(), button->minimumSizeHint().width())
                << button->text().toStdString();
        }
    }
    for (QLabel* readout : {sheet->resolutionReadout(), sheet->yHysteresisReadout(),
                            sheet->fftHysteresisReadout(), sheet->smokeReadout()})
        EXPECT_FALSE(readout->text().isEmpty());
    EXPECT_EQ(sheet->resolutionReadout()->text(), QStringLiteral("1.00x"));
    EXPECT_GE(sheet->width(), 480);
}

TEST_F(WindowTest, StatusBarShowsDocumentAndSessionState) {
    DocumentWindow* w = openNew();
    WindowStatusBar& bar = w->content().statusBar();
    EXPECT_EQ(bar.documentName()->text(), QStringLiteral("Untitled .vyr"));
    EXPECT_FALSE(bar.temporaryBadge()->isHidden());
    EXPECT_EQ(bar.logSize()->text(), QStringLiteral("0.0 MB"));
    EXPECT_EQ(bar.documentName()->textFormat(), Qt::PlainText);
    w->bridge().handleErrorEvent(ErrorEvent{QStringLiteral("<b>boom</b>")});
    EXPECT_EQ(bar.statusText()->text(), QStringLiteral("<b>boom</b>"));
    EXPECT_EQ(bar.statusText()->textFormat(), Qt::PlainText);
    EXPECT_EQ(bar.statusText()->palette().color(QPalette::WindowText), QColor(0xe0, 0x3a, 0x3a));
    w->document().setFilePath(dir.filePath("run.vyr"));
    EXPECT_EQ(bar.documentName()->text(), QStringLiteral("run.vyr"));
    EXPECT_TRUE(bar.temporaryBadge()->isHidden());
    w->bridge().setPlotPaused(true);
    EXPECT_FALSE(bar.pauseBadge()->isHidden());
}

// With fresh settings the status bar is hidden; a failure brings it up with its text in red
// until the session's state moves on.
TEST_F(WindowTest, AFailureShowsTheStatusBarWhileItLasts) {
    struct Case {
        const char* failure;
        bool savedLog;
        std::function<void(BridgeClient&)> fail;
    };
    const Case cases[] = {
        {"a log that cannot be read", true,
         [](BridgeClient& b) {
             b.handleErrorEvent({QStringLiteral("Could not open log: Bad packet type 0")});
         }},
        {"a device that stops sending", false,
         [](BridgeClient& b) {
             b.handleStatusEvent({QStringLiteral("streaming"), QStringLiteral("Streaming")});
             b.handleErrorEvent({QStringLiteral("Device stopped sending: sim://demo")});
         }},
        {"a failed export", false,
         [](BridgeClient& b) {
             ExportResultEvent result;
             result.error = QStringLiteral("Could not write /x.csv");
             b.handleExportResult(result);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        DocumentWindow* w = c.savedLog ? openSaved(QByteArray("damaged")) : openNew();
        w->setShowingDevicePicker(false);
        WindowStatusBar& bar = w->content().statusBar();
        ASSERT_FALSE(bar.isVisibleTo(w));
        c.fail(w->bridge());
        EXPECT_TRUE(bar.isVisibleTo(w));
        EXPECT_EQ(bar.statusText()->text(), w->bridge().status());
        EXPECT_EQ(bar.statusText()->palette().color(QPalette::WindowText),
                  QColor(0xe0, 0x3a, 0x3a));
        w->bridge().handleStatusEvent({QStringLiteral("connecting"), QStringLiteral("...")});
        EXPECT_FALSE(bar.isVisibleTo(w));
    }
    // Distraction-free hides the bar, but not a failure.
    DocumentWindow* w = openNew();
    UserDefaults::shared().setValue(WP::distractionFree, true);
    w->bridge().handleErrorEvent({QStringLiteral("Device stopped sending: sim://demo")});
    EXPECT_TRUE(w->content().statusBar().isVisibleTo(w));
    UserDefaults::shared().setValue(WP::distractionFree, false);
}

// A failure in the status bar says all it says where there is room for it: a device's log line
// takes only the room the status leaves; where the window is too narrow even for the status,
// its tooltip shows the whole text.
TEST_F(WindowTest, AFailureInTheStatusBarIsReadInFull) {
    DocumentWindow* w = openSaved(QByteArray("damaged"), QStringLiteral("bad-middle.vyr"));
    w->setShowingDevicePicker(false);
    w->resize(1600, 820);
    QApplication::setActiveWindow(w);
    WindowStatusBar& bar = w->content().statusBar();
    QLabel* status = bar.statusText();
    w->bridge().handleLogMessage(VyrLogMessageEvent{
        QStringLiteral("/1/0"), 1.0,
        QStringLiteral("burst 25 of 25: FIFO watermark reached, samples held for the next read")});
    const QString failure = QStringLiteral(
        "The log bad-middle.vyr was read only up to 1:30 (315696 of 631140 bytes): Bad packet "
        "type 0 at byte 315696; 1 packet left out: Unreadable sample record at byte 315700");
    w->bridge().handleErrorEvent(ErrorEvent{failure});
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_TRUE(bar.isVisibleTo(w));
    ASSERT_LT(status->sizeHint().width() + 400, bar.width()) << "room for the whole failure";
    EXPECT_GE(status->width(), status->sizeHint().width());
    EXPECT_FALSE(bar.latestLogLine()->isHidden());
    EXPECT_GT(bar.latestLogLine()->width(), 0);

    // Too narrow for it: the tooltip shows all of it.
    w->resize(700, 820);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_LT(status->width(), status->sizeHint().width());
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), status->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(status, &help);
    EXPECT_EQ(QToolTip::text(), failure);
    QToolTip::hideText();
}

namespace {

// The summed opacity of a picture's pixels.
qint64 totalAlpha(const QImage& image) {
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

} // namespace

// A log past the smoke threshold brings smoke that fades in and moves on with a new picture
// every 40 ms; below the threshold again it fades out before it goes.
TEST_F(WindowTest, SmokeFadesInAndOutAndMovesOn) {
    UserDefaults::shared().setValue(WP::smokeThresholdMegabytes, 1.0);
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->resize(900, 700);
    SmokeOverlay& smoke = w->content().smokeOverlay();
    PaintCounter counter;
    smoke.installEventFilter(&counter);
    SteppedAnimationDriver display;
    // Display frames of 16 ms on the window's clock.
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            display.step(16);
            scheduler.advance(std::chrono::milliseconds(16));
            QCoreApplication::processEvents();
        }
    };
    const auto ink = [&] { return totalAlpha(smoke.grab().toImage()); };

    const auto logSize = [&](std::uint64_t bytes) {
        LogProgressEvent progress;
        progress.packets = 100;
        progress.bytes = bytes;
        w->bridge().handleLogProgressEvent(progress);
    };
    logSize(2'000'000);
    QCoreApplication::processEvents(); // Qt registers the started animations
    ASSERT_TRUE(smoke.isVisible());
    EXPECT_EQ(ink(), 0) << "the smoke starts unseen";
    frames(1);
    const int before = counter.paints;
    frames(10);
    EXPECT_GE(counter.paints - before, 3) << "a new picture every 40 ms";
    const qint64 halfway = ink();
    EXPECT_GT(halfway, 0);
    frames(19);
    EXPECT_GT(ink(), halfway) << "fully faded in";

    logSize(0);
    QCoreApplication::processEvents();
    frames(5);
    EXPECT_TRUE(smoke.isVisible()) << "still fading out";
    frames(20);
    EXPECT_FALSE(smoke.isVisible());
    const int gone = counter.paints;
    frames(5);
    EXPECT_EQ(counter.paints, gone) << "no redraws once gone";
}

// The smoke rises in the right part of the window and drifts a few points a picture: it is
// repainted with every picture (25 a second), only where it is, never over the stream column
// on the left.
TEST_F(WindowTest, SmokeLeavesThePartsItDoesNotCoverAlone) {
    UserDefaults::shared().setValue(WP::smokeThresholdMegabytes, 1.0);
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->resize(1200, 800);
    QWidget* column = w->content().streamColumn();
    ASSERT_TRUE(column->isVisible());
    SteppedAnimationDriver display;
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            display.step(16);
            scheduler.advance(std::chrono::milliseconds(16));
            QCoreApplication::processEvents();
        }
    };
    LogProgressEvent progress;
    progress.packets = 100;
    progress.bytes = 4'000'000; // full strength: the most puffs
    w->bridge().handleLogProgressEvent(progress);
    frames(40);
    ASSERT_TRUE(w->content().smokeOverlay().isVisible());
    PaintCounter smoke;
    w->content().smokeOverlay().installEventFilter(&smoke);
    PaintCounter beside;
    column->installEventFilter(&beside);
    frames(50); // 800 ms: 20 pictures
    EXPECT_GE(smoke.paints, 19);
    EXPECT_LE(smoke.paints, 21);
    EXPECT_EQ(beside.paints, 0);
}

// The log pane slides over the plots; a plot frame under it repaints the plot, not the pane
// and its log, so the open pane adds next to nothing to live plotting.
TEST_F(WindowTest, PlotFramesUnderTheOpenLogPaneLeaveThePaneUnpainted) {
    RealWindowParts parts;
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->resize(1200, 800);
    BridgeClient& b = w->bridge();
    b.removeAllPlotPanes();
    b.addPlotPane();
    SteppedAnimationDriver display;
    menuAction(*w, QStringLiteral("Show Log Pane"))->trigger();
    for (int i = 0; i < 20; ++i) {
        display.step(16);
        QCoreApplication::processEvents();
    }
    LogSlideOverPane& pane = w->content().logPane();
    ASSERT_TRUE(pane.isVisible());
    QList<PlotCanvas*> canvases = w->findChildren<PlotCanvas*>();
    canvases.removeIf([](PlotCanvas* canvas) { return !canvas->isVisible(); });
    ASSERT_EQ(canvases.size(), 1);
    PlotCanvas* canvas = canvases.front();
    const QRect under(canvas->mapTo(w, QPoint(0, 0)), canvas->size());
    ASSERT_TRUE(under.intersects(QRect(pane.mapTo(w, QPoint(0, 0)), pane.size())));

    PaintCounter plot, overlay;
    canvas->installEventFilter(&plot);
    pane.installEventFilter(&overlay);
    for (QWidget* part : pane.findChildren<QWidget*>())
        part->installEventFilter(&overlay);
    for (int frame = 0; frame < 10; ++frame) {
        canvas->update();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(plot.paints, 10);
    EXPECT_EQ(overlay.paints, 0);
    // Its shadow still falls on the plots beside it.
    EXPECT_TRUE(pane.shadow().isVisible());
    EXPECT_EQ(pane.shadow().geometry().right() + 1, pane.geometry().left());
}

// A new window starts the core and asks for the device list; the start-up text goes once the
// list is there. A list that arrives later (a refresh) leaves any other status alone.
TEST_F(WindowTest, StartingTextGoesWhenTheDeviceListArrives) {
    UserDefaults::shared().setValue(WP::showStatusBar, true);
    DocumentWindow* w = openNew();
    QLabel* status = w->content().statusBar().statusText();
    EXPECT_FALSE(status->isHidden());
    EXPECT_EQ(status->text(), QStringLiteral("Starting Corvane runtime"));
    ASSERT_EQ(runtimeOf().listDevicesCalls.size(), 1u);
    AvailableDevice demo{QStringLiteral("serial:///dev/demo"),
                         QStringLiteral("Demo"),
                         QStringLiteral("serial"),
                         QString(),
                         {}};
    w->bridge().handleDeviceList(DeviceListEvent{{demo}});
    EXPECT_EQ(status->text(), QStringLiteral("Idle"));
    EXPECT_EQ(w->bridge().statusState(), QStringLiteral("idle"));

    w->bridge().handleStatusEvent(StatusEvent{QStringLiteral("streaming"), QStringLiteral("On")});
    w->bridge().handleDeviceList(DeviceListEvent{{demo}});
    EXPECT_EQ(status->text(), QStringLiteral("On"));
    EXPECT_EQ(w->bridge().statusState(), QStringLiteral("streaming"));
}

// View > Show Status Bar hides the bar a failure holds up, whether the bar was switched on,
// off, or distraction-free hid it; a later failure shows it again and the menu follows.
TEST_F(WindowTest, ShowStatusBarFromTheMenuHidesTheBarAFailureShows) {
    struct Case {
        const char* setup;
        bool barOn;
        bool distractionFree;
    };
    const Case cases[] = {
        {"bar switched on", true, false},
        {"bar switched off", false, false},
        {"distraction-free", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        UserDefaults::shared().setValue(WP::showStatusBar, c.barOn);
        UserDefaults::shared().setValue(WP::distractionFree, c.distractionFree);
        DocumentWindow* w = openNew();
        w->setShowingDevicePicker(false);
        WindowStatusBar& bar = w->content().statusBar();
        QAction* toggle = menuAction(*w, QStringLiteral("Show Status Bar"));
        ASSERT_NE(toggle, nullptr);
        w->bridge().handleErrorEvent({QStringLiteral("Device stopped sending: sim://demo")});
        ASSERT_TRUE(bar.isVisibleTo(w));
        EXPECT_TRUE(toggle->isChecked());

        toggle->trigger();
        EXPECT_FALSE(bar.isVisibleTo(w));
        EXPECT_FALSE(toggle->isChecked());
        // Hiding a failure's bar leaves distraction-free as it was, and the wish stored for
        // after it.
        EXPECT_EQ(WP::boolValue(UserDefaults::shared(), WP::showStatusBar),
                  c.distractionFree && c.barOn);
        EXPECT_EQ(WP::boolValue(UserDefaults::shared(), WP::distractionFree), c.distractionFree);

        w->bridge().handleErrorEvent({QStringLiteral("Could not write /x.csv")});
        EXPECT_TRUE(bar.isVisibleTo(w));
        EXPECT_TRUE(toggle->isChecked());
        w->bridge().handleStatusEvent({QStringLiteral("connecting"), QStringLiteral("...")});
        EXPECT_FALSE(bar.isVisibleTo(w));
        EXPECT_FALSE(toggle->isChecked());
    }
    // Distraction-free chosen while a failure shows the bar hides it too.
    UserDefaults::shared().setValue(WP::distractionFree, false);
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->bridge().handleErrorEvent({QStringLiteral("Device stopped sending: sim://demo")});
    ASSERT_TRUE(w->content().statusBar().isVisibleTo(w));
    menuAction(*w, QStringLiteral("Distraction-Free"))->trigger();
    EXPECT_FALSE(w->content().statusBar().isVisibleTo(w));
    EXPECT_FALSE(menuAction(*w, QStringLiteral("Show Status Bar"))->isChecked());
    UserDefaults::shared().setValue(WP::distractionFree, false);
}

// ---- Sliders and capture ----

TEST_F(WindowTest, SlidersAndCaptureFollowTheDevices) {
    DocumentWindow* w = openNew();
    BridgeClient& b = w->bridge();
    const RpcInfo gain = makeSetting("/", "gain", "f32", 0.3);
    const RpcInfo offset = makeSetting("/", "offset", "f32", 250);
    const RpcInfo capture = makeSetting("/", "scope.capture", "capture");
    const RpcInfo gainMax = makeSetting("/", "gain.max", "f32", 12.5);
    b.handleMetadataDevices(MetadataEvent{{makeDevice("/", {gain, offset, capture, gainMax})}});
    scheduler.runPending();
    runtimeOf().rpcCalls.clear();

    w->toggleRPCSlider(gain);
    ASSERT_EQ(w->rpcSliders().size(), 1u);
    EXPECT_EQ(w->rpcSliders()[0].maximum, 12.5); // from the companion
    EXPECT_EQ(w->rpcSliders()[0].maximumRPCName, std::optional<QString>("gain.max"));
    EXPECT_TRUE(w->rpcSliders()[0].isExpanded);
    EXPECT_FALSE(w->rpcSliders()[0].maximumEdited);
    ASSERT_EQ(runtimeOf().rpcCalls.size(), 1u); // the companion is read once
    EXPECT_EQ(runtimeOf().rpcCalls[0].second, QStringLiteral("gain.max"));
    w->toggleRPCSlider(offset);
    EXPECT_EQ(w->rpcSliders()[1].maximum, 1000);
    w->toggleRPCSlider(gain); // removes, without reading again
    ASSERT_EQ(w->rpcSliders().size(), 1u);
    EXPECT_EQ(runtimeOf().rpcCalls.size(), 1u);
    w->toggleRPCSlider(gain);
    EXPECT_EQ(DocumentWindow::uniqueSliders({w->rpcSliders()[0], w->rpcSliders()[0]}).size(), 1u);

    w->openCaptureView(capture);
    EXPECT_EQ(w->activeCaptureRPCID(), std::optional<QString>("/#scope.capture"));
    w->setCaptureAutoEnabled(true);
    w->openCaptureView(capture); // same setting: the switch stays
    EXPECT_TRUE(w->captureAutoEnabled());
    EXPECT_EQ(std::count_if(runtimeOf().rpcCalls.begin(), runtimeOf().rpcCalls.end(),
                            [](const auto& c) { return c.second == "scope.capture"; }),
              2);

    // The device list loses "offset" and the capture.
    b.handleMetadataDevices(MetadataEvent{{makeDevice("/", {gain, gainMax})}});
    ASSERT_EQ(w->rpcSliders().size(), 1u);
    EXPECT_EQ(w->rpcSliders()[0].name, QStringLiteral("gain"));
    EXPECT_FALSE(w->activeCaptureRPCID());
    EXPECT_FALSE(w->captureAutoEnabled());
}

TEST_F(WindowTest, PlotAreaRegions) {
    DocumentWindow* w = openNew();
    BridgeClient& b = w->bridge();
    PlotArea& area = w->content().plotArea();
    const RpcInfo gain = makeSetting("/", "gain", "f32", 1);
    const RpcInfo capture = makeSetting("/", "scope.capture", "capture");
    b.handleMetadataDevices(MetadataEvent{{makeDevice("/", {gain, capture})}});
    b.removeAllPlotPanes();
    EXPECT_EQ(area.regionOrder(), QStringList{"spacer"});
    w->toggleRPCSlider(gain);
    EXPECT_TRUE(area.shouldUseSliderOnlyPlotArea());
    EXPECT_EQ(area.regionOrder(), (QStringList{"spacer", "tray", "spacer"}));
    w->openCaptureView(capture);
    EXPECT_EQ(area.regionOrder(), (QStringList{"capture", "divider", "tray"}));
    b.addPlotPane();
    EXPECT_EQ(area.regionOrder(), (QStringList{"plots", "divider", "capture", "divider", "tray"}));
    w->closeCaptureView();
    EXPECT_EQ(area.regionOrder(), (QStringList{"plots", "divider", "tray"}));
    w->toggleRPCSlider(gain);
    EXPECT_EQ(area.regionOrder(), QStringList{"plots"});
}

// A slider tray is as high as its rows and its padding, alone in the plot area (between the
// free space above and below it) as under a plot.
TEST_F(WindowTest, ASliderTrayIsAsHighAsItsRows) {
    RealWindowParts parts;
    DocumentWindow* w = openNew();
    w->resize(1280, 845);
    BridgeClient& b = w->bridge();
    PlotArea& area = w->content().plotArea();
    const RpcInfo gain = makeSetting("/", "gain", "f32", 1);
    b.handleMetadataDevices(MetadataEvent{{makeDevice("/", {gain})}});
    b.removeAllPlotPanes();
    w->toggleRPCSlider(gain);
    scheduler.runPending();
    for (const bool alone : {true, false}) {
        SCOPED_TRACE(alone ? "alone" : "under a plot");
        if (!alone) {
            b.addPlotPane();
            scheduler.runPending();
        }
        ASSERT_EQ(area.shouldUseSliderOnlyPlotArea(), alone);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QTest::qWait(50);
        auto* tray = area.findChild<RPCSliderTray*>();
        ASSERT_NE(tray, nullptr);
        const QList<RPCSliderControlRow*> rows = tray->findChildren<RPCSliderControlRow*>();
        ASSERT_EQ(rows.size(), 1);
        ASSERT_TRUE(tray->isVisible());
        EXPECT_EQ(rows[0]->height(), rows[0]->sizeHint().height());
        EXPECT_EQ(tray->height(), rows[0]->height() + 16)
            << "in a plot area " << area.height() << " high";
        EXPECT_EQ(rows[0]->geometry().top(), 8);
    }
}

TEST_F(WindowTest, ToolbarFollowsPanesAndClosingAPaneForgetsItsChoices) {
    DocumentWindow* w = openNew();
    BridgeClient& b = w->bridge();
    b.removeAllPlotPanes();
    for (int i = 0; i < 5; ++i)
        b.addPlotPane();
    WindowToolbar& toolbar = w->windowToolbar();
    EXPECT_FALSE(toolbar.addGraphAction()->isEnabled());
    EXPECT_EQ(toolbar.addGraphAction()->toolTip(), QStringLiteral("Maximum of 5 graphs"));
    const std::int64_t id = b.plotPanes().front().id;
    w->setVerticalAxisMode(id, VerticalAxisMode::shared);
    w->setIndependentAxisLabels(id, true);
    w->closePlotPane(id);
    EXPECT_EQ(b.plotPanes().size(), 4u);
    EXPECT_EQ(w->effectiveVerticalAxisMode(id), VerticalAxisMode::independent);
    EXPECT_FALSE(w->independentAxisLabels(id));
    EXPECT_TRUE(toolbar.addGraphAction()->isEnabled());
    EXPECT_EQ(toolbar.addGraphAction()->toolTip(), QStringLiteral("Add another graph"));
}

// A drag of plot columns goes where the platform finds a drop target under the pointer: a pane
// with room highlights and takes the drop; a full pane (five traces) is no target at all.
TEST_F(WindowTest, AFullPaneIsNoDropTarget) {
    DocumentWindow* w = openNew();
    w->resize(1000, 700);
    w->setShowingDevicePicker(false);
    BridgeClient& b = w->bridge();
    b.removeAllPlotPanes();
    const std::int64_t full =
        *b.addPlotPane({{"/", 1, 0}, {"/", 1, 1}, {"/", 1, 2}, {"/", 1, 3}, {"/", 1, 4}});
    const std::int64_t open = *b.addPlotPane(std::vector<ColumnKey>{{"/", 1, 0}});
    QCoreApplication::processEvents();
    PlotPaneView* fullView = w->content().plotArea().stack().paneView(full);
    PlotPaneView* openView = w->content().plotArea().stack().paneView(open);
    ASSERT_TRUE(fullView && openView);

    std::unique_ptr<QMimeData> mime(
        PlotColumnDragPayload{{{"/", 2, 0}}, std::nullopt}.makeMimeData());
    const auto dragEnters = [&](PlotPaneView* view) {
        PlotCanvas& canvas = view->host().canvas();
        const QPoint at = canvas.mapTo(w, canvas.rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QCoreApplication::sendEvent(w->windowHandle(), &enter);
        auto* highlight = canvas.findChild<QVariantAnimation*>("plotDropHighlight");
        const bool highlighted = highlight && highlight->endValue().toDouble() == 1.0;
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(w->windowHandle(), &leave);
        EXPECT_EQ(enter.isAccepted(), highlighted);
        return enter.isAccepted();
    };
    EXPECT_FALSE(dragEnters(fullView));
    EXPECT_TRUE(dragEnters(openView));

    // Taking a trace out makes room again.
    b.setColumns({{"/", 1, 4}}, full, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dragEnters(fullView));
}

// The close button removes the pane at once; the pane fades out over 0.16 s (ease in and out)
// while the pane below moves up into its place, and the faded view goes.
TEST_F(WindowTest, ClosingAPaneFadesItOutWhileTheOthersMoveUp) {
    DocumentWindow* w = openNew();
    w->resize(1200, 800);
    BridgeClient& b = w->bridge();
    b.removeAllPlotPanes();
    b.addPlotPane();
    b.addPlotPane();
    QCoreApplication::processEvents();
    StackedPlots& stack = w->content().plotArea().stack();
    const std::int64_t first = b.plotPanes().front().id, second = b.plotPanes().back().id;
    PlotPaneView* closing = stack.paneView(first);
    PlotPaneView* staying = stack.paneView(second);
    ASSERT_TRUE(closing && staying);
    const QRect before = staying->geometry();
    ASSERT_GT(before.top(), 0);

    closing->closeButton()->click();
    ASSERT_EQ(b.plotPanes().size(), 1u);
    EXPECT_EQ(stack.paneView(first), nullptr);
    ASSERT_EQ(stack.closingViews(), std::vector<PlotPaneView*>{closing});
    auto* fade = closing->findChild<QPropertyAnimation*>("paneCloseFade");
    auto* move = staying->findChild<QPropertyAnimation*>("paneCloseMove");
    ASSERT_TRUE(fade && move);
    for (QPropertyAnimation* a : {fade, move}) {
        EXPECT_EQ(a->duration(), 160);
        EXPECT_EQ(a->easingCurve().type(), QEasingCurve::InOutQuad);
        EXPECT_EQ(a->state(), QAbstractAnimation::Running);
    }
    EXPECT_EQ(fade->endValue().toDouble(), 0.0);
    EXPECT_EQ(staying->geometry(), before); // still where it was when the move starts
    EXPECT_EQ(move->endValue().toRect(), QRect(QPoint(0, 0), stack.size()));

    QPointer<PlotPaneView> gone(closing);
    fade->setCurrentTime(160);
    move->setCurrentTime(160);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(stack.closingViews().empty());
    EXPECT_EQ(staying->geometry(), QRect(QPoint(0, 0), stack.size()));

    // Panes that leave by other ways (here: all removed at once) go without a fade.
    b.removeAllPlotPanes();
    EXPECT_TRUE(stack.closingViews().empty());
}

// A mouse has no pinch: Ctrl + wheel over the plot zooms the time window in and out.
TEST_F(WindowTest, CtrlWheelOverAPlotZoomsTheTimeWindow) {
    DocumentWindow* w = openNew();
    w->resize(1200, 800);
    BridgeClient& b = w->bridge();
    b.removeAllPlotPanes();
    b.addPlotPane();
    QCoreApplication::processEvents();
    PlotPaneView* pane = w->content().plotArea().stack().paneView(b.plotPanes().front().id);
    ASSERT_TRUE(pane);
    PlotCanvas& canvas = pane->host().canvas();
    const QPointF middle = canvas.plotRect().center();
    const double before = b.viewConfig().windowSeconds;
    QWheelEvent in(middle, canvas.mapToGlobal(middle), QPoint(), QPoint(0, 240), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &in);
    EXPECT_NEAR(b.viewConfig().windowSeconds, before / 1.2, 1e-9);
    QWheelEvent out(middle, canvas.mapToGlobal(middle), QPoint(), QPoint(0, -240), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &out);
    EXPECT_NEAR(b.viewConfig().windowSeconds, before / 1.2 / 0.8, 1e-9);
}

// ---- Export ----

TEST_F(WindowTest, ExportNamesAndDestinations) {
    DocumentWindow* fresh = openNew();
    EXPECT_EQ(fresh->exportFlow().exportDefaultFilename(), QStringLiteral("Untitled.csv"));

    DocumentWindow* w = openSaved("bytes", "run.vyr");
    ExportFlow& flow = w->exportFlow();
    EXPECT_EQ(flow.exportDefaultFilename(), QStringLiteral("run.csv"));
    flow.handleExportDestination(dir.filePath("out.h5"));
    EXPECT_EQ(flow.exportDefaultFilename(), QStringLiteral("run.h5"));
    RecordingRuntime& rt = runtimeOf(1);
    ASSERT_EQ(rt.exports.size(), 1u);
    EXPECT_EQ(rt.exports[0].source, w->document().value().backing->temporaryPath());
    EXPECT_EQ(rt.exports[0].output, dir.filePath("out.h5"));
    EXPECT_EQ(rt.exports[0].format, ExportFormat::hdf5);
    EXPECT_EQ(w->bridge().statusState(), QStringLiteral("exporting"));

    flow.handleExportDestination(dir.filePath("data.HDF5"));
    EXPECT_EQ(rt.exports.back().output, dir.filePath("data.HDF5"));
    flow.handleExportDestination(dir.filePath("data.txt"));
    EXPECT_EQ(rt.exports.back().output, dir.filePath("data.h5")); // the last format was hdf5
    flow.handleExportDestination(dir.filePath("x.csv"));
    flow.handleExportDestination(dir.filePath("data.txt"));
    EXPECT_EQ(rt.exports.back().output, dir.filePath("data.csv"));
    flow.handleExportDestination(QString()); // cancelled
    EXPECT_EQ(rt.exports.size(), 5u);

    // A normalised name that reaches an existing file the panel never confirmed is asked.
    QFile existing(dir.filePath("kept.csv"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QStringList asked;
    bool allow = false;
    flow.confirmOverwrite = [&](const QString& path) {
        asked << path;
        return allow;
    };
    flow.handleExportDestination(dir.filePath("kept.txt"));
    EXPECT_EQ(asked, QStringList{dir.filePath("kept.csv")});
    EXPECT_EQ(rt.exports.size(), 5u);
    allow = true;
    flow.handleExportDestination(dir.filePath("kept.txt"));
    EXPECT_EQ(rt.exports.size(), 6u);
    flow.handleExportDestination(dir.filePath("kept.csv")); // the panel confirmed this one
    EXPECT_EQ(asked.size(), 2);

    // A new window of the same document starts from csv again.
    DocumentWindow* again = open(w->document().value(), w->filePath());
    EXPECT_EQ(again->exportFlow().exportDefaultFilename(), QStringLiteral("run.csv"));
}

// ---- Pop-outs ----

TEST_F(WindowTest, PopoutTitles) {
    EXPECT_EQ(PopoutWindows::popoutTitle({}, 0), QStringLiteral("Graph 1"));
    EXPECT_EQ(PopoutWindows::popoutTitle({" Bx ", "", "By"}, 3), QStringLiteral("Bx + 1"));
    EXPECT_EQ(PopoutWindows::popoutTitle({"Bx", "By", "Bz"}, 3), QStringLiteral("Bx + 2"));
    EXPECT_EQ(PopoutWindows::popoutTitle({"  ", "\n"}, 4), QStringLiteral("Graph 5"));
    EXPECT_EQ(PopoutWindows::popoutTitle({"Temp"}, 4), QStringLiteral("Temp"));
}

TEST_F(WindowTest, PlotPopoutsAreReusedAndClosedBothWays) {
    DocumentWindow* w = openNew();
    BridgeClient& b = w->bridge();
    b.removeAllPlotPanes();
    const std::int64_t first = *b.addPlotPane();
    const std::int64_t second = *b.addPlotPane();
    PopoutWindows& popouts = w->popouts();
    PlotArea& area = w->content().plotArea();

    w->popOutPlot(first);
    // Held so that a window closed or replaced by the next step stops the case.
    const QPointer<PopoutWindow> popout = popouts.plotPopout(first);
    ASSERT_TRUE(popout);
    EXPECT_EQ(popout->windowTitle(), QStringLiteral("Graph ") + QString::number(first + 1));
    EXPECT_EQ(popout->minimumSize(), QSize(520, 360));
    EXPECT_EQ(area.visiblePlotPaneIds(), std::vector<std::int64_t>{second});
    w->popOutPlot(first); // the same window, retitled
    EXPECT_EQ(popouts.plotPopout(first), popout);
    EXPECT_EQ(popouts.openCount(), 1u);

    // Title-bar close: the pane comes back to the window, unchanged.
    const auto panesBefore = b.plotPanes();
    ASSERT_TRUE(popout) << "popping the pane out again closed its window";
    popout->close();
    EXPECT_FALSE(popouts.hasPlotPopout(first));
    EXPECT_EQ(b.plotPanes(), panesBefore);
    EXPECT_EQ(area.visiblePlotPaneIds(), (std::vector<std::int64_t>{first, second}));

    // Removing the pane closes its pop-out.
    w->popOutPlot(second);
    QPointer<PopoutWindow> closing = popouts.plotPopout(second);
    b.removePlotPane(second);
    EXPECT_FALSE(popouts.hasPlotPopout(second));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(closing);

    // A new plot popped out from columns.
    w->popOutNewPlot({ColumnKey{"/", 1, 0}});
    EXPECT_EQ(popouts.openCount(), 1u);
    w->popOutNewPlot({}); // no columns: nothing
    EXPECT_EQ(popouts.openCount(), 1u);

    // Closing the window closes every pop-out and disconnects.
    w->close();
    EXPECT_EQ(popouts.openCount(), 0u);
    EXPECT_GE(runtimeOf().disconnects, 1);
}

TEST_F(WindowTest, RemovedPaneShowsPlotClosed) {
    DocumentWindow* w = openNew();
    BridgeClient& b = w->bridge();
    b.removeAllPlotPanes();
    const std::int64_t id = *b.addPlotPane();
    w->popOutPlot(id);
    const QPointer<PopoutWindow> popout = w->popouts().plotPopout(id);
    ASSERT_TRUE(popout);
    // Detach it from the window's bookkeeping so the pane-list handler leaves it open.
    popout->onClose = nullptr;
    w->popouts().closePlotPopouts({id, 999});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(popout) << "a kept pane's window was closed";
    auto* title = popout->findChild<QLabel*>(QStringLiteral("plotClosedTitle"));
    ASSERT_TRUE(title);
    EXPECT_FALSE(title->isVisibleTo(popout));
    // The pane goes away while the pop-out still shows (its close arrives later).
    QObject::disconnect(&b, &BridgeClient::plotPanesChanged, w, nullptr);
    b.removePlotPane(id);
    EXPECT_TRUE(title->isVisibleTo(popout));
    EXPECT_EQ(title->text(), QStringLiteral("Plot Closed"));
    delete popout.data();
}

TEST_F(WindowTest, DeviceChangeClosesSliderAndCapturePopouts) {
    DocumentWindow* w = openNew();
    BridgeClient& b = w->bridge();
    const RpcInfo gain = makeSetting("/", "gain", "f32", 2);
    const RpcInfo capture = makeSetting("/", "capture.data", "capture");
    b.handleMetadataDevices(MetadataEvent{{makeDevice("/", {gain, capture})}});
    w->popOutSlider(gain);
    w->popOutCapture(capture);
    PopoutWindows& popouts = w->popouts();
    ASSERT_TRUE(popouts.sliderPopout("/#gain"));
    ASSERT_TRUE(popouts.capturePopout("/#capture.data"));
    EXPECT_EQ(popouts.sliderPopout("/#gain")->windowTitle(), QStringLiteral("gain"));
    EXPECT_EQ(popouts.capturePopout("/#capture.data")->windowTitle(),
              QStringLiteral("/ capture.data"));
    EXPECT_EQ(popouts.sliderPopout("/#gain")->minimumSize(), QSize(360, 180));
    EXPECT_TRUE(w->rpcSliders().empty()); // a popped-out slider is not added to the tray
    w->popOutCapture(capture);
    EXPECT_EQ(popouts.openCount(), 2u);

    b.handleMetadataDevices(MetadataEvent{{makeDevice("/", {gain})}});
    EXPECT_TRUE(popouts.sliderPopout("/#gain"));
    EXPECT_FALSE(popouts.capturePopout("/#capture.data"));
    b.handleMetadataDevices(MetadataEvent{{}});
    EXPECT_EQ(popouts.openCount(), 0u);
}

// A document window that goes takes its pop-outs with it at once, one closed a moment earlier
// and still waiting to be deleted too: their views watch the window's session, which is going.
TEST_F(WindowTest, ClosedWindowLeavesNoPopoutBehind) {
    RealWindowParts parts;
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    const RpcInfo gain = makeSetting("/", "gain", "f32", 2);
    const RpcInfo capture = makeSetting("/", "capture.data", "capture");
    w->bridge().handleMetadataDevices(MetadataEvent{{makeDevice("/", {gain, capture})}});
    w->popOutSlider(gain);
    w->popOutCapture(capture);
    const QPointer<PopoutWindow> slider = w->popouts().sliderPopout(gain.id());
    const QPointer<PopoutWindow> captured = w->popouts().capturePopout(capture.id());
    ASSERT_TRUE(slider && captured);
    captured->close(); // by its title bar: deleted on a later turn
    ASSERT_TRUE(captured);
    delete w;
    EXPECT_FALSE(slider);
    EXPECT_FALSE(captured);
}

// Pop-outs open centred on the screen: a second one steps down and right from the first
// instead of hiding it, whatever its kind; one popped out again stays where it is.
TEST_F(WindowTest, PopoutsStepAsideFromOpenOnes) {
    DocumentWindow* w = openNew();
    BridgeClient& b = w->bridge();
    const RpcInfo gain = makeSetting("/", "gain", "f32", 2);
    const RpcInfo scope = makeSetting("/", "scope.capture", "capture");
    const RpcInfo sweep = makeSetting("/", "sweep.capture", "capture");
    b.handleMetadataDevices(MetadataEvent{{makeDevice("/", {gain, scope, sweep})}});
    PopoutWindows& popouts = w->popouts();
    w->popOutCapture(scope);
    w->popOutCapture(sweep);
    w->popOutSlider(gain);
    const QPoint first = popouts.capturePopout("/#scope.capture")->pos();
    EXPECT_EQ(popouts.capturePopout("/#sweep.capture")->pos(), first + QPoint(28, 28));
    EXPECT_EQ(popouts.sliderPopout("/#gain")->pos(), first + QPoint(56, 56));
    w->popOutCapture(scope);
    EXPECT_EQ(popouts.capturePopout("/#scope.capture")->pos(), first);
}

// A window that closes goes after its document: news of the session that arrives in
// between (the log grew, the status changed) still finds a status bar that can name it.
TEST_F(WindowTest, NewsReachingAClosingWindowAfterItsDocumentWentIsShown) {
    DocumentController controller;
    openWindowsThrough(controller);
    CorvaneDocument* document = controller.newDocument();
    scheduler.runPending();
    QPointer<DocumentWindow> w = static_cast<DocumentWindow*>(controller.windowFor(document));
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->close());
    QCoreApplication::sendPostedEvents(document, QEvent::DeferredDelete);
    ASSERT_TRUE(w); // still waiting for its own deletion

    LogProgressEvent progress;
    progress.packets = 3;
    progress.bytes = 4096;
    w->bridge().handleLogProgressEvent(progress);
    EXPECT_EQ(w->content().statusBar().documentName()->text(), QStringLiteral("Untitled .vyr"));
    closeWindows();
}
