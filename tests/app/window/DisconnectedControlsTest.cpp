// After Device > Disconnect, no control sends to the device that is gone: the capture pane's
// automatic capture stops and the pane says the device is not connected (not that it has not
// answered), and the tray slider, its pop-out, the setting fields, switches, actions and the
// capture's Trigger take no input until a device is connected again.
#include "tests/app/support/MenuBarItems.h"
#include "tests/app/support/SettingsWindowFixture.h"

#include "app/window/DocumentContentView.h"
#include "app/window/PopoutWindows.h"
#include "app/window/WindowToolbar.h"
#include "settings/CaptureResultPane.h"
#include "widgets/GraphControls.h"

#include <QLabel>
#include <QPushButton>

namespace {

class DisconnectedControlsTest : public WindowSettingsTest {
protected:
    // The link as the core reports it.
    void linkStatus(const char* state) {
        window->bridge().handleStatusEvent({QString::fromLatin1(state), QString()});
        settle();
    }
    // Device > Disconnect, as the user chooses it.
    void disconnectFromMenu() {
        QAction* chosen = menuAction(*window, QStringLiteral("Disconnect"));
        ASSERT_TRUE(chosen);
        chosen->trigger();
        settle();
        // The core's answer to the disconnect.
        linkStatus("disconnected");
    }
    CaptureResultPane* capturePane() const { return shown<CaptureResultPane>(); }
    QStringList sentNames() const {
        QStringList names;
        for (const RecordedCall& call : calls)
            names << call.name;
        return names;
    }
    // A drag along the slider's track, as the user's mouse makes it.
    static void drag(QWidget* slider) {
        const int y = slider->height() / 2;
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(10, y));
        for (int x = 20; x < slider->width() - 10; x += 20)
            QTest::mouseMove(slider, QPoint(x, y));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 10, y));
    }

    const RpcInfo capture = setting("trace.capture", "capture", JSONValue::null());
};

} // namespace

// Capture with Auto on, then Device > Disconnect: no more capture calls, and 6 s later the pane
// says the device is not connected, with Auto off and its Trigger and Auto disabled.
TEST_F(DisconnectedControlsTest, AutoCaptureStopsAndThePaneSaysTheDeviceIsNotConnected) {
    connectDevice({capture});
    linkStatus("streaming");
    window->openCaptureView(capture);
    settle();
    CaptureResultPane* pane = capturePane();
    ASSERT_TRUE(pane);
    pane->rail()->setHovering(true);
    QTest::mouseClick(pane->autoButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(window->captureAutoEnabled());
    // The device answers a few captures; automatic capture goes on.
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(calls.empty());
        answer(calls.back(), true, JSONValue::null());
        scheduler.advanceSeconds(0.6);
        settle();
    }
    ASSERT_TRUE(pane->isAutoCaptureRunning());

    disconnectFromMenu();
    calls.clear();
    scheduler.advanceSeconds(6);
    settle();
    EXPECT_TRUE(calls.empty()) << sentNames().join(u' ').toStdString();
    EXPECT_FALSE(window->captureAutoEnabled());
    EXPECT_FALSE(pane->isAutoEnabled());
    EXPECT_FALSE(pane->isAutoCaptureRunning());
    EXPECT_FALSE(pane->autoButton()->isEnabled());
    EXPECT_FALSE(pane->triggerButton()->isEnabled());
    EXPECT_EQ(pane->emptyTitle()->text(), QStringLiteral("Not Connected"));
    EXPECT_EQ(pane->emptyDetail()->text(), QStringLiteral("The device is not connected."));

    // A device again: Trigger and Auto take input again.
    linkStatus("streaming");
    EXPECT_TRUE(pane->triggerButton()->isEnabled());
    EXPECT_TRUE(pane->autoButton()->isEnabled());
}

