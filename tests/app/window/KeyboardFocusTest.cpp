// Keyboard use of a window with the application's real parts: where Tab may take the focus,
// what Return and Space do on a focused button, that the focus can be seen, and where it goes
// when the device picker leaves.
#include "tests/app/support/WindowTestSupport.h"

#include "app/appearance/Theme.h"
#include "app/appearance/WindowPreferences.h"
#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/ExportFlow.h"
#include "app/window/LogSlideOverPane.h"
#include "app/plotarea/PlaybackScrubber.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "app/window/PopoutWindows.h"
#include "core/UserDefaults.h"
#include "settings/CaptureResultPane.h"
#include "settings/LogSidebar.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RpcRow.h"
#include "settings/SteppableRPCField.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerController.h"
#include "sidebar/DevicePickerRows.h"
#include "sidebar/StreamRows.h"
#include "sidebar/StreamSidebar.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/SteppedAnimationDriver.h"
#include "widgets/CoveredControls.h"
#include "widgets/GraphControls.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <set>

namespace {

class KeyboardFocusTest : public WindowTest {
protected:
    RealWindowParts parts;

    // A new window in front, with the picker listing one remembered URL and one device.
    DocumentWindow* openActive() {
        DocumentWindow* w = openNew();
        w->resize(1100, 760);
        w->bridge().addRememberedDeviceURL(QStringLiteral("tcp://10.0.0.7:5555"));
        w->bridge().handleDeviceList(DeviceListEvent{{AvailableDevice{
            QStringLiteral("sim://demo"), QStringLiteral("Demo"), QStringLiteral("sim"), {}, {}}}});
        scheduler.runPending();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    static DevicePicker* pickerOf(DocumentWindow* w) {
        return qobject_cast<DevicePicker*>(w->content().pickerLayer().card());
    }

    // The key as the platform delivers it: to the window, which hands it to the focused widget.
    void press(DocumentWindow* w, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(w->windowHandle(), key, modifiers);
        scheduler.runPending();
    }
};

} // namespace

// While the picker is shown, Tab and Shift-Tab go round the picker's own controls and never
// reach the window behind it, also when a field behind had the focus before the picker came.
TEST_F(KeyboardFocusTest, TabStaysInsideTheDevicePicker) {
    DocumentWindow* w = openActive();
    QPointer<DevicePicker> picker = pickerOf(w);
    ASSERT_TRUE(picker);
    const auto tabRound = [&](Qt::KeyboardModifiers modifiers) {
        std::set<QWidget*> reached;
        for (int i = 0; i < 30; ++i) {
            press(w, Qt::Key_Tab, modifiers);
            ASSERT_TRUE(picker) << "Tab " << i + 1 << " closed the picker";
            QWidget* focus = QApplication::focusWidget();
            EXPECT_TRUE(focus && picker->isAncestorOf(focus))
                << "Tab " << i + 1 << " left the picker for "
                << (focus ? focus->metaObject()->className() : "nothing");
            reached.insert(focus);
        }
        // Round and round: the connect button and the list are among the stops.
        EXPECT_TRUE(reached.count(picker->connectButton()));
        EXPECT_GE(reached.size(), 5u);
    };
    tabRound({});
    tabRound(Qt::ShiftModifier);

    // Connected and closed, the focus goes to the window's own fields (the search field or a
    // setting's value field); then the picker comes back (Ctrl+K).
    w->bridge().handleMetadataDevices(
        MetadataEvent{{makeDevice(QStringLiteral("/"), {makeSetting("/", "offset", "f32", 2)})}});
    w->setShowingDevicePicker(false);
    scheduler.runPending();
    QCoreApplication::processEvents();
    const QPointer<DevicePicker> closed = picker;
    QWidget* behind = nullptr;
    for (int i = 0; i < 20 && !qobject_cast<QLineEdit*>(behind); ++i) {
        press(w, Qt::Key_Tab);
        behind = QApplication::focusWidget();
        EXPECT_FALSE(behind && closed && closed->isAncestorOf(behind));
    }
    ASSERT_TRUE(qobject_cast<QLineEdit*>(behind));
    w->setShowingDevicePicker(true);
    scheduler.runPending();
    picker = pickerOf(w);
    ASSERT_TRUE(picker);
    tabRound({});
}

// Nothing behind the picker takes the keyboard while it is shown: Find Setting (Ctrl+F), then
// Tab along the window's chain of fields, leave the focus in the picker, and what is typed then
// goes into no setting field of the connected device the picker covers.
TEST_F(KeyboardFocusTest, NothingBehindTheDevicePickerTakesTheKeyboard) {
    DocumentWindow* w = openActive();
    w->bridge().handleMetadataDevices(
        MetadataEvent{{makeDevice(QStringLiteral("/"), {makeSetting("/", "offset", "f32", 2),
                                                        makeSetting("/", "gain", "f32", 1)})}});
    scheduler.runPending();
    QCoreApplication::processEvents();
    const QList<RpcRow*> rows = w->findChildren<RpcRow*>();
    ASSERT_EQ(rows.size(), 2);
    QPointer<DevicePicker> picker = pickerOf(w);
    ASSERT_TRUE(picker);
    ASSERT_TRUE(w->content().pickerLayer().isShown());
    const auto focusInPicker = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && picker && picker->isAncestorOf(focus);
    };
    press(w, Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(focusInPicker());
    for (int i = 0; i < 2; ++i) {
        press(w, Qt::Key_Tab);
        EXPECT_TRUE(focusInPicker()) << "Tab " << i + 1;
    }
    press(w, Qt::Key_5);
    for (RpcRow* row : rows)
        EXPECT_NE(row->valueField()->text(), "5") << row->rpc().name.toStdString();
}

// After the URL editor closes (Add, Save or Escape) or a remembered row is forgotten, the list
// has the keyboard again with the added or edited row selected: click +, type sim://silent,
// Return, Return connects to it instead of opening "Edit Device URL" on the row under the focus.
TEST_F(KeyboardFocusTest, ReturnAfterAddingOrEditingAURLConnectsToIt) {
    struct Case {
        const char* what;
        std::function<void(DevicePicker*)> open; // shows the editor row
        const char* typed;
    };
    const Case cases[] = {
        {"add", [](DevicePicker* p) { QTest::mouseClick(p->addButton(), Qt::LeftButton); },
         "sim://silent"},
        {"edit",
         [](DevicePicker* p) {
             QTest::mouseClick(p->rowFor(QStringLiteral("tcp://10.0.0.7:5555"))->editButton(),
                               Qt::LeftButton);
         },
         "sim://solo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentWindow* w = openActive();
        const QPointer<DevicePicker> picker = pickerOf(w);
        ASSERT_TRUE(picker);
        c.open(picker);
        QCoreApplication::processEvents();
        ASSERT_TRUE(picker) << "the click closed the picker";
        ASSERT_TRUE(picker->editorRow());
        QLineEdit* field = picker->editorRow()->field();
        ASSERT_TRUE(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        press(w, Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_TRUE(picker) << "Return closed the picker";
        auto* list = picker->findChild<QScrollArea*>();
        EXPECT_EQ(QApplication::focusWidget(), list);
        EXPECT_EQ(picker->controller().selection(),
                  std::optional<QString>(QString::fromLatin1(c.typed)));
        press(w, Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_TRUE(picker) << "Return closed the picker";
        EXPECT_FALSE(picker->editorRow());
        EXPECT_EQ(w->bridge().connectionProgress().phase, ConnectionProgress::Phase::connecting);
        EXPECT_EQ(w->bridge().connectionProgress().deviceURL, QString::fromLatin1(c.typed));
        delete w;
    }

    // Escape in the editor and forgetting a row give the keyboard back to the list as well.
    DocumentWindow* w = openActive();
    QPointer<DevicePicker> picker = pickerOf(w);
    ASSERT_TRUE(picker);
    auto* list = picker->findChild<QScrollArea*>();
    QTest::mouseClick(picker->addButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(picker) << "the click closed the picker";
    ASSERT_TRUE(picker->editorRow());
    press(w, Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_TRUE(picker) << "Escape closed the picker";
    EXPECT_FALSE(picker->editorRow());
    EXPECT_EQ(QApplication::focusWidget(), list);
    DevicePickerRow* row = picker->rowFor(QStringLiteral("tcp://10.0.0.7:5555"));
    ASSERT_TRUE(row);
    row->forgetButton()->setFocus(Qt::TabFocusReason);
    press(w, Qt::Key_Space);
    QCoreApplication::processEvents();
    ASSERT_TRUE(picker) << "Space closed the picker";
    EXPECT_FALSE(picker->rowFor(QStringLiteral("tcp://10.0.0.7:5555")));
    EXPECT_EQ(QApplication::focusWidget(), list);
}

// A remembered URL's Edit URL and Forget URL are reached from the list with the Menu key (or
// Shift+F10), on the selected row, and chosen with the keys of the menu.
TEST_F(KeyboardFocusTest, RememberedURLCommandsHaveAKeyboardPath) {
    struct Case {
        const char* item;
        std::function<bool(DevicePicker*)> done;
    };
    const Case cases[] = {
        {"Edit URL",
         [](DevicePicker* p) {
             return p->controller().editingRememberedURL() ==
                    std::optional<QString>(QStringLiteral("tcp://10.0.0.7:5555"));
         }},
        {"Forget URL",
         [](DevicePicker* p) { return !p->rowFor(QStringLiteral("tcp://10.0.0.7:5555")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        DocumentWindow* w = openActive();
        const QPointer<DevicePicker> picker = pickerOf(w);
        ASSERT_TRUE(picker);
        auto* list = picker->findChild<QScrollArea*>();
        ASSERT_EQ(QApplication::focusWidget(), list);
        ASSERT_EQ(picker->controller().selection(),
                  std::optional<QString>(QStringLiteral("tcp://10.0.0.7:5555")));
        press(w, Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QStringList items;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            items << action->text();
            if (action->text() == QString::fromLatin1(c.item))
                chosen = action;
        }
        EXPECT_EQ(items, (QStringList{"Edit URL", "Forget URL"}));
        ASSERT_TRUE(chosen);
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
        scheduler.runPending();
        QCoreApplication::processEvents();
        ASSERT_TRUE(picker) << "the menu's item closed the picker";
        EXPECT_TRUE(c.done(picker));
        EXPECT_EQ(w->bridge().connectionProgress().phase, ConnectionProgress::Phase::idle);
        delete w;
    }
}

// Return (and Enter, and Space) on a focused button press that button: on a remembered row's
// "Edit URL" it opens the URL editor and connects nothing.
TEST_F(KeyboardFocusTest, ReturnOrSpaceOnAFocusedButtonPressesIt) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        DocumentWindow* w = openActive();
        const QPointer<DevicePicker> picker = pickerOf(w);
        ASSERT_TRUE(picker);
        DevicePickerRow* row = picker->rowFor(QStringLiteral("tcp://10.0.0.7:5555"));
        ASSERT_TRUE(row);
        row->editButton()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(row->editButton()->hasFocus());
        press(w, key);
        ASSERT_TRUE(picker) << "the key closed the picker";
        EXPECT_EQ(picker->controller().editingRememberedURL(),
                  std::optional<QString>(QStringLiteral("tcp://10.0.0.7:5555")))
            << int(key);
        EXPECT_EQ(w->bridge().connectionProgress().phase, ConnectionProgress::Phase::idle)
            << int(key);
        delete w;
    }
}

// The picker's device list takes the keys of a list: Home and End select the first and the last
// row, Page Down and Page Up move by the rows the list shows, and the row selected is scrolled
// into view, so Return connects to the row the user sees selected.
TEST_F(KeyboardFocusTest, TheDeviceListTakesHomeEndAndThePageKeys) {
    DocumentWindow* w = openNew();
    w->resize(1100, 760);
    std::vector<AvailableDevice> devices;
    for (int i = 0; i < 12; ++i)
        devices.push_back(AvailableDevice{QStringLiteral("sim://device%1").arg(i),
                                          QStringLiteral("Device %1").arg(i),
                                          QStringLiteral("sim"),
                                          QStringLiteral("Simulated"),
                                          {}});
    w->bridge().handleDeviceList(DeviceListEvent{devices});
    scheduler.runPending();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QCoreApplication::processEvents();
    DevicePicker* picker = pickerOf(w);
    ASSERT_TRUE(picker);
    auto* list = picker->findChild<QScrollArea*>();
    ASSERT_TRUE(list);
    ASSERT_EQ(QApplication::focusWidget(), list);
    const auto selectedIndex = [&]() -> int {
        const auto url = picker->controller().selection();
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (url && devices[i].url == *url)
                return int(i);
        return -1;
    };
    // The selected row lies within the list's visible part.
    const auto selectedRowShown = [&] {
        DevicePickerRow* row = picker->rowFor(devices.at(std::size_t(selectedIndex())).url);
        const QRect place(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
        return list->viewport()->rect().contains(place);
    };
    ASSERT_EQ(selectedIndex(), 0);

    press(w, Qt::Key_End);
    EXPECT_EQ(selectedIndex(), 11);
    EXPECT_TRUE(selectedRowShown());
    press(w, Qt::Key_Home);
    EXPECT_EQ(selectedIndex(), 0);
    EXPECT_TRUE(selectedRowShown());
    press(w, Qt::Key_PageDown);
    const int page = selectedIndex();
    EXPECT_GT(page, 1);
    EXPECT_TRUE(selectedRowShown());
    press(w, Qt::Key_PageDown);
    EXPECT_GT(selectedIndex(), page);
    EXPECT_TRUE(selectedRowShown());
    press(w, Qt::Key_PageUp);
    EXPECT_EQ(selectedIndex(), page);
    EXPECT_TRUE(selectedRowShown());
    press(w, Qt::Key_PageUp);
    EXPECT_EQ(selectedIndex(), 0);

    press(w, Qt::Key_End);
    press(w, Qt::Key_Return);
    EXPECT_EQ(w->bridge().connectionProgress().deviceURL, devices.back().url);
}

// Nothing of the plot area's controls lies under the log pane, out of sight and out of the
// keyboard's reach: they stand whole left of it. The steps in a window of a 1366x768
// screen: Find Setting, Tab, Space adds the led.brightness slider; the log pane shown, Find
// Setting, then Shift+Tab: the round passes "Log messages", the plot's rail and all the slider's
// fields and its remove button, left of the pane, and never anything under it, so nothing typed or
// pressed reaches what the user cannot see. The plots' rails stand whole left of the pane: the
// arrows walk every control of a rail (Offset, Labels, FFT, Window, Move Plot, Close plot). The
// same for the platform's own Tab chain (a saved log's window, whose playback scrubber with its
// ring ends left of the pane, where the round reaches it) and for a stack of five panes scrolled
// to the pane the keyboard reaches (its scroll bar left of the pane).
TEST_F(KeyboardFocusTest, ControlsUnderTheLogPaneAreOutOfTheTabRound) {
    const RpcInfo brightness = makeSetting("/", "led.brightness", "u8", 128);
    struct Case {
        const char* what;
        std::function<DocumentWindow*()> open;
        Qt::KeyboardModifiers direction;
    };
    const Case cases[] = {
        {"the issue's steps",
         [&] {
             DocumentWindow* w = openNew();
             w->resize(1280, 740);
             w->setShowingDevicePicker(false);
             w->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice({brightness})}});
             scheduler.runPending();
             return w;
         },
         Qt::ShiftModifier},
        {"five panes scrolled",
         [&] {
             // A second slider leaves the stack less than its five panes need.
             const RpcInfo fan = makeSetting("/", "fan.speed", "u8", 10);
             DocumentWindow* w = openNew();
             w->resize(1280, 640);
             w->setShowingDevicePicker(false);
             w->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice({brightness, fan})}});
             while (w->bridge().plotPanes().size() < 5)
                 w->bridge().addPlotPane();
             scheduler.runPending();
             w->toggleRPCSlider(fan);
             scheduler.runPending();
             return w;
         },
         Qt::NoModifier},
        {"a saved log",
         [&] {
             DocumentWindow* w = openSaved(QByteArray("log"));
             w->resize(1280, 740);
             w->bridge().handleStatusEvent(
                 StatusEvent{QStringLiteral("inspection"), QStringLiteral("Inspecting")});
             w->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice()}});
             w->bridge().handlePlaybackEvent(
                 PlaybackEvent{0, 600, 600, std::nullopt, std::nullopt});
             w->bridge().addPlotPane();
             scheduler.runPending();
             return w;
         },
         Qt::NoModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh settings: no board layout of the case before.
        UserDefaults::useFile(dir.filePath(QString::fromLatin1(c.what) + ".json"));
        SteppedAnimationDriver display;
        DocumentWindow* w = c.open();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QCoreApplication::processEvents();
        const bool live = !w->bridge().isInspectionMode();
        if (live) {
            // Find Setting, Tab to the setting's name, Space adds its slider.
            press(w, Qt::Key_F, Qt::ControlModifier);
            QCoreApplication::processEvents();
            press(w, Qt::Key_Tab);
            press(w, Qt::Key_Space);
            QCoreApplication::processEvents();
            ASSERT_EQ(w->rpcSliders().back().name, brightness.name);
        }
        // Every rail's control last used is its Move Plot, which the pane will cover.
        for (PlotPaneView* pane : w->findChildren<PlotPaneView*>())
            pane->grip()->setFocus(Qt::TabFocusReason);
        w->bridge().handleLogMessage(
            VyrLogMessageEvent{QStringLiteral("/"), 1.0, QStringLiteral("Link up")});
        menuAction(*w, QStringLiteral("Show Log Pane"))->trigger();
        for (int i = 0; i < 20; ++i) {
            display.step(16);
            QCoreApplication::processEvents();
        }
        scheduler.runPending();
        QCoreApplication::processEvents();
        LogSlideOverPane& logPane = w->content().logPane();
        ASSERT_TRUE(logPane.isVisible());
        const QRect covered(logPane.mapToGlobal(QPoint(0, 0)), logPane.size());
        const auto underThePane = [&](QWidget* control) {
            return !logPane.isAncestorOf(control) &&
                   covered.contains(control->mapToGlobal(control->rect().center()));
        };
        const auto wholeLeftOfThePane = [&](QWidget* control) {
            return control->isVisible() &&
                   control->mapToGlobal(QPoint(control->width() - 1, 0)).x() < covered.left();
        };
        // Every rail stands whole left of the pane, wherever the stack is scrolled, and left of
        // the stack's scroll bar beside it: the close button is not under the bar.
        QScrollBar& bar = w->content().plotArea().stack().scrollBar();
        const bool scrolls = w->bridge().plotPanes().size() == 5;
        ASSERT_EQ(bar.isVisible(), scrolls);
        const QRect barRect(bar.mapToGlobal(QPoint(0, 0)), bar.size());
        for (PlotPaneView* pane : w->findChildren<PlotPaneView*>()) {
            pane->rail().setHovering(true);
            const QRect rail(pane->rail().mapToGlobal(QPoint(0, 0)), pane->rail().size());
            EXPECT_LT(rail.right(), covered.left());
            QToolButton* close = pane->closeButton();
            const QRect closeRect(close->mapToGlobal(QPoint(0, 0)), close->size());
            EXPECT_TRUE(close->isVisible());
            if (scrolls) {
                EXPECT_LT(rail.right(), barRect.left()) << "the rail runs under the scroll bar";
            }
            EXPECT_FALSE(scrolls && closeRect.intersects(barRect));
            pane->rail().setHovering(false);
        }
        RPCSliderControlRow* slider = nullptr;
        for (auto* row : w->findChildren<RPCSliderControlRow*>())
            if (row->isVisible() && row->valueField()->accessibleName() == brightness.name)
                slider = row;
        if (live) {
            ASSERT_TRUE(slider);
            EXPECT_TRUE(wholeLeftOfThePane(slider->maximumField()));
            EXPECT_TRUE(wholeLeftOfThePane(slider->removeButton()));
        }
        QSlider* scrubber = w->content().plotArea().scrubber()->slider();
        if (!live) {
            EXPECT_TRUE(wholeLeftOfThePane(scrubber));
        }
        if (scrolls) {
            EXPECT_TRUE(wholeLeftOfThePane(&bar));
        }

        press(w, Qt::Key_F, Qt::ControlModifier);
        QCoreApplication::processEvents();
        const QRect stack(w->content().plotArea().stack().mapToGlobal(QPoint(0, 0)),
                          w->content().plotArea().stack().size());
        StackedPlots& plots = w->content().plotArea().stack();
        EXPECT_EQ(plots.scrollBar().isVisible(), w->bridge().plotPanes().size() == 5);
        bool logList = false;
        std::set<QWidget*> reached;
        std::set<PlotPaneView*> rails;
        for (int i = 0; i < 30; ++i) {
            press(w, Qt::Key_Tab, c.direction);
            QCoreApplication::processEvents();
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            EXPECT_TRUE(focus->isVisible()) << focus->metaObject()->className();
            EXPECT_FALSE(underThePane(focus))
                << focus->metaObject()->className() << " " << focus->accessibleName().toStdString();
            logList = logList || focus == w->findChild<LogSidebar*>()->list();
            reached.insert(focus);
            PlotPaneView* inRail = nullptr;
            for (PlotPaneView* view : w->findChildren<PlotPaneView*>())
                if (view->rail().isAncestorOf(focus))
                    inRail = view;
            if (!inRail)
                continue;
            rails.insert(inRail);
            // Brought into view in the stack, and the arrows walk the whole rail.
            EXPECT_TRUE(stack.contains(focus->mapToGlobal(focus->rect().center())));
            std::set<QWidget*> walked;
            for (int step = 0; step < 8; ++step) {
                press(w, Qt::Key_Right);
                QWidget* next = QApplication::focusWidget();
                ASSERT_TRUE(next);
                EXPECT_FALSE(underThePane(next)) << next->accessibleName().toStdString();
                walked.insert(next);
            }
            for (QWidget* control :
                 {static_cast<QWidget*>(inRail->toggle(QStringLiteral("Offset"))),
                  static_cast<QWidget*>(inRail->toggle(QStringLiteral("FFT"))),
                  static_cast<QWidget*>(inRail->windowButton()),
                  static_cast<QWidget*>(inRail->grip()),
                  static_cast<QWidget*>(inRail->closeButton())})
                EXPECT_TRUE(walked.count(control)) << control->accessibleName().toStdString();
        }
        EXPECT_TRUE(logList);
        EXPECT_EQ(rails.size(), w->bridge().plotPanes().size());
        if (live) {
            EXPECT_TRUE(reached.count(slider->maximumField()));
            EXPECT_TRUE(reached.count(slider->removeButton()));
        } else {
            EXPECT_TRUE(reached.count(scrubber));
        }
        if (live) {
            // Nothing reached the slider's covered Max or Remove: it stands as it was.
            ASSERT_FALSE(w->rpcSliders().empty());
            EXPECT_EQ(w->rpcSliders().back().name, brightness.name);
            EXPECT_EQ(w->rpcSliders().back().minimum, 0);
            EXPECT_EQ(w->rpcSliders().back().maximum, 255);
        }
        delete w;
    }
}

// Where the focus lands when what had it goes away is a stop of the window's round, shown and
// ringed, from which Tab walks the round in its order: the gain field with a draft hidden with
// the stream column (Ctrl+Alt+S) leaves the focus on the slider's Min, the first stop still
// shown; a connection made from the picker that Ctrl+K opened while the menu bar was left in
// its keyboard mode (Alt+P, Escape) leaves it on the search field, not on the menu bar.
TEST_F(KeyboardFocusTest, WhereTheFocusLandsIsAShownStopOfTheRound) {
    const RpcInfo gain = makeSetting("/", "gain", "f32", 1.5);
    struct Case {
        const char* what;
        std::function<void(DocumentWindow*)> steps;
        // The stop the focus lands on and those the next Tabs reach, in order.
        std::function<QList<QWidget*>(DocumentWindow*)> round;
    };
    const auto sliderOf = [](DocumentWindow* w) { return w->findChild<RPCSliderControlRow*>(); };
    // The gain's device listed in the window, and Find Setting (Ctrl+F) pressed.
    const auto findInGainsDevice = [&](DocumentWindow* w) {
        w->setShowingDevicePicker(false);
        w->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice({gain})}});
        scheduler.runPending();
        QCoreApplication::processEvents();
        press(w, Qt::Key_F, Qt::ControlModifier);
        QCoreApplication::processEvents();
    };
    // Alt+P opens the Plot menu and Escape closes it: the menu bar keeps the focus.
    const auto leaveMenuBarInKeyboardMode = [this](DocumentWindow* w) {
        press(w, Qt::Key_P, Qt::AltModifier);
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QTest::keyClick(menu, Qt::Key_Escape);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w->menuBar());
    };
    // The search field, then the gain's name and field.
    const auto searchThenGain = [](DocumentWindow* w) -> QList<QWidget*> {
        RpcRow* row = w->findChild<RpcRow*>();
        return {w->findChild<StreamSidebar*>()->searchField(), row->nameLabel(), row->valueField()};
    };
    const Case cases[] = {
        {"a field with a draft hidden with the stream column",
         [&](DocumentWindow* w) {
             // Find Setting, Tab, Space adds the gain slider; Tab to the gain field, type.
             findInGainsDevice(w);
             press(w, Qt::Key_Tab);
             press(w, Qt::Key_Space);
             QCoreApplication::processEvents();
             ASSERT_TRUE(w->findChild<RPCSliderControlRow*>());
             press(w, Qt::Key_Tab);
             QCoreApplication::processEvents();
             ASSERT_EQ(QApplication::focusWidget(), w->findChild<RpcRow*>()->valueField());
             press(w, Qt::Key_2);
             press(w, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
             QCoreApplication::processEvents();
         },
         [&](DocumentWindow* w) -> QList<QWidget*> {
             RPCSliderControlRow* slider = sliderOf(w);
             return {slider->minimumField(), slider->valueField(), slider->maximumField(),
                     slider->removeButton()};
         }},
        {"a connection made while the menu bar was left in its keyboard mode",
         [&](DocumentWindow* w) {
             press(w, Qt::Key_Escape);
             ASSERT_FALSE(w->isShowingDevicePicker());
             ASSERT_NO_FATAL_FAILURE(leaveMenuBarInKeyboardMode(w));
             press(w, Qt::Key_K, Qt::ControlModifier);
             QCoreApplication::processEvents();
             ASSERT_TRUE(w->isShowingDevicePicker());
             press(w, Qt::Key_Down);
             press(w, Qt::Key_Return);
             BridgeClient& bridge = w->bridge();
             ASSERT_EQ(bridge.connectionProgress().phase, ConnectionProgress::Phase::connecting);
             for (const char* state : {"connected", "discovering", "metadata"})
                 bridge.handleStatusEvent(StatusEvent{state, state});
             bridge.handleMetadataDevices(MetadataEvent{{oneColumnDevice({gain})}});
             bridge.handleStatusEvent(StatusEvent{"streaming", "streaming"});
             scheduler.advance(std::chrono::seconds(1));
             QCoreApplication::processEvents();
             ASSERT_FALSE(w->isShowingDevicePicker());
         },
         searchThenGain},
        {"a note raised while the menu bar was left in its keyboard mode",
         [&](DocumentWindow* w) {
             findInGainsDevice(w);
             ASSERT_NO_FATAL_FAILURE(leaveMenuBarInKeyboardMode(w));
             // File > Export... in a window that logged nothing: a note says so.
             const auto answer = answerNextMessageBox(QStringLiteral("OK"));
             press(w, Qt::Key_E, Qt::ControlModifier);
             ASSERT_TRUE(answer->seen);
             // The desktop gives the window the keyboard back as the note goes.
             w->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(w));
             scheduler.runPending();
             QCoreApplication::processEvents();
         },
         searchThenGain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults::useFile(dir.filePath(QString::fromLatin1(c.what) + ".json"));
        DocumentWindow* w = openActive();
        c.steps(w);
        if (HasFatalFailure())
            return;
        const QList<QWidget*> round = c.round(w);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        EXPECT_EQ(focus, round.front()) << focus->metaObject()->className();
        EXPECT_TRUE(focus->isVisible());
        EXPECT_TRUE(w->testAttribute(Qt::WA_KeyboardFocusChange));
        for (qsizetype i = 1; i < round.size(); ++i) {
            press(w, Qt::Key_Tab);
            QCoreApplication::processEvents();
            focus = QApplication::focusWidget();
            EXPECT_EQ(focus, round[i]) << "Tab " << i << " reached "
                                       << (focus ? focus->metaObject()->className() : "nothing");
        }
        delete w;
    }
}

