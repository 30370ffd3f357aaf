// Where the keyboard is when a window comes, that it can be seen there, and where it goes back
// to after a note: every window starts on a named first stop, and a note raised from a pop-out
// hands the keyboard back to that pop-out. (How clearly each stop is ringed: FocusRingsTest.)
#include "tests/app/support/WindowTestSupport.h"

#include "app/window/WindowToolbar.h"

#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/PlotPaneView.h"
#include "app/window/PopoutWindows.h"
#include "core/UserDefaults.h"
#include "settings/CaptureResultPane.h"
#include "settings/RpcRow.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/PlotSettingsWindow.h"
#include "sidebar/StreamSidebar.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MessageBoxAnswer.h"
#include "widgets/GraphControls.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

class FocusSeenTest : public WindowTest {
protected:
    RealWindowParts parts;

    void activate(QWidget* window) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QCoreApplication::processEvents();
    }
    QWidget* press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
        scheduler.runPending();
        QCoreApplication::processEvents();
        return QApplication::focusWidget();
    }
    static QString nameOf(QWidget* widget) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
        return element ? element->text(QAccessible::Name) : QString();
    }
    // A saved log for the windows to open (the core stand-in reads no bytes of it).
    QString savedLog() {
        const QString path = dir.filePath(QStringLiteral("run.vyr"));
        writeFile(path, "log");
        return path;
    }
};

const RpcInfo capture = makeSetting("/", "waveform.capture", "capture");

} // namespace

// A new window's picker starts on its device list, which says so with its ring; a saved log's
// window, opened or recovered, starts on its search field; a capture's window on Trigger, with
// the rail shown. None starts with nothing, or an unnamed pane, focused.
TEST_F(FocusSeenTest, EveryWindowStartsOnANamedFirstStop) {
    DocumentWindow* fresh = openNew();
    fresh->resize(1100, 760);
    activate(fresh);
    auto* picker = qobject_cast<DevicePicker*>(fresh->content().pickerLayer().card());
    ASSERT_TRUE(picker);
    auto* list = picker->findChild<QScrollArea*>();
    ASSERT_TRUE(list);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(nameOf(QApplication::focusWidget()), QStringLiteral("Devices"));

    DocumentController controller;
    openWindowsThrough(controller);
    const QString log = savedLog();
    const QString left =
        dir.filePath(QStringLiteral("Corvane-0A1B2C3D-0000-4000-8000-00000000F00D.vyr"));
    ASSERT_TRUE(QFile::copy(log, left));
    for (CorvaneDocument* document :
         {controller.openDocument(log), controller.openRecoveredRecording(left)}) {
        ASSERT_TRUE(document);
        auto* w = qobject_cast<DocumentWindow*>(controller.windowFor(document));
        ASSERT_TRUE(w);
        scheduler.runPending();
        activate(w);
        // The core reads the log and its devices: the search over its streams has the keyboard.
        w->bridge().handleStatusEvent(
            StatusEvent{QStringLiteral("inspection"), QStringLiteral("Inspecting")});
        w->bridge().handleMetadataDevices(MetadataEvent{{makeDevice(QStringLiteral("/"), {})}});
        scheduler.runPending();
        QCoreApplication::processEvents();
        auto* sidebar = w->findChild<StreamSidebar*>();
        ASSERT_TRUE(sidebar);
        EXPECT_EQ(QApplication::focusWidget(), sidebar->searchField())
            << document->displayName().toStdString();
    }
    closeWindows();

    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->bridge().handleMetadataDevices(MetadataEvent{{makeDevice(QStringLiteral("/"), {capture})}});
    scheduler.runPending();
    w->popOutCapture(capture);
    scheduler.runPending();
    // Held so that a key that closed the window stops the case.
    const QPointer<PopoutWindow> popout = w->popouts().capturePopout(capture.id());
    ASSERT_TRUE(popout);
    activate(popout);
    const QPointer<CaptureResultPane> pane = popout->findChild<CaptureResultPane*>();
    ASSERT_TRUE(pane);
    EXPECT_EQ(QApplication::focusWidget(), pane->triggerButton());
    EXPECT_EQ(nameOf(QApplication::focusWidget()), QStringLiteral("Trigger"));
    EXPECT_EQ(pane->rail()->contentOpacity(), 1.0);
    // Ringed: the window's focus counts as come by keyboard, as the style's ring asks.
    EXPECT_TRUE(popout->testAttribute(Qt::WA_KeyboardFocusChange));
    // Tab goes on from Trigger along the rail and round again.
    QStringList round;
    bool trigger = false;
    for (int i = 0; i < 8; ++i) {
        QWidget* now = press(popout, Qt::Key_Tab);
        ASSERT_TRUE(popout && pane) << "Tab closed the capture window";
        round << (now ? nameOf(now) : QStringLiteral("nothing"));
        trigger = trigger || now == pane->triggerButton();
    }
    EXPECT_TRUE(trigger) << round.join(", ").toStdString();
    EXPECT_GE(QSet<QString>(round.begin(), round.end()).size(), 2)
        << round.join(", ").toStdString();

    // A plot's window starts on its rail's first control, named and ringed.
    w->bridge().addPlotPane();
    scheduler.runPending();
    ASSERT_FALSE(w->bridge().plotPanes().empty());
    const std::int64_t paneId = w->bridge().plotPanes().front().id;
    w->popOutPlot(paneId);
    scheduler.runPending();
    PopoutWindow* plot = w->popouts().plotPopout(paneId);
    ASSERT_TRUE(plot);
    activate(plot);
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->window(), plot);
    EXPECT_FALSE(nameOf(first).isEmpty()) << first->metaObject()->className();
    EXPECT_TRUE(plot->testAttribute(Qt::WA_KeyboardFocusChange));
}