// After Device > Disconnect, every control that would send to the device takes no input: a
// drag of the tray slider and of its pop-out's slider, typing and Return in the slider's value
// field and in a setting field, a switch, an action button, a capture button, the settings'
// reload. Nothing is sent; once the device is back they act again.
TEST_F(DisconnectedControlsTest, ControlsThatCannotReachADeviceSendNothing) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    const RpcInfo samplerate = setting("samplerate", "u32", JSONValue::number(200));
    const RpcInfo enable = setting("enable", "bool", JSONValue::boolean(true));
    const RpcInfo reset = setting("reset", "unit", JSONValue::null());
    connectDevice({gain, samplerate, enable, reset, capture});
    linkStatus("streaming");
    window->toggleRPCSlider(gain);
    window->popOutSliderConfiguration(window->rpcSliders().front());
    settle();
    activate(window.get());
    settle();
    // A slider removed, or its window closed, is deleted: the case stops where it went.
    const QPointer<RPCSliderControlRow> tray = sliderRow("gain");
    ASSERT_TRUE(tray);
    PopoutWindow* popout = window->popouts().sliderPopout(gain.id());
    ASSERT_TRUE(popout);
    const QPointer<RPCSliderControlRow> popoutRow = popout->findChild<RPCSliderControlRow*>();
    ASSERT_TRUE(popoutRow);

    // Connected, a drag writes.
    calls.clear();
    drag(tray->slider());
    scheduler.advanceSeconds(1);
    settle();
    ASSERT_FALSE(calls.empty());

    disconnectFromMenu();
    ASSERT_TRUE(tray && popoutRow) << "the Disconnect took a slider away";
    calls.clear();
    drag(tray->slider());
    drag(popoutRow->slider());
    scheduler.advanceSeconds(1);
    settle();
    EXPECT_FALSE(tray->slider()->isEnabled());
    EXPECT_FALSE(popoutRow->slider()->isEnabled());

    typeInto(tray->valueField(), "2");
    press(Qt::Key_Return);
    press(Qt::Key_Up);
    typeInto(row("samplerate")->valueField(), "300");
    press(Qt::Key_Return);
    press(Qt::Key_Up);
    for (const char* name : {"enable", "reset", "trace.capture"}) {
        SCOPED_TRACE(name);
        QAbstractButton* button = row(QString::fromLatin1(name))->controlButton();
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    scheduler.advanceSeconds(6);
    settle();
    EXPECT_TRUE(calls.empty()) << sentNames().join(u' ').toStdString();
    EXPECT_EQ(row("samplerate")->valueField()->text(), QStringLiteral("200"));

    // The device is back: the same controls act again.
    linkStatus("streaming");
    ASSERT_TRUE(tray && popoutRow) << "a slider went while the device was away";
    EXPECT_TRUE(tray->slider()->isEnabled());
    EXPECT_TRUE(popoutRow->slider()->isEnabled());
    EXPECT_TRUE(row("reset")->controlButton()->isEnabled());
    typeInto(row("samplerate")->valueField(), "300");
    press(Qt::Key_Return);
    EXPECT_EQ(writes(), QStringList{QStringLiteral("samplerate=300")});
}

// The field holding the focus at a toolbar Disconnect greys like the others, without the
// selection that would say typing replaces its text, but keeps its focus ring: it keeps the
// keyboard, so no key lands elsewhere, and a keyboard user sees where that is. In a setting row,
// in the tray's slider and in a slider's own window. (How the ring stands out on a greyed field in
// both themes: FocusRingsTest.)
// An action or a switch holding the focus at Disconnect is disabled: the focus goes to the
// window's resting place, the search field, instead of on along the Tab round, where the next
// Space would press a control the user did not aim at.
TEST_F(DisconnectedControlsTest, TheSwitchOrActionHoldingTheFocusAtDisconnectHandsItToTheSearch) {
    const RpcInfo enable = setting("enable", "bool", JSONValue::boolean(true));
    const RpcInfo reset = setting("reset", "unit", JSONValue::null());
    for (const char* name : {"enable", "reset"}) {
        SCOPED_TRACE(name);
        connectDevice({enable, reset});
        linkStatus("streaming");
        activate(window.get());
        settle();
        QAbstractButton* control = row(QString::fromLatin1(name))->controlButton();
        ASSERT_TRUE(control);
        control->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(control->hasFocus());

        disconnectFromMenu();
        ASSERT_FALSE(control->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), window->content().restingFocusWidget());
        EXPECT_NE(window->content().restingFocusWidget(), nullptr);
    }
}

TEST_F(DisconnectedControlsTest, TheFieldHoldingTheFocusAtDisconnectGreysAndKeepsItsRing) {
    const RpcInfo offset = setting("offset", "i16", JSONValue::number(0));
    enum class Place { settingRow, tray, sliderWindow };
    for (Place place : {Place::settingRow, Place::tray, Place::sliderWindow}) {
        SCOPED_TRACE(int(place));
        connectDevice({offset});
        linkStatus("streaming");
        if (!window->rpcSliders().empty()) // the last case's
            window->toggleRPCSlider(offset);
        if (place != Place::settingRow)
            window->toggleRPCSlider(offset);
        if (place == Place::sliderWindow)
            window->popOutSliderConfiguration(window->rpcSliders().front());
        settle();
        QLineEdit* field = nullptr;
        if (place == Place::settingRow)
            field = row("offset")->valueField();
        else if (place == Place::tray)
            field = sliderRow("offset")->valueField();
        else if (PopoutWindow* popout = window->popouts().sliderPopout(offset.id()))
            if (auto* r = popout->findChild<RPCSliderControlRow*>())
                field = r->valueField();
        ASSERT_TRUE(field);
        activate(field->window());
        settle();
        QTest::mouseClick(field, Qt::LeftButton);
        press(Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(field->hasFocus());
        ASSERT_EQ(field->selectedText(), QStringLiteral("0"));

        activate(window.get());
        auto* bar = window->findChild<WindowToolbar*>();
        ASSERT_TRUE(bar);
        QTest::mouseClick(bar->widgetForAction(bar->connectAction()), Qt::LeftButton);
        settle();
        activate(field->window());
        settle();

        EXPECT_TRUE(field->hasFocus());
        EXPECT_FALSE(field->hasSelectedText());
        EXPECT_TRUE(field->isReadOnly());
        const QImage focused = field->grab().toImage();
        field->clearFocus();
        settle();
        EXPECT_FALSE(focused == field->grab().toImage())
            << "the focused field is drawn as an unfocused one: no ring shows where the focus is";
        field->setFocus(Qt::MouseFocusReason);
        settle();
        QTest::keyClicks(field, "5");
        EXPECT_EQ(field->text(), QStringLiteral("0"));

        if (place == Place::sliderWindow)
            window->popouts().sliderPopout(offset.id())->close();
        activate(window.get());
        settle();
    }
}
