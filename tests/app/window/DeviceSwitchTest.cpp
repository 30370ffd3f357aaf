// Switching a window from one device to the next with the keyboard, as a user does: the core's
// events arrive through the session's one entry as the core sends them (its event lines and
// frames), late ones of the previous connection included, on the window's virtual time.
#include "tests/app/support/DeviceWindowSupport.h"

#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "app/window/PopoutWindows.h"
#include "core/ModelJson.h"
#include "sidebar/BoardViewLayouts.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerController.h"
#include "sidebar/DevicePickerRows.h"
#include "sidebar/StreamSidebar.h"
#include "widgets/GraphControls.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class DeviceSwitchTest : public DeviceWindowTest {};

} // namespace

// Fresh settings; connect one device, wait 2.5 s, Ctrl+K, the arrow to the other device, Return,
// while the first device's last values are still on their way: the window plots the new device's
// default columns, and the layout saved for it holds them (never an empty one).
TEST_F(DeviceSwitchTest, SwitchingDevicesWithTheKeyboardGivesTheNewDeviceItsPlot) {
    struct Case {
        const char* what;
        QString from, to;
        std::vector<DeviceInfo> fromDevices, toDevices;
        Qt::Key arrow;
        QString boardOfNewDevice;
        std::set<ColumnKey> plotted;
        QString boardOfTheOther; // a board of the new set that must stay without columns
    };
    const Case cases[] = {
        {"demo to solo", demoURL, soloURL, demoDevices(), soloDevices(), Qt::Key_Down,
         QStringLiteral("solo sensor"), imuOf(QStringLiteral("/")), QString()},
        {"solo to demo", soloURL, demoURL, soloDevices(), demoDevices(), Qt::Key_Up,
         QStringLiteral("motion sensor"), imuOf(QStringLiteral("/1/0")),
         QStringLiteral("hub board")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults::shared().setValue(BoardViewLayouts::storageKey, QString());
        DocumentWindow* w = streamingWindow(c.from, c.fromDevices);
        ASSERT_TRUE(w);
        BridgeClient& b = w->bridge();
        Core core{b};
        RecordingRuntime& runtime = runtimeOf(runtimes.size() - 1);
        // The user gives the first device's plot a shared axis (its rail's Offset).
        ASSERT_EQ(b.plotPanes().size(), 1u);
        const std::int64_t firstPane = b.plotPanes()[0].id;
        scheduler.runPending();
        PlotPaneView* view = w->content().plotArea().stack().paneView(firstPane);
        ASSERT_TRUE(view);
        view->rail().setHovering(true);
        QTest::mouseClick(view->toggle(QStringLiteral("Offset")), Qt::LeftButton);
        ASSERT_EQ(w->effectiveVerticalAxisMode(firstPane), VerticalAxisMode::shared);

        press(Qt::Key_K, Qt::ControlModifier); // Connect to Device...
        ASSERT_TRUE(w->isShowingDevicePicker());
        core.listDevices();
        press(c.arrow);
        press(Qt::Key_Return);
        ASSERT_EQ(runtime.connects.size(), 2u);
        EXPECT_EQ(runtime.connects[1].url, c.to);

        // The previous device's last values before the core has taken the connect.
        core.values(c.fromDevices);
        scheduler.advanceSeconds(0.1);
        core.values(c.fromDevices);
        scheduler.advanceSeconds(0.3);
        core.connects(c.toDevices);
        stream(core, c.toDevices, 2.0);

        ASSERT_EQ(b.plotPanes().size(), 1u);
        EXPECT_EQ(b.plotPanes()[0].columns, c.plotted);
        EXPECT_EQ(w->content().plotArea().visiblePlotPaneIds(),
                  std::vector<std::int64_t>{b.plotPanes()[0].id});
        EXPECT_EQ(w->effectiveVerticalAxisMode(b.plotPanes()[0].id), VerticalAxisMode::independent)
            << "the previous device's axis choice stays with its own plot";
        const BoardViewLayoutStore stored = storedBoardLayouts();
        ASSERT_EQ(stored.boards.count(c.boardOfNewDevice), 1u);
        const BoardViewLayout& board = stored.boards.at(c.boardOfNewDevice);
        ASSERT_EQ(board.panes.size(), 1u);
        EXPECT_EQ(board.panes[0].columns.size(), 4u);
        if (!c.boardOfTheOther.isEmpty()) {
            ASSERT_EQ(stored.boards.count(c.boardOfTheOther), 1u);
            EXPECT_TRUE(stored.boards.at(c.boardOfTheOther).panes.empty())
                << "no column of the previous device lands on a board of the new one";
        }
        closeWindows();
    }
}

// A layout saved without panes (as earlier versions stored for a device after a bad switch)
// gives the device the plot a fresh window gives, and the layout heals with it.
TEST_F(DeviceSwitchTest, ALayoutSavedWithoutPanesStillGivesTheDeviceItsPlot) {
    UserDefaults::shared().setValue(
        BoardViewLayouts::storageKey,
        QStringLiteral(R"({"boards":{"solo sensor":{"expandedStreams":[{"streamId":1}],)"
                       R"("panes":[],"sliders":[]}}})"));
    DocumentWindow* w = streamingWindow(soloURL, soloDevices());
    ASSERT_TRUE(w);
    BridgeClient& b = w->bridge();
    ASSERT_EQ(b.plotPanes().size(), 1u);
    EXPECT_EQ(b.plotPanes()[0].columns, imuOf(QStringLiteral("/")));
    EXPECT_FALSE(w->content().plotArea().visiblePlotPaneIds().empty());
    const BoardViewLayoutStore stored = storedBoardLayouts();
    ASSERT_EQ(stored.boards.count(QStringLiteral("solo sensor")), 1u);
    EXPECT_EQ(stored.boards.at(QStringLiteral("solo sensor")).panes.size(), 1u);
}

// Ctrl+K while the picker of the connection just made still shows "Connected" (it would close
// itself 0.8 s after connecting): the picker stays, offers the devices again, and the arrow and
// Return that follow choose and connect a device there instead of reaching the window behind.
TEST_F(DeviceSwitchTest, CtrlKWhileThePickerStillSaysConnectedKeepsTheKeysInThePicker) {
    for (const double after : {0.5, 0.75}) {
        SCOPED_TRACE(after);
        DocumentWindow* w = openNew();
        QApplication::setActiveWindow(w);
        BridgeClient& b = w->bridge();
        Core core{b};
        core.listDevices();
        // Held so that a picker closed (and its card deleted) stops the case.
        const QPointer<DevicePicker> card = picker(*w);
        ASSERT_TRUE(card);
        press(Qt::Key_Return); // the first row, the demo hub
        core.connects(demoDevices());
        stream(core, demoDevices(), after);
        ASSERT_TRUE(w->isShowingDevicePicker());
        ASSERT_TRUE(card) << "the picker was closed and shown anew";
        ASSERT_EQ(card->connectButton()->text(), QStringLiteral("Connected"));
        const auto plotted = b.plotPanes();

        press(Qt::Key_K, Qt::ControlModifier);
        core.listDevices();
        stream(core, demoDevices(), 1.0); // past the moment the picker would have closed
        ASSERT_TRUE(w->isShowingDevicePicker());
        const QPointer<DevicePicker> shown = picker(*w);
        ASSERT_TRUE(shown);
        ASSERT_TRUE(shown->isAncestorOf(QApplication::focusWidget()));
        EXPECT_TRUE(shown->connectButton()->isEnabled());
        press(Qt::Key_Down);
        ASSERT_TRUE(shown) << "Down closed the picker";
        EXPECT_EQ(shown->controller().selection(), std::optional<QString>(soloURL));
        EXPECT_EQ(b.plotPanes(), plotted) << "nothing plotted behind the picker";
        press(Qt::Key_Return);
        RecordingRuntime& runtime = runtimeOf(runtimes.size() - 1);
        ASSERT_EQ(runtime.connects.size(), 2u);
        EXPECT_EQ(runtime.connects[1].url, soloURL);
        closeWindows();
    }
}

// Return connects the demo hub, Ctrl+K 0.1 s later while the attempt is under way, the arrow
// 0.3 s after that: the picker the user asked for stays (well past 0.8 s after streaming), its
// arrow chose the solo sensor, and its Return connects it.
TEST_F(DeviceSwitchTest, CtrlKDuringAnAttemptKeepsThePickerTheUserAskedFor) {
    for (const double answer : {0.15, 0.3}) {
        SCOPED_TRACE(answer);
        DocumentWindow* w = openNew();
        QApplication::setActiveWindow(w);
        BridgeClient& b = w->bridge();
        Core core{b};
        core.listDevices();
        ASSERT_TRUE(picker(*w));
        press(Qt::Key_Return); // the first row, the demo hub
        scheduler.advanceSeconds(0.1);
        press(Qt::Key_K, Qt::ControlModifier);
        core.listDevices();
        scheduler.advanceSeconds(answer - 0.1);
        core.connects(demoDevices());
        scheduler.advanceSeconds(0.4 - answer);
        press(Qt::Key_Down);
        stream(core, demoDevices(), 2.0); // well past the moment it would have closed
        ASSERT_TRUE(w->isShowingDevicePicker());
        DevicePicker* shown = picker(*w);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(shown->controller().selection(), std::optional<QString>(soloURL));
        press(Qt::Key_Return);
        RecordingRuntime& runtime = runtimeOf(runtimes.size() - 1);
        ASSERT_EQ(runtime.connects.size(), 2u);
        EXPECT_EQ(runtime.connects[1].url, soloURL);
        // Connecting from it hands it back to the usual close after streaming.
        core.connects(soloDevices());
        stream(core, soloDevices(), 1.0);
        EXPECT_FALSE(w->isShowingDevicePicker());
        closeWindows();
    }
}

// demo -> solo -> demo, each pick Ctrl+K, the arrow 0.1 s later and Return 0.1 s after that,
// Returns 0.3 s apart; the core answers each connect after its own delay, so a Ctrl+K may come
// while the previous attempt is still under way: the window ends on the last pick, demo.
TEST_F(DeviceSwitchTest, AChainOfPicksEndsOnTheLastPick) {
    struct Case {
        const char* what;
        double demoAnswer, soloAnswer; // after the Return that asked for it
    };
    const Case cases[] = {
        {"both quick", 0.05, 0.05},
        {"solo slow", 0.05, 0.15},
        {"demo slow", 0.15, 0.05},
        {"both slow", 0.15, 0.15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentWindow* w = openNew();
        QApplication::setActiveWindow(w);
        BridgeClient& b = w->bridge();
        Core core{b};
        core.listDevices();
        ASSERT_TRUE(picker(*w));
        RecordingRuntime& runtime = runtimeOf(runtimes.size() - 1);
        // Virtual time runs in 0.05 s steps; the core's answer comes at its moment.
        struct Pending {
            double at;
            std::vector<DeviceInfo> devices;
        };
        std::vector<Pending> answers;
        double now = 0;
        const auto waitUntil = [&](double t) {
            while (now + 1e-9 < t) {
                for (auto it = answers.begin(); it != answers.end();)
                    if (it->at <= now + 1e-9) {
                        core.connects(it->devices);
                        it = answers.erase(it);
                    } else {
                        ++it;
                    }
                core.values(b.devices());
                scheduler.advanceSeconds(0.05);
                now += 0.05;
            }
        };
        const auto pick = [&](double returnAt, const QString& url, Qt::Key arrow, double answer) {
            if (returnAt > 0) {
                waitUntil(returnAt - 0.2);
                press(Qt::Key_K, Qt::ControlModifier);
                core.listDevices();
                waitUntil(returnAt - 0.1);
                press(arrow);
            }
            waitUntil(returnAt);
            const std::size_t before = runtime.connects.size();
            press(Qt::Key_Return);
            ASSERT_EQ(runtime.connects.size(), before + 1);
            EXPECT_EQ(runtime.connects.back().url, url);
            answers.push_back({returnAt + answer, url == demoURL ? demoDevices() : soloDevices()});
        };
        pick(0.0, demoURL, Qt::Key_Down, c.demoAnswer);
        pick(0.3, soloURL, Qt::Key_Down, c.soloAnswer);
        pick(0.6, demoURL, Qt::Key_Up, c.demoAnswer);
        waitUntil(2.5);
        EXPECT_EQ(runtime.connects.size(), 3u);
        EXPECT_FALSE(w->isShowingDevicePicker()) << "it closes 0.8 s after the last connect";
        ASSERT_FALSE(b.devices().empty());
        EXPECT_EQ(b.devices().front().url, demoURL);
        closeWindows();
    }
}

// Return to switch from a streaming demo hub to the solo sensor, and a second Return 0.05 to
// 0.3 s later (a double tap): the attempt goes on and the window streams solo; only Escape or
// the Cancel button cancels.
TEST_F(DeviceSwitchTest, ADoubleTappedReturnDoesNotCancelTheAttempt) {
    for (const double gap : {0.05, 0.1, 0.2, 0.3}) {
        SCOPED_TRACE(gap);
        DocumentWindow* w = streamingWindow(demoURL, demoDevices());
        ASSERT_TRUE(w);
        BridgeClient& b = w->bridge();
        Core core{b};
        RecordingRuntime& runtime = runtimeOf(runtimes.size() - 1);
        press(Qt::Key_K, Qt::ControlModifier);
        core.listDevices();
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        ASSERT_EQ(runtime.connects.size(), 2u);
        const int disconnects = runtime.disconnects;
        scheduler.advanceSeconds(gap);
        press(Qt::Key_Return);
        EXPECT_EQ(runtime.disconnects, disconnects) << "no cancel sent";
        EXPECT_EQ(b.connectionProgress().phase, ConnectionProgress::Phase::connecting);
        EXPECT_EQ(runtime.connects.size(), 2u);
        core.connects(soloDevices());
        stream(core, soloDevices(), 1.0);
        EXPECT_FALSE(w->isShowingDevicePicker());
        ASSERT_FALSE(b.devices().empty());
        EXPECT_EQ(b.devices().front().url, soloURL);
        closeWindows();
    }
}

// The demo hub's motion sensor plot popped out with its pane's Window button, then Ctrl+K, the
// solo sensor, Return (or Device > Disconnect): the old connection's pop-out closes instead of
// staying titled for the old device and drawing the new one's traces, and the window's plot
// area shows the new device's plot.
TEST_F(DeviceSwitchTest, ASwitchClosesThePlotPopOutsOfTheOldConnection) {
    for (const bool disconnectFirst : {false, true}) {
        SCOPED_TRACE(disconnectFirst ? "disconnect, then connect solo" : "switch to solo");
        DocumentWindow* w = streamingWindow(demoURL, demoDevices());
        ASSERT_TRUE(w);
        BridgeClient& b = w->bridge();
        Core core{b};
        scheduler.runPending();
        ASSERT_EQ(b.plotPanes().size(), 1u);
        const std::int64_t pane = b.plotPanes()[0].id;
        PlotPaneView* view = w->content().plotArea().stack().paneView(pane);
        ASSERT_TRUE(view && view->windowButton());
        view->rail().setHovering(true);
        QTest::mouseClick(view->windowButton(), Qt::LeftButton);
        QPointer<PopoutWindow> popout = w->popouts().plotPopout(pane);
        ASSERT_TRUE(popout);
        const QString oldTitle = popout->windowTitle();
        QApplication::setActiveWindow(w);

        if (disconnectFirst) {
            QAction* disconnect = menuAction(*w, QStringLiteral("Disconnect"));
            ASSERT_TRUE(disconnect);
            disconnect->trigger();
            EXPECT_FALSE(w->popouts().plotPopout(pane));
        }
        press(Qt::Key_K, Qt::ControlModifier);
        core.listDevices();
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        core.connects(soloDevices());
        stream(core, soloDevices(), 2.0);
        scheduler.runPending();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(w->popouts().openCount(), 0u);
        EXPECT_FALSE(popout) << "the old pop-out is gone, not kept for the new device";
        ASSERT_EQ(b.plotPanes().size(), 1u);
        EXPECT_EQ(b.plotPanes()[0].columns, imuOf(QStringLiteral("/")));
        EXPECT_EQ(w->content().plotArea().visiblePlotPaneIds(),
                  std::vector<std::int64_t>{b.plotPanes()[0].id});
        closeWindows();
    }
}

namespace {

// The solo sensor with two slider settings and a capture.
std::vector<DeviceInfo> soloWithSettings(bool offersOffsetAndCapture) {
    std::vector<DeviceInfo> devices = soloDevices();
    DeviceInfo& solo = devices.front();
    solo.rpcs.push_back(
        makeSetting(QStringLiteral("/"), QStringLiteral("gain.max"), QStringLiteral("f32"), 8));
    if (offersOffsetAndCapture) {
        solo.rpcs.push_back(makeSetting(QStringLiteral("/"), QStringLiteral("offset"),
                                        QStringLiteral("f32"), 0.25));
        solo.rpcs.push_back(makeSetting(QStringLiteral("/"), QStringLiteral("trace.capture"),
                                        QStringLiteral("capture"), std::nullopt, true, true));
    }
    return devices;
}

} // namespace

// sim://solo with two sliders, a capture pane and a slider and a capture pop-out; Device >
// Disconnect, Ctrl+K, solo, Return: the sliders, the capture and their pop-outs stay through the
// connect and after, as long as the new connection's devices list their settings; those whose
// setting the new devices do not list close then.
TEST_F(DeviceSwitchTest, ReconnectingKeepsTheSlidersAndCaptureTheDevicesStillOffer) {
    struct Case {
        const char* what;
        bool newDevicesOfferThem;
        std::vector<QString> slidersAfter;
        bool captureAfter;
    };
    const Case cases[] = {
        {"the same device", true, {"gain", "offset"}, true},
        {"a device without offset and capture", false, {"gain"}, false},
    };
    const QString gainID = QStringLiteral("/#gain");
    const QString offsetID = QStringLiteral("/#offset");
    const QString captureID = QStringLiteral("/#trace.capture");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults::shared().setValue(BoardViewLayouts::storageKey, QString());
        DocumentWindow* w = streamingWindow(soloURL, soloWithSettings(true));
        ASSERT_TRUE(w);
        BridgeClient& b = w->bridge();
        Core core{b};
        for (const char* name : {"gain", "offset"}) {
            const auto rpc = b.rpc(QStringLiteral("/"), QString::fromLatin1(name));
            ASSERT_TRUE(rpc);
            w->toggleRPCSlider(*rpc);
        }
        ASSERT_EQ(w->rpcSliders().size(), 2u);
        w->openCaptureView(*b.rpc(captureID));
        w->popOutSliderConfiguration(w->rpcSliders()[1]);
        w->popOutCapture(*b.rpc(captureID));
        scheduler.runPending();
        ASSERT_TRUE(w->popouts().sliderPopout(offsetID));
        ASSERT_TRUE(w->popouts().capturePopout(captureID));
        QApplication::setActiveWindow(w);

        QAction* disconnect = menuAction(*w, QStringLiteral("Disconnect"));
        ASSERT_TRUE(disconnect);
        disconnect->trigger();
        core.status("disconnected");
        press(Qt::Key_K, Qt::ControlModifier);
        core.listDevices();
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        ASSERT_EQ(runtimeOf(runtimes.size() - 1).connects.back().url, soloURL);
        // Until the new metadata says otherwise, all of them stay.
        EXPECT_EQ(w->rpcSliders().size(), 2u);
        EXPECT_EQ(w->activeCaptureRPCID(), std::optional<QString>(captureID));
        EXPECT_TRUE(w->popouts().sliderPopout(offsetID));
        EXPECT_TRUE(w->popouts().capturePopout(captureID));

        core.connects(soloWithSettings(c.newDevicesOfferThem));
        stream(core, soloWithSettings(c.newDevicesOfferThem), 1.5);
        scheduler.runPending();
        std::vector<QString> names;
        for (const RPCSliderConfiguration& slider : w->rpcSliders())
            names.push_back(slider.name);
        EXPECT_EQ(names, c.slidersAfter);
        EXPECT_EQ(w->activeCaptureRPCID().has_value(), c.captureAfter);
        EXPECT_EQ(w->popouts().sliderPopout(offsetID) != nullptr, c.newDevicesOfferThem);
        EXPECT_EQ(w->popouts().capturePopout(captureID) != nullptr, c.captureAfter);
        closeWindows();
    }
}

// A streaming window narrowed to 500 and below shows the stream column alone, across the whole
// width, with its search field and the device's rows; widened past 500 it shows the stream
// column beside the plots again, the same plots as before.
TEST_F(DeviceSwitchTest, ANarrowWindowShowsTheStreamColumnAcrossItsWidth) {
    struct Case {
        QString url;
        std::vector<DeviceInfo> devices;
    };
    const Case cases[] = {{soloURL, soloDevices()}, {demoURL, demoDevices()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        DocumentWindow* w = streamingWindow(c.url, c.devices);
        ASSERT_TRUE(w);
        DocumentContentView& content = w->content();
        w->resize(1100, 800);
        ASSERT_TRUE(QTest::qWaitFor([&] { return content.width() == 1100; }));
        const std::vector<std::int64_t> plotted = content.plotArea().visiblePlotPaneIds();
        ASSERT_FALSE(plotted.empty());

        // The one sidebar on screen (an arrangement left behind goes on a later turn).
        const auto shownSidebar = [&]() -> StreamSidebar* {
            for (StreamSidebar* sidebar : w->findChildren<StreamSidebar*>())
                if (sidebar->isVisible())
                    return sidebar;
            return nullptr;
        };
        for (const int width : {500, 499, 501, 1100, 500}) {
            SCOPED_TRACE(width);
            w->resize(width, 800);
            const bool narrow = width <= 500;
            // Narrow, the sidebar fills the content; wide, the stream column.
            const auto expected = [&] {
                return narrow ? content.rect() : QRect(QPoint(), content.streamColumn()->size());
            };
            const auto placed = [&] {
                StreamSidebar* sidebar = shownSidebar();
                return sidebar ? QRect(sidebar->mapTo(&content, QPoint()), sidebar->size())
                               : QRect();
            };
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return content.width() == width && content.streamColumn()->height() > 0 &&
                       placed() == expected();
            })) << "the stream column is at "
                << placed().x() << ", " << placed().y() << ", " << placed().width() << " x "
                << placed().height() << " in a content of " << content.width() << " x "
                << content.height();
            StreamSidebar* sidebar = shownSidebar();
            ASSERT_TRUE(sidebar);
            EXPECT_TRUE(sidebar->searchField()->isVisible());
            EXPECT_GT(sidebar->searchField()->width(), sidebar->width() * 3 / 4);
            EXPECT_EQ(content.detail()->isVisible(), !narrow);
            EXPECT_EQ(content.plotArea().isVisible(), !narrow);
            if (narrow) {
                EXPECT_EQ(content.arrangement(), DocumentContentView::Arrangement::compact);
            } else {
                // Beside the stream column, the plots fill the rest of the width.
                EXPECT_EQ(content.arrangement(), DocumentContentView::Arrangement::split);
                EXPECT_TRUE(content.streamColumn()->isVisible());
                const QRect detail(content.detail()->mapTo(&content, QPoint()),
                                   content.detail()->size());
                EXPECT_EQ(detail.right(), content.width() - 1);
                EXPECT_GE(detail.left(), content.streamColumn()->width());
                EXPECT_EQ(content.plotArea().width(), content.detail()->width());
                EXPECT_EQ(content.plotArea().visiblePlotPaneIds(), plotted);
            }
        }
        closeWindows();
    }
}
