// Keyboard use of a window with the application's real parts: where Tab may take the focus,
// what Return and Space do on a focused button, and that the focus can be seen.
#include "WindowTestSupport.h"

#include "app/DevicePickerLayer.h"
#include "app/DocumentContentView.h"
#include "app/ExportFlow.h"
#include "app/PlotArea.h"
#include "app/PlotPaneView.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerController.h"
#include "sidebar/DevicePickerRows.h"
#include "sidebar/StreamRows.h"
#include "sidebar/StreamSidebar.h"
#include "widgets/GraphControls.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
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
    DevicePicker* picker = pickerOf(w);
    ASSERT_TRUE(picker);
    const auto tabRound = [&](Qt::KeyboardModifiers modifiers) {
        std::set<QWidget*> reached;
        for (int i = 0; i < 30; ++i) {
            press(w, Qt::Key_Tab, modifiers);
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

// Return (and Enter, and Space) on a focused button press that button: on a remembered row's
// "Edit URL" it opens the URL editor and connects nothing.
TEST_F(KeyboardFocusTest, ReturnOrSpaceOnAFocusedButtonPressesIt) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        DocumentWindow* w = openActive();
        DevicePicker* picker = pickerOf(w);
        ASSERT_TRUE(picker);
        DevicePickerRow* row = picker->rowFor(QStringLiteral("tcp://10.0.0.7:5555"));
        ASSERT_TRUE(row);
        row->editButton()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(row->editButton()->hasFocus());
        press(w, key);
        EXPECT_EQ(picker->controller().editingRememberedURL(),
                  std::optional<QString>(QStringLiteral("tcp://10.0.0.7:5555")))
            << int(key);
        EXPECT_EQ(w->bridge().connectionProgress().phase, ConnectionProgress::Phase::idle)
            << int(key);
        delete w;
    }
}

// A pane's rail is hidden until the pointer is over the pane: Tab through the whole window
// never lands on one of its controls (the "Close plot" button among them).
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
    for (int i = 0; i < 60; ++i) {
        press(w, Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        for (PlotPaneView* view : views)
            EXPECT_FALSE(focus && view->rail().isAncestorOf(focus))
                << "Tab " << i + 1 << " reached " << focus->accessibleName().toStdString();
    }
    // Shown under the pointer, the rail's controls are there for the keyboard too.
    views[0]->rail().setHovering(true);
    views[0]->closeButton()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(views[0]->closeButton()->hasFocus());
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
// around it) and a stream's disclosure chevron (a ring around the chevron, clear of its symbol).
TEST_F(KeyboardFocusTest, FocusedControlsShowIt) {
    DocumentWindow* w = openActive();
    const auto key = [&](Qt::Key k) { press(w, k); };
    DevicePicker* picker = pickerOf(w);
    ASSERT_TRUE(picker);
    auto* list = picker->findChild<QScrollArea*>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(tabTo(w, list, key));
    const QImage focusedList = list->grab().toImage();
    press(w, Qt::Key_Tab);
    ASSERT_FALSE(list->hasFocus());
    EXPECT_NE(focusedList, list->grab().toImage());

    w->setShowingDevicePicker(false);
    DeviceInfo device = makeDevice(QStringLiteral("/"), {});
    StreamInfo stream;
    stream.streamId = 1;
    stream.name = QStringLiteral("Motion");
    stream.nColumns = 1;
    stream.columns.push_back(ColumnInfo{{QStringLiteral("/"), 1, 0},
                                        QStringLiteral("x"),
                                        {},
                                        QStringLiteral("f32"),
                                        {},
                                        std::nullopt});
    device.streams.push_back(stream);
    w->bridge().handleMetadataDevices(MetadataEvent{{device}});
    scheduler.runPending();
    QCoreApplication::processEvents();
    auto* row = w->findChild<StreamHeaderRow*>();
    ASSERT_TRUE(row);
    QToolButton* chevron = row->disclosureButton();
    const QImage plain = chevron->grab().toImage();
    ASSERT_TRUE(tabTo(w, chevron, key));
    EXPECT_TRUE(edgesDiffer(plain, chevron->grab().toImage()));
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
    int told = 0;
    w->exportFlow().tellNothingToExport = [&] { ++told; };
    auto* search = w->findChild<StreamSidebar*>()->searchField();
    search->installEventFilter(new EmacsStyleEndOfLine(search));
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(search->hasFocus());
    press(w, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(search->hasFocus());
}