// A new window's picker closed with Escape (Ctrl+N, then Escape) leaves the window on a named
// first stop, ringed. With no device that round is the plot's rail and the toolbar, each entered
// once as in every window: Tab and Shift+Tab go from one's stop to the other's, and the arrows
// walk the rail's controls.
TEST_F(FocusSeenTest, ANewWindowsPickerClosedWithEscapeLeavesAFirstStop) {
    DocumentWindow* w = openNew();
    w->resize(1100, 760);
    activate(w);
    auto* picker = qobject_cast<DevicePicker*>(w->content().pickerLayer().card());
    ASSERT_TRUE(picker);
    press(w, Qt::Key_Escape);
    ASSERT_FALSE(w->isShowingDevicePicker());
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->window(), w);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(nameOf(first).isEmpty()) << first->metaObject()->className();
    EXPECT_TRUE(w->testAttribute(Qt::WA_KeyboardFocusChange));
    auto* pane = w->findChild<PlotPaneView*>();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->rail().isAncestorOf(first));
    QWidget* toolbar = w->findChild<WindowToolbar*>()->tabStop();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(press(w, Qt::Key_Tab), toolbar);
    EXPECT_EQ(press(w, Qt::Key_Tab), first);
    EXPECT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), toolbar);
    EXPECT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), first);
    // The arrows walk every control of the rail, each one shown and named, and come round.
    QSet<QWidget*> walked;
    for (int i = 0; i < 12; ++i) {
        QWidget* now = press(w, Qt::Key_Right);
        ASSERT_TRUE(now);
        EXPECT_TRUE(now->isVisible());
        EXPECT_FALSE(nameOf(now).isEmpty()) << now->metaObject()->className();
        walked.insert(now);
    }
    for (QWidget* control : {static_cast<QWidget*>(pane->toggle(QStringLiteral("Offset"))),
                             static_cast<QWidget*>(pane->toggle(QStringLiteral("Labels"))),
                             static_cast<QWidget*>(pane->toggle(QStringLiteral("FFT"))),
                             static_cast<QWidget*>(pane->windowButton()),
                             static_cast<QWidget*>(pane->grip()),
                             static_cast<QWidget*>(pane->closeButton())})
        EXPECT_TRUE(walked.contains(control)) << nameOf(control).toStdString();
}

