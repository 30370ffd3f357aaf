// Keyboard use of a window with the application's real parts: where Tab may take the focus,
// what Return and Space do on a focused button, that the focus can be seen, and where it goes
// when the device picker leaves.
#include "tests/app/support/WindowTestSupport.h"

#include "app/appearance/Theme.h"
#include "app/appearance/WindowPreferences.h"
#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/ExportFlow.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "app/window/PopoutWindows.h"
#include "core/UserDefaults.h"
#include "settings/LogSidebar.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RpcRow.h"
#include "settings/SteppableRPCField.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerController.h"
#include "sidebar/DevicePickerRows.h"
#include "sidebar/StreamRows.h"
#include "sidebar/StreamSidebar.h"
#include "widgets/GraphControls.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <functional>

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
// around it), a stream's disclosure chevron (a ring around the chevron, clear of its symbol), a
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
    QToolButton* chevron = row->disclosureButton();
    const QImage plain = chevron->grab().toImage();
    ASSERT_TRUE(tabTo(w, chevron, key));
    EXPECT_TRUE(edgesDiffer(plain, chevron->grab().toImage()));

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
// Once the loop runs it holds one stream sidebar: the narrow layout's, hidden, must not stay
// behind to take the search field's focus.
TEST_F(KeyboardFocusTest, FirstWindowKeepsNoHiddenSidebar) {
    documents.push_back(std::make_unique<CorvaneDocument>(VyrLogDocument::makeNew(), QString()));
    DocumentWindow* w = makeWindow(documents.back().get());
    w->show();
    // The application's event loop, from outside which all of the above happened.
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(w->findChildren<StreamSidebar*>().size(), 1u);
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
