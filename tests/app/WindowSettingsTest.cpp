// The settings side of a real document window, built with the application's own sidebar, slider
// tray, log pane and focus wiring: the log pane's Clear and the settings' Reload, typed values
// and Return, a device that refuses a write, focus that leaves for another window or a popup,
// and Tab outside the window's chain.
#include "../settings/FakeSession.h"

#include "app/CorvaneCommands.h"
#include "app/CorvaneDocument.h"
#include "app/DocumentWindow.h"
#include "app/WindowParts.h"
#include "app/WindowPreferences.h"
#include "core/UserDefaults.h"
#include "settings/LogSidebar.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RpcFocusField.h"
#include "settings/RpcRow.h"
#include "settings/SettingsSidebarSections.h"
#include "settings/SteppableRPCField.h"
#include "sidebar/StreamSidebar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <optional>
#include <vector>

namespace {

RpcInfo setting(const QString& name, const QString& argType, JSONValue value) {
    return makeRpc(QStringLiteral("/"), name, argType, true, true, std::move(value));
}

class WindowSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installWindowParts(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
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

    void connectDevice(std::vector<RpcInfo> rpcs) {
        DeviceInfo device =
            makeDevice(QStringLiteral("/"), std::move(rpcs), QStringLiteral("Test"));
        device.url = QStringLiteral("sim://test");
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
    RpcRow* row(const QString& name) const {
        for (RpcRow* r : window->findChildren<RpcRow*>())
            if (r->rpc().name == name && r->isVisible())
                return r;
        return nullptr;
    }
    RPCSliderControlRow* sliderRow(const QString& name) const {
        for (RPCSliderControlRow* r : window->findChildren<RPCSliderControlRow*>())
            if (r->configuration().name == name && r->isVisible())
                return r;
        return nullptr;
    }
    QLineEdit* searchField() const { return shown<StreamSidebar>()->searchField(); }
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

    QTemporaryDir dir;
    ManualScheduler scheduler;
    CorvaneCommands commands;
    std::vector<RecordedCall> calls;
    std::unique_ptr<CorvaneDocument> document;
    std::unique_ptr<DocumentWindow> window;
};

} // namespace

TEST_F(WindowSettingsTest, LogPaneClearEmptiesTheList) {
    UserDefaults::shared().setValue(WindowPreferences::showLogPanel, true);
    settle();
    window->bridge().appendLogMessage("/", 1.0, "first");
    window->bridge().appendLogMessage("/", 2.0, "second");
    auto* pane = shown<LogSidebar>();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->clearButton()->isVisible());
    ASSERT_TRUE(pane->clearButton()->isEnabled());