// Preferences (Ctrl+,) with two windows open shows the sheet in both, but the window the user
// was in stays the active one, its sheet in front; the other window's sheet closing leaves the
// keyboard there; after Escape closes that sheet the keyboard is back in the same window, not in
// the other one.
TEST_F(FocusSeenTest, PreferencesKeepTheWindowTheUserWasIn) {
    DocumentWindow* untitled = openNew();
    untitled->setShowingDevicePicker(false);
    DocumentWindow* other = openNew();
    other->setShowingDevicePicker(false);
    activate(other);
    activate(untitled);
    const auto sheetOf = [](DocumentWindow* window) {
        return window->findChild<PlotSettingsWindow*>();
    };
    press(untitled, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return sheetOf(untitled) && sheetOf(other) && sheetOf(untitled)->isVisible() &&
               sheetOf(other)->isVisible();
    }));
    scheduler.runPending();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheetOf(untitled); }));
    EXPECT_EQ(QApplication::activeWindow(), sheetOf(untitled));

    // A window manager that focuses every window it maps hands the other sheet the keyboard
    // right after it appeared: the keyboard goes back to the sheet the user was in.
    ASSERT_TRUE(sheetOf(other) && sheetOf(untitled)) << "a sheet closed";
    activate(sheetOf(other));
    scheduler.runPending();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheetOf(untitled); }));
    EXPECT_EQ(QApplication::activeWindow(), sheetOf(untitled));

    // The other window's sheet closed from its title bar (the window manager asks it to close
    // without activating it) while the user is in this one: the keyboard stays here, and the
    // other window does not come forward.
    ASSERT_TRUE(sheetOf(other) && sheetOf(other)->windowHandle()) << "the other sheet closed";
    sheetOf(other)->windowHandle()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetOf(other); }));
    for (int turn = 0; turn < 3; ++turn) {
        scheduler.runPending();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(QApplication::activeWindow(), sheetOf(untitled));

    ASSERT_TRUE(sheetOf(untitled)) << "the sheet closed before Escape";
    press(sheetOf(untitled), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheetOf(untitled); }));
    scheduler.runPending();
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == untitled; }));
    EXPECT_EQ(QApplication::activeWindow(), untitled);
}

// A note raised by a key pressed in a pop-out comes over that pop-out, so that after its OK the
// keyboard is back in the pop-out, not in the document window behind it.
TEST_F(FocusSeenTest, ANoteRaisedFromAPopoutReturnsThereAfterOK) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->bridge().handleMetadataDevices(MetadataEvent{{makeDevice(QStringLiteral("/"), {capture})}});
    scheduler.runPending();
    activate(w);
    w->popOutCapture(capture);
    scheduler.runPending();
    const QPointer<PopoutWindow> popout = w->popouts().capturePopout(capture.id());
    ASSERT_TRUE(popout);
    activate(popout);
    QWidget* parentOfNote = nullptr;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget())
            parentOfNote = box->parentWidget();
    });
    watch.start();
    // File > Export... in a new document: there is nothing to export yet.
    const auto answer = answerNextMessageBox(QStringLiteral("OK"));
    press(popout, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(answer->seen);
    EXPECT_EQ(answer->question, QStringLiteral("There is nothing to export."));
    // Its window is the pop-out, to which the platform gives the keyboard back when it goes.
    ASSERT_TRUE(popout) << "the capture window closed";
    EXPECT_EQ(parentOfNote, popout.data());
}

// The desktop activates a log's window as it comes, before its streams are laid out: the
// keyboard still goes to the search field once they are, not to the first control the
// activation found in the Tab chain (a plot rail's button, shown without its ring).
TEST_F(FocusSeenTest, ALogWindowActivatedBeforeItsStreamsAreLaidOutStartsOnItsSearch) {
    DocumentController controller;
    openWindowsThrough(controller);
    const QString log = savedLog();
    CorvaneDocument* document = controller.openDocument(log);
    ASSERT_TRUE(document);
    auto* w = qobject_cast<DocumentWindow*>(controller.windowFor(document));
    ASSERT_TRUE(w);
    w->resize(1100, 760);
    activate(w);
    scheduler.runPending();
    w->bridge().handleStatusEvent(
        StatusEvent{QStringLiteral("inspection"), QStringLiteral("Inspecting")});
    w->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice()}});
    scheduler.runPending();
    QCoreApplication::processEvents();
    auto* sidebar = w->findChild<StreamSidebar*>();
    ASSERT_TRUE(sidebar);
    EXPECT_EQ(QApplication::focusWidget(), sidebar->searchField())
        << (QApplication::focusWidget() ? nameOf(QApplication::focusWidget()).toStdString()
                                        : std::string("nothing"));
}