// A pane's rail is hidden until the pointer is over the pane or the keyboard reaches it: Tab
// through the whole window lands on a rail's controls only at the pane's one stop, and the rail
// then shows; never on a hidden control (the "Close plot" button among them).
TEST_F(KeyboardFocusTest, HiddenRailControlsTakeNoFocus) {
    DocumentWindow* w = openActive();
    w->setShowingDevicePicker(false);
    w->bridge().addPlotPane();
    scheduler.runPending();
    QCoreApplication::processEvents();
    std::vector<PlotPaneView*> views;
    for (const PlotPaneSelection& pane : w->bridge().plotPanes())
        if (PlotPaneView* view = w->content().plotArea().stack().paneView(pane.id))
            views.push_back(view);
    ASSERT_EQ(views.size(), 2u);
    std::set<PlotPaneView*> reached;
    for (int i = 0; i < 60; ++i) {
        press(w, Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        for (PlotPaneView* view : views) {
            if (!focus || !view->rail().isAncestorOf(focus))
                continue;
            reached.insert(view);
            EXPECT_EQ(focus, view->railStop())
                << "Tab " << i + 1 << " reached " << focus->accessibleName().toStdString();
            EXPECT_NE(focus, view->closeButton()) << "Tab " << i + 1;
            EXPECT_EQ(view->rail().contentOpacity(), 1.0) << "Tab " << i + 1;
        }
    }
    EXPECT_EQ(reached.size(), views.size());
    // Shown under the pointer, the rail's controls are there for the keyboard too: Tab reaches
    // the first pane's rail and the arrows walk it to "Close plot".
    views[0]->rail().setHovering(true);
    bool onRail = false;
    for (int i = 0; i < 60 && !onRail; ++i) {
        press(w, Qt::Key_Tab);
        onRail = QApplication::focusWidget() == views[0]->railStop();
    }
    ASSERT_TRUE(onRail) << "Tab never reached the shown rail";
    bool onClose = false;
    for (int i = 0; i < 12 && !onClose; ++i) {
        press(w, Qt::Key_Right);
        onClose = QApplication::focusWidget() == views[0]->closeButton();
    }
    EXPECT_TRUE(onClose) << "the arrows never reached the shown rail's Close plot button";
}

namespace {

// Presses Tab until the focus is on `target`; false when a round of the window never gets there.
bool tabTo(DocumentWindow* w, QWidget* target, const std::function<void(Qt::Key)>& press) {
    for (int i = 0; i < 80 && QApplication::focusWidget() != target; ++i)
        press(Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

// Whether the pixels of the outermost ring of two pictures of one widget differ.
bool edgesDiffer(const QImage& a, const QImage& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool edge = x == 0 || y == 0 || x == a.width() - 1 || y == a.height() - 1;
            if (edge && a.pixel(x, y) != b.pixel(x, y))
                return true;
        }
    return false;
}

} // namespace

// A control reached with Tab shows that it has the focus: the picker's device list (a ring
// around it), a stream's row reached with Down from the search field (a ring around the row), a
// setting's switch and the log pane's message list.
TEST_F(KeyboardFocusTest, FocusedControlsShowIt) {
    DocumentWindow* w = openActive();
    const auto key = [&](Qt::Key k) { press(w, k); };
    QPointer<DevicePicker> picker = pickerOf(w);
    ASSERT_TRUE(picker);
    const QPointer<QScrollArea> list = picker->findChild<QScrollArea*>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(tabTo(w, list, key));
    const QImage focusedList = list->grab().toImage();
    press(w, Qt::Key_Tab);
    ASSERT_TRUE(list) << "Tab closed the picker";
    ASSERT_FALSE(list->hasFocus());
    EXPECT_NE(focusedList, list->grab().toImage());

    w->setShowingDevicePicker(false);
    // First without settings: Tab then goes through the window's controls in their order.
    w->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice()}});
    scheduler.runPending();
    QCoreApplication::processEvents();
    auto* row = w->findChild<StreamHeaderRow*>();
    ASSERT_TRUE(row);
    const QImage plain = row->grab().toImage();
    ASSERT_TRUE(tabTo(w, w->findChild<StreamSidebar*>()->searchField(), key));
    press(w, Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), row);
    EXPECT_TRUE(edgesDiffer(plain, row->grab().toImage()));

    // A setting's on/off switch, one of the window's Tab stops: a ring around the switch.
    w->bridge().handleMetadataDevices(
        MetadataEvent{{oneColumnDevice({makeSetting("/", "enabled", "bool")})}});
    scheduler.runPending();
    QCoreApplication::processEvents();
    QAbstractButton* toggle = nullptr;
    for (RpcRow* row : w->findChildren<RpcRow*>())
        if (row->rpc().name == QStringLiteral("enabled"))
            toggle = row->controlButton();
    ASSERT_TRUE(toggle);
    const QImage resting = toggle->grab().toImage();
    ASSERT_TRUE(tabTo(w, toggle, key));
    EXPECT_TRUE(edgesDiffer(resting, toggle->grab().toImage()));

    // The log pane's list of messages: a ring around its current message.
    UserDefaults::shared().setValue(WindowPreferences::showLogPanel, true);
    for (int i = 0; i < 3; ++i)
        w->bridge().handleLogMessage(
            VyrLogMessageEvent{QStringLiteral("/"), double(i), QStringLiteral("message")});
    scheduler.runPending();
    QCoreApplication::processEvents();
    auto* log = w->findChild<LogSidebar*>();
    ASSERT_TRUE(log);
    QListView* messages = log->list();
    ASSERT_TRUE(messages->isVisible());
    const QImage unfocused = messages->viewport()->grab().toImage();
    ASSERT_TRUE(tabTo(w, messages, key));
    EXPECT_NE(unfocused, messages->viewport()->grab().toImage());
}

