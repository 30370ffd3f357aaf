#pragma once
// A real document window built with the application's own sidebar, slider tray, log pane and
// focus wiring, on virtual time, with a core that records the setting calls it is sent.
#include "tests/app/support/ApplicationStandIns.h"
#include "tests/settings/FakeSession.h"

#include "app/appearance/WindowPreferences.h"
#include "app/document/CorvaneCommands.h"
#include "app/document/CorvaneDocument.h"
#include "app/window/DocumentWindow.h"
#include "app/window/PopoutWindows.h"
#include "app/window/WindowParts.h"
#include "core/UserDefaults.h"
#include "settings/LogSidebar.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RPCValueSlider.h"
#include "settings/RpcFocusField.h"
#include "settings/RpcRow.h"
#include "settings/SettingsSidebarSections.h"
#include "settings/SettingsWidgets.h"
#include "settings/SteppableRPCField.h"
#include "sidebar/StreamSidebar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// A failed check prints the texts, not their bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

inline RpcInfo setting(const QString& name, const QString& argType, JSONValue value) {
    return makeRpc(QStringLiteral("/"), name, argType, true, true, std::move(value));
}

class WindowSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installWindowParts(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Typed numbers are written with a decimal point whatever the machine's locale; the
        // tests of a comma locale set one themselves.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        UserDefaults::useFile(dir.filePath(QStringLiteral("defaults.json")));
        document = std::make_unique<CorvaneDocument>(VyrLogDocument::makeNew(), QString());
        DocumentWindow::Options options;
        options.commands = &commands;
        options.scheduler = &scheduler;
        options.bridge = std::make_unique<BridgeClient>(
            scheduler, [this](BridgeClient&) -> std::unique_ptr<BridgeRuntime> {
                return std::make_unique<RecordingRuntime>(calls);
            });
        window = std::make_unique<DocumentWindow>(document.get(), std::move(options));
        // The fixture owns the window: a key that closes it (a fault) leaves it hidden for the
        // checks to see, instead of deleting it under the fixture's pointer.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->resize(1200, 800);
        window->show();
        window->setShowingDevicePicker(false);
        activate(window.get());
        settle();
        window->bridge().startIfNeeded();
    }
    void TearDown() override {
        window.reset();
        document.reset();
        QLocale::setDefault(machineLocale);
    }

    // A turn of the event loop: due work, layouts, and the widgets an arrangement left behind go.
    void settle() {
        scheduler.runPending();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void activate(QWidget* w) {
        QApplication::setActiveWindow(w);
        w->activateWindow();
    }

    // The window's item of the row's menu, chosen with the keyboard (Shift+F10, then Return).
    void chooseFromFieldMenu(QLineEdit* field, const QString& item) {
        QTest::keyClick(field, Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == item)
                chosen = action;
        ASSERT_TRUE(chosen);
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
        settle();
    }

    // The test device with these settings and streams, as the core describes it.
    void connectDevice(std::vector<RpcInfo> rpcs, std::vector<StreamInfo> streams = {}) {
        DeviceInfo device =
            makeDevice(QStringLiteral("/"), std::move(rpcs), QStringLiteral("Test"));
        device.url = QStringLiteral("sim://test");
        device.streams = std::move(streams);
        window->bridge().handleMetadataDevices(MetadataEvent{{device}});
        settle();
        calls.clear();
    }

    // The window's shown widget of a kind (an arrangement it left may still hold another).
    template <typename T> T* shown() const {
        for (T* widget : window->findChildren<T*>())
            if (widget->isVisible())
                return widget;
        return nullptr;
    }
    // The window's shown row of the setting, or its shown slider. A case cannot go on without
    // it: where the window shows none the lookup throws, gtest reports the case as failed and
    // the program goes on with the next one (a null pointer would end the program).
    RpcRow* row(const QString& name) const {
        for (RpcRow* r : window->findChildren<RpcRow*>())
            if (r->rpc().name == name && r->isVisible())
                return r;
        throw std::runtime_error("no setting row " + name.toStdString() + " on screen");
    }
    RPCSliderControlRow* sliderRow(const QString& name) const {
        if (RPCSliderControlRow* r = shownSliderRow(name))
            return r;
        throw std::runtime_error("no slider " + name.toStdString() + " on screen");
    }
    // The shown slider of the setting, or null.
    RPCSliderControlRow* shownSliderRow(const QString& name) const {
        for (RPCSliderControlRow* r : window->findChildren<RPCSliderControlRow*>())
            if (r->configuration().name == name && r->isVisible())
                return r;
        return nullptr;
    }
    QLineEdit* searchField() const {
        if (StreamSidebar* sidebar = shown<StreamSidebar>())
            return sidebar->searchField();
        throw std::runtime_error("no stream column on screen");
    }
    RpcFocusBinding& focusValue() const {
        return *window->findChild<RpcFocusBinding*>(QStringLiteral("windowFocus"));
    }

    // Clicks into a field, replaces its text by typing, as the user does.
    void typeInto(QLineEdit* field, const QString& text) {
        QTest::mouseClick(field, Qt::LeftButton);
        settle();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // A key pressed where the keyboard focus is, as the user does, and the turn that follows.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        QTest::keyClick(focused, Qt::Key(key), modifiers);
        settle();
    }
    // Tab (or Shift-Tab) until the window's focus value names the field, at most once around.
    void tabTo(const RpcFocusField& tag, bool backward = false) {
        for (int i = 0; i < 64 && focusValue().value() != tag; ++i)
            press(backward ? Qt::Key_Backtab : Qt::Key_Tab,
                  backward ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_EQ(focusValue().value(), tag);
    }

    // Right-clicks a widget with real mouse events; the menu that opens is read and dismissed
    // (a menu run in its own event loop as well as one that pops up and returns).
    QStringList rightClickMenu(QWidget* target) {
        QStringList titles;
        bool dismissed = false;
        QTimer::singleShot(0, target, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions())
                    if (!action->isSeparator())
                        titles << action->text();
                menu->close();
            }
            dismissed = true;
        });
        // Through the platform window, as the desktop delivers it: the press moves the focus by
        // the widgets' focus policies and brings the context menu request.
        QWidget* top = target->window();
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, Qt::NoModifier,
                          target->mapTo(top, target->rect().center()));
        for (int i = 0; i < 100 && !dismissed; ++i)
            QCoreApplication::processEvents();
        settle();
        // The desktop gives the activation back to the window when its popup closes; the
        // offscreen platform leaves no window active.
        if (QApplication::activeWindow() != top) {
            activate(top);
            settle();
        }
        return titles;
    }

    QStringList writes() const {
        QStringList out;
        for (const RecordedCall& call : calls)
            if (call.argument)
                out << call.name + u'=' + call.argumentText();
        return out;
    }
    QStringList reads() const {
        QStringList out;
        for (const RecordedCall& call : calls)
            if (!call.argument)
                out << call.name;
        return out;
    }

    // The core answers a call; a refused write carries the device's setting error.
    void answer(const RecordedCall& call, bool ok, std::optional<JSONValue> value,
                const QString& error = {}) {
        RpcResultEvent event;
        event.requestId = call.requestId;
        event.ok = ok;
        event.route = call.route;
        event.name = call.name;
        event.value = std::move(value);
        if (!error.isEmpty())
            event.error = error;
        window->bridge().handleRpcResult(event);
        settle();
    }

    const QLocale machineLocale;
    QTemporaryDir dir;
    ManualScheduler scheduler;
    CorvaneCommands commands;
    std::vector<RecordedCall> calls;
    std::unique_ptr<CorvaneDocument> document;
    std::unique_ptr<DocumentWindow> window;
};