    QTest::mouseClick(pane->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(window->bridge().logMessages().empty());
    EXPECT_TRUE(pane->showsEmptyState());
    EXPECT_FALSE(pane->clearButton()->isEnabled());
}

TEST_F(WindowSettingsTest, ReloadOfferGoesAwayAndReadsTheSettings) {
    connectDevice({setting("gain", "f32", JSONValue::number(1.5))});
    window->bridge().handleRpcInvalidated(RpcInvalidatedEvent{});
    auto* sections = shown<SettingsSidebarSections>();
    ASSERT_TRUE(sections);
    QToolButton* reload = sections->reloadButton();
    ASSERT_TRUE(reload->isVisible());

    QTest::mouseClick(reload, Qt::LeftButton);
    settle();
    EXPECT_FALSE(reload->isVisible());
    EXPECT_FALSE(window->bridge().rpcCacheNeedsReload());
    EXPECT_EQ(reads(), QStringList{"gain"});
}

// A value the device's type cannot hold is shown at once, refused by the device, and then read
// back: the row ends up showing the device's own value again, and the error is recorded.
TEST_F(WindowSettingsTest, RefusedWriteShowsTheDevicesValueAgain) {
    struct Case {
        const char* name;
        const char* argType;
        double deviceValue;
        const char* typed;
        const char* sent;
        const char* shownAfter;
        int writesOnLeaving; // a float's draft differs from its three-decimal value text
    };
    const Case cases[] = {
        {"led.brightness", "u8", 128, "329", "329", "128", 1},
        {"trim", "i8", -5, "-200", "-200", "-5", 1},
        {"span", "i16", 7, "40000", "40000", "7", 1},
        {"gain", "f32", 1.5, "1e39", "1e+39", "1.500", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connectDevice({setting(c.name, c.argType, JSONValue::number(c.deviceValue))});
        RpcRow* r = row(c.name);
        ASSERT_TRUE(r);
        SteppableRPCField* field = r->valueField();
        ASSERT_TRUE(field && field->isVisible());
        EXPECT_EQ(field->text(), c.shownAfter);

        typeInto(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_EQ(writes(), QStringList{QString::fromLatin1(c.name) + u'=' + c.sent});
        settle(); // the written value is shown at once
        EXPECT_EQ(window->bridge().rpc("/", c.name)->value, JSONValue::number(std::stod(c.typed)));

        // Leaving the field after Return sends an integer's text no more; a float's text
        // differs from the value's three-decimal text and goes once more.
        QTest::mouseClick(searchField(), Qt::LeftButton);
        settle();
        ASSERT_EQ(writes().size(), c.writesOnLeaving);

        // The device refuses each write; the answer to the newest one brings the readback.
        const QString error = QStringLiteral("Value out of range for ") + c.argType;
        const std::vector<RecordedCall> sent = calls;
        for (const RecordedCall& call : sent)
            answer(call, false, std::nullopt, error);
        EXPECT_EQ(window->bridge().errors().last(),
                  "/ " + QString::fromLatin1(c.name) + ": " + error);
        ASSERT_EQ(reads(), QStringList{c.name});
        answer(calls.back(), true, JSONValue::number(c.deviceValue));
        EXPECT_EQ(window->bridge().rpc("/", c.name)->value, JSONValue::number(c.deviceValue));
        EXPECT_EQ(field->text(), c.shownAfter);
        EXPECT_EQ(r->committedArgument(), c.shownAfter);
    }
}

// While the field keeps the window's focus, a refused value stays as the user's draft; when
// the focus then leaves, the draft differs from the device's value and is sent once more.
TEST_F(WindowSettingsTest, RefusedWriteKeepsTheDraftWhileTheFieldIsFocused) {
    connectDevice({setting("led.brightness", "u8", JSONValue::number(128))});
    SteppableRPCField* field = row("led.brightness")->valueField();
    typeInto(field, "329");
    QTest::keyClick(field, Qt::Key_Return);
    answer(calls.back(), false, std::nullopt, "Value out of range for u8");
    answer(calls.back(), true, JSONValue::number(128));
    EXPECT_EQ(field->text(), "329");
    EXPECT_TRUE(field->hasFocus());

    calls.clear();
    QTest::mouseClick(searchField(), Qt::LeftButton);
    settle();
    EXPECT_EQ(writes(), QStringList{"led.brightness=329"});
    answer(calls.back(), false, std::nullopt, "Value out of range for u8");
    scheduler.advance(std::chrono::seconds(2)); // readbacks of one setting are 2 s apart
    ASSERT_EQ(reads(), QStringList{"led.brightness"});
    answer(calls.back(), true, JSONValue::number(128));
    EXPECT_EQ(field->text(), "128");
}

// Switching to another window or opening a popup does not end editing: nothing is written and
// the window keeps its focus value; Tab then ends editing and writes the draft.
TEST_F(WindowSettingsTest, FocusLeavingForAnotherWindowOrAPopupWritesNothing) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({gain, setting("rate", "u32", JSONValue::number(10))});
    window->toggleRPCSlider(gain);
    settle();
    ASSERT_TRUE(sliderRow("gain"));

    struct Case {
        const char* what;
        QLineEdit* field;
        RpcFocusField tag;
    };
    const Case cases[] = {
        {"setting field", row("gain")->valueField(), RpcFocusField::rpc("/#gain")},
        {"slider value field", sliderRow("gain")->valueField(), RpcFocusField::slider("/#gain")},
    };
    QWidget otherWindow;
    otherWindow.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.field->isVisible());
        typeInto(c.field, "2.2");
        ASSERT_EQ(focusValue().value(), c.tag);
        calls.clear();

        activate(&otherWindow);
        settle();
        EXPECT_TRUE(writes().isEmpty());
        EXPECT_EQ(focusValue().value(), c.tag);
        activate(window.get());
        settle();
        EXPECT_TRUE(c.field->hasFocus());

        QMenu popup(window.get());
        popup.addAction(QStringLiteral("Something"));
        popup.popup(c.field->mapToGlobal(QPoint(0, 0)));
        settle();
        popup.close();
        settle();
        EXPECT_TRUE(writes().isEmpty());
        EXPECT_EQ(focusValue().value(), c.tag);
        EXPECT_EQ(c.field->text(), "2.2");

        QTest::keyClick(c.field, Qt::Key_Tab);
        settle();
        EXPECT_EQ(writes(), QStringList{"gain=2.2"});
        EXPECT_NE(focusValue().value(), c.tag);
    }
}

// Once the search field loses the focus to a field outside the chain (a slider's Min field),
// the window's focus value is none and Tab there is passed on, not taken over by the chain.
TEST_F(WindowSettingsTest, TabInAFieldOutsideTheChainIsPassedOn) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({gain});
    window->toggleRPCSlider(gain);
    settle();
    QLineEdit* minimum = sliderRow("gain")->minimumField();
    SteppableRPCField* settingField = row("gain")->valueField();
    ASSERT_TRUE(minimum->isVisible());

    QTest::mouseClick(searchField(), Qt::LeftButton);
    settle();
    EXPECT_EQ(focusValue().value(), RpcFocusField::search());

    QTest::mouseClick(minimum, Qt::LeftButton);
    settle();
    EXPECT_TRUE(minimum->hasFocus());
    EXPECT_EQ(focusValue().value(), std::nullopt);

    QTest::keyClick(minimum, Qt::Key_Tab);
    settle();
    EXPECT_FALSE(minimum->hasFocus()); // the platform moved the focus on
    EXPECT_FALSE(settingField->hasFocus());
    EXPECT_NE(focusValue().value(), RpcFocusField::rpc("/#gain"));

    // Switching windows from the search field keeps its focus value, so Tab goes on in the chain.
    QTest::mouseClick(searchField(), Qt::LeftButton);
    settle();
    QWidget otherWindow;
    otherWindow.show();
    activate(&otherWindow);
    settle();
    activate(window.get());
    settle();
    EXPECT_EQ(focusValue().value(), RpcFocusField::search());
    QTest::keyClick(searchField(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(focusValue().value(), RpcFocusField::rpc("/#gain"));
    EXPECT_TRUE(settingField->hasFocus());
}