// A field that takes Ctrl+E for the end of the line, as text fields do on desktops with
// Emacs-style key bindings (the X11 scheme; the offscreen platform has none).
class EmacsStyleEndOfLine final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->keyCombination() == (Qt::CTRL | Qt::Key_E))
            event->accept();
        return false;
    }
};

// The menu's shortcuts reach the window while a text field has the focus: a field that takes
// Ctrl+E for the end of the line must not keep File > Export... from its key.
TEST_F(KeyboardFocusTest, ExportShortcutWorksWhileATextFieldHasTheFocus) {
    DocumentWindow* w = openActive();
    w->setShowingDevicePicker(false);
    // A device's streams, over which the search field is shown.
    w->bridge().handleMetadataDevices(MetadataEvent{{makeDevice(QStringLiteral("/"), {})}});
    scheduler.runPending();
    QCoreApplication::processEvents();
    int told = 0;
    w->exportFlow().tellNothingToExport = [&] { ++told; };
    auto* search = w->findChild<StreamSidebar*>()->searchField();
    search->installEventFilter(new EmacsStyleEndOfLine(search));
    ASSERT_TRUE(search->isVisible());
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(search->hasFocus());
    press(w, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(search->hasFocus())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "nothing");
}

// The picker's Connect button is the default button (Return presses it): focused by Tab it must
// look different from its resting default look, or a keyboard user cannot tell where the focus is.
TEST_F(KeyboardFocusTest, FocusedDefaultButtonLooksFocused) {
    Theme::shared().install(); // the application's own style
    DocumentWindow* w = openActive();
    const auto key = [&](Qt::Key k) { press(w, k); };
    QPointer<DevicePicker> picker = pickerOf(w);
    ASSERT_TRUE(picker);
    const QPointer<QPushButton> connect = picker->connectButton();
    ASSERT_TRUE(connect->isDefault());
    ASSERT_TRUE(tabTo(w, connect, key));
    const QImage focused = connect->grab().toImage();
    press(w, Qt::Key_Tab);
    ASSERT_TRUE(connect) << "Tab closed the picker";
    ASSERT_FALSE(connect->hasFocus());
    EXPECT_NE(focused, connect->grab().toImage());
}

// A new window's picker had nothing to hand the keyboard back to: once it closes on a streaming
// connection, the search field over the new streams has the focus, so typing searches at once.
TEST_F(KeyboardFocusTest, AfterConnectTheSearchFieldHasTheFocus) {
    DocumentWindow* w = openActive();
    const auto key = [&](Qt::Key k) { press(w, k); };
    QPointer<DevicePicker> picker = pickerOf(w);
    ASSERT_TRUE(picker);
    ASSERT_TRUE(tabTo(w, picker->connectButton(), key));
    press(w, Qt::Key_Return);
    BridgeClient& bridge = w->bridge();
    ASSERT_EQ(bridge.connectionProgress().phase, ConnectionProgress::Phase::connecting);
    for (const char* state : {"connected", "discovering", "metadata"})
        bridge.handleStatusEvent(StatusEvent{state, state});
    bridge.handleMetadataDevices(MetadataEvent{{oneColumnDevice()}});
    bridge.handleStatusEvent(StatusEvent{"streaming", "streaming"});
    scheduler.advance(std::chrono::seconds(1));
    QCoreApplication::processEvents();
    ASSERT_FALSE(w->isShowingDevicePicker());
    auto* sidebar = w->findChild<StreamSidebar*>();
    ASSERT_TRUE(sidebar);
    EXPECT_EQ(QApplication::focusWidget(), sidebar->searchField());
    EXPECT_TRUE(sidebar->searchField()->isVisible());
}

// In a saved log's window every Tab stop is a control on screen: the stream list's scroll area
// (which shows no focus) is no stop, and the search field reached by Tab is the one on screen.
TEST_F(KeyboardFocusTest, SavedLogWindowTabStopsAreVisibleControls) {
    DocumentWindow* w = openSaved(QByteArray("log"), QStringLiteral("run.vyr"));
    w->resize(1100, 760);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_TRUE(w->bridge().isInspectionMode());
    w->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice()}});
    scheduler.runPending();
    QCoreApplication::processEvents();
    auto* sidebar = w->findChild<StreamSidebar*>();
    ASSERT_TRUE(sidebar);
    std::set<QWidget*> reached;
    for (int i = 0; i < 12; ++i) {
        press(w, Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus) << "Tab " << i + 1 << " left nothing focused";
        EXPECT_TRUE(focus->isVisible())
            << "Tab " << i + 1 << " reached a hidden " << focus->metaObject()->className();
        EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(focus))
            << "Tab " << i + 1 << " reached a scroll area";
        reached.insert(focus);
    }
    EXPECT_TRUE(reached.count(sidebar->searchField()));
}

// The application shows its first window from main(), before the event loop runs; that window is
// laid out narrow (the compact arrangement, with a sidebar of its own) before it gets its size.
// Once the loop runs it holds one stream sidebar: the narrow layout's, hidden, does not stay
// behind, and nothing hidden holds the keyboard: the picker has it, then (Escape) the shown
// search field, where typing lands and where Find Setting (Ctrl+F) leads.
TEST_F(KeyboardFocusTest, FirstWindowKeepsNoHiddenSidebar) {
    documents.push_back(std::make_unique<CorvaneDocument>(VyrLogDocument::makeNew(), QString()));
    DocumentWindow* w = makeWindow(documents.back().get());
    w->show();
    // The application's event loop, from outside which all of the above happened.
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(w->findChildren<StreamSidebar*>().size(), 1u);

    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const auto focusIsShown = [](const char* when) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus) << when << ": nothing has the keyboard";
        EXPECT_TRUE(focus->isVisible())
            << when << ": a hidden " << focus->metaObject()->className() << " has the keyboard";
    };
    focusIsShown("with the picker up");
    // A device answers the picker's connect.
    w->bridge().handleMetadataDevices(
        MetadataEvent{{makeDevice(QStringLiteral("/"), {makeSetting("/", "gain", "f32", 1)})}});
    scheduler.runPending();
    QCoreApplication::processEvents();
    focusIsShown("with a device listed under the picker");
    ASSERT_TRUE(w->isShowingDevicePicker());
    press(w, Qt::Key_Escape);
    ASSERT_FALSE(w->isShowingDevicePicker());
    focusIsShown("once the picker left");
    StreamSidebar* shown = nullptr;
    for (StreamSidebar* sidebar : w->findChildren<StreamSidebar*>())
        if (sidebar->isVisible())
            shown = sidebar;
    ASSERT_TRUE(shown);
    EXPECT_EQ(QApplication::focusWidget(), shown->searchField());
    for (const char key : {'g', 'a', 'i', 'n'})
        QTest::keyClick(w->windowHandle(), key);
    EXPECT_EQ(shown->searchField()->text(), QStringLiteral("gain"));

    press(w, Qt::Key_Tab); // on to the gain field
    ASSERT_NE(QApplication::focusWidget(), shown->searchField());
    focusIsShown("after Tab");
    press(w, Qt::Key_F, Qt::ControlModifier);
    QCoreApplication::processEvents();
    focusIsShown("after Find Setting");
    EXPECT_EQ(QApplication::focusWidget(), shown->searchField());
}

// The slider window's fields read Min, value, Max from left to right; Tab follows them in that
// order and Shift-Tab goes back the same way.
TEST_F(KeyboardFocusTest, SliderWindowTabFollowsTheScreen) {
    DocumentWindow* w = openActive();
    w->setShowingDevicePicker(false);
    const RpcInfo gain = makeSetting("/", "gain", "f32", 1.5);
    w->bridge().handleMetadataDevices(MetadataEvent{{makeDevice(QStringLiteral("/"), {gain})}});
    scheduler.runPending();
    w->popOutSlider(gain);
    scheduler.runPending();
    // Held so that a key that closed the window stops the case.
    const QPointer<PopoutWindow> popout = w->popouts().sliderPopout(gain.id());
    ASSERT_TRUE(popout);
    popout->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(popout));
    auto* row = popout->findChild<RPCSliderControlRow*>();
    ASSERT_TRUE(row);
    // Left to right on screen.
    const auto left = [&popout](QWidget* field) { return field->mapTo(popout, QPoint()).x(); };
    ASSERT_LT(left(row->minimumField()), left(row->valueField()));
    ASSERT_LT(left(row->valueField()), left(row->maximumField()));

    row->minimumField()->setFocus(Qt::TabFocusReason);
    struct Step {
        Qt::KeyboardModifiers modifiers;
        QWidget* reached;
    };
    const Step steps[] = {{{}, row->valueField()},
                          {{}, row->maximumField()},
                          {Qt::ShiftModifier, row->valueField()},
                          {Qt::ShiftModifier, row->minimumField()}};
    for (const Step& step : steps) {
        ASSERT_TRUE(popout && popout->isVisible()) << "Tab closed the slider window";
        QTest::keyClick(popout->windowHandle(), Qt::Key_Tab, step.modifiers);
        scheduler.runPending();
        EXPECT_EQ(QApplication::focusWidget(), step.reached);
    }
}

// A capture's rail, as a plot's, stands left of the log pane, following it in and out, whether
// the capture or the log pane came first: none of Trigger, Auto, Window, Move Capture and Close
// lies under the pane or is passed over by Tab.
TEST_F(KeyboardFocusTest, TheCaptureRailStandsLeftOfTheLogPane) {
    const RpcInfo capture = makeSetting("/", "waveform.capture", "capture");
    for (const bool captureFirst : {true, false}) {
        SCOPED_TRACE(captureFirst ? "capture, then log pane" : "log pane, then capture");
        UserDefaults::shared().setValue(WindowPreferences::showLogPanel, false);
        DocumentWindow* w = openNew();
        w->resize(1280, 740);
        w->setShowingDevicePicker(false);
        w->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice({capture})}});
        scheduler.runPending();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        SteppedAnimationDriver display;
        const auto settle = [&] {
            for (int i = 0; i < 20; ++i) {
                display.step(16);
                QCoreApplication::processEvents();
            }
            scheduler.runPending();
            QCoreApplication::processEvents();
        };
        if (captureFirst)
            w->openCaptureView(capture);
        settle();
        menuAction(*w, QStringLiteral("Show Log Pane"))->trigger();
        settle();
        if (!captureFirst)
            w->openCaptureView(capture);
        settle();
        LogSlideOverPane& logPane = w->content().logPane();
        ASSERT_TRUE(logPane.isVisible());
        const QRect covered(logPane.mapToGlobal(QPoint(0, 0)), logPane.size());
        auto* pane = w->findChild<CaptureResultPane*>();
        ASSERT_TRUE(pane);
        pane->rail()->setHovering(true);
        for (QWidget* control : {static_cast<QWidget*>(pane->triggerButton()),
                                 static_cast<QWidget*>(pane->autoButton()),
                                 static_cast<QWidget*>(pane->windowButton()),
                                 static_cast<QWidget*>(pane->gripButton()),
                                 static_cast<QWidget*>(pane->closeButton())}) {
            SCOPED_TRACE(control->accessibleName().toStdString());
            const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
            EXPECT_LT(at.right(), covered.left());
            EXPECT_FALSE(CoveredControls::isCovered(control));
        }
        // The log pane gone, the rail is back 12 points from the pane's right edge.
        menuAction(*w, QStringLiteral("Show Log Pane"))->trigger();
        settle();
        EXPECT_EQ(pane->rail()->geometry().right(), pane->width() - 12 - 1);
        delete w;
    }
}
