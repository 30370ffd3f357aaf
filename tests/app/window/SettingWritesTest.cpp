// What leaves a setting field or a slider for the device, in a real window: only what the user
// typed and can see. A text the user did not change writes nothing; a field that is not being
// edited shows the device's value; a hidden field takes no focus, no typing and writes nothing;
// a value the device did not take is said in the status bar and the field, or the switch, shows
// what the device holds; a Disconnect drops the drafts; stepped numbers keep their form while the
// device answers; a key meant for the preferences window stays there.
#include "tests/app/support/SettingsWindowFixture.h"

#include "app/window/DocumentContentView.h"
#include "app/window/WindowStatusBar.h"
#include "app/window/WindowToolbar.h"
#include "settings/RPCFavorites.h"
#include "sidebar/PlotSettingsWindow.h"
#include "sidebar/PreferenceListRows.h"
#include "sidebar/PreferenceRules.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QWindow>

namespace {

class SettingWritesTest : public WindowSettingsTest {
protected:
    // The writes of the calls sent from here on.
    void startRecording() { calls.clear(); }

    // The key as the desktop delivers it: to the window in front, which hands it on.
    void pressInWindow(QWidget* top, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(top->windowHandle(), Qt::Key(key), modifiers);
        settle();
    }

    // The setting whose value field (a setting row's or a slider's) the widget is, or nothing.
    QString settingOfField(const QWidget* widget) const {
        for (RpcRow* r : window->findChildren<RpcRow*>())
            if (r->valueField() && r->valueField() == widget)
                return r->rpc().name;
        for (RPCSliderControlRow* r : window->findChildren<RPCSliderControlRow*>())
            if (r->valueField() == widget)
                return r->configuration().name;
        return {};
    }

    WindowStatusBar& statusBar() const { return window->content().statusBar(); }
    bool statusBarShown() const { return statusBar().isVisibleTo(window.get()); }
    QString statusText() const { return statusBar().statusText()->text(); }

    // A streaming connection, as the core reports it.
    void streaming() {
        window->bridge().handleStatusEvent(
            {QStringLiteral("streaming"), QStringLiteral("Streaming")});
        settle();
    }
};

} // namespace

// A text the user did not change writes nothing when the focus leaves: a value set in the
// setting's slider window while the setting field kept the window's focus, and a value the device
// reported meanwhile, both show in the field, and Tab then sends nothing back.
TEST_F(SettingWritesTest, AStaleTextIsNeverWrittenBack) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(3.5));
    connectDevice({gain, setting("samplerate", "u32", JSONValue::number(200))});
    SteppableRPCField* field = row("gain")->valueField();
    QTest::mouseClick(field, Qt::LeftButton);
    settle();
    ASSERT_EQ(focusValue().value(), RpcFocusField::rpc("/#gain"));

    // Open Slider in Window, from the field by the keyboard; 2 is set there and taken.
    chooseFromFieldMenu(field, "Open Slider in Window");
    const QPointer<PopoutWindow> popout = window->popouts().sliderPopout(gain.id());
    ASSERT_TRUE(popout);
    activate(popout);
    settle();
    const QPointer<RPCSliderControlRow> slider = popout->findChild<RPCSliderControlRow*>();
    ASSERT_TRUE(slider);
    startRecording();
    typeInto(slider->valueField(), "2");
    ASSERT_TRUE(slider) << "the slider window closed";
    QTest::keyClick(slider->valueField(), Qt::Key_Return);
    ASSERT_EQ(writes(), QStringList{"gain=2"});
    answer(calls.back(), true, JSONValue::number(2));
    EXPECT_EQ(field->text(), "2.000");

    // Ctrl+W closes the slider window; the setting field has the focus again.
    ASSERT_TRUE(popout) << "the slider window closed before Ctrl+W";
    pressInWindow(popout, Qt::Key_W, Qt::ControlModifier);
    activate(window.get());
    settle();
    EXPECT_FALSE(window->popouts().sliderPopout(gain.id()));
    ASSERT_TRUE(field->hasFocus());
    press(Qt::Key_Tab);
    EXPECT_EQ(writes(), QStringList{"gain=2"});
    EXPECT_NE(focusValue().value(), RpcFocusField::rpc("/#gain"));

    // The same with a value the device reports while the field has the focus.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(field->hasFocus());
    startRecording();
    window->bridge().callRpc(*window->bridge().rpc("/", "gain"), std::nullopt, true);
    answer(calls.back(), true, JSONValue::number(4.25));
    EXPECT_EQ(field->text(), "4.250");
    EXPECT_EQ(field->selectedText(), "4.250"); // typing replaces it
    press(Qt::Key_Tab);
    EXPECT_TRUE(writes().isEmpty());
}

// A field that is not being edited shows the device's text: after a Tab write of a float, and
// after Return once the device has answered (its text selected, so typing replaces it); leaving
// the field then writes nothing more.
TEST_F(SettingWritesTest, AFieldNotBeingEditedShowsTheDevicesText) {
    connectDevice({setting("samplerate", "u32", JSONValue::number(200)),
                   setting("gain", "f32", JSONValue::number(1.5))});
    SteppableRPCField* field = row("gain")->valueField();

    QTest::mouseClick(searchField(), Qt::LeftButton);
    settle();
    tabTo(RpcFocusField::rpc("/#gain"), true);
    QTest::keyClicks(field, "2.5");
    press(Qt::Key_Tab);
    EXPECT_EQ(writes(), QStringList{"gain=2.5"});
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(field->text(), "2.500");

    startRecording();
    typeInto(field, "0.75");
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    ASSERT_EQ(writes(), QStringList{"gain=0.75"});
    answer(calls.back(), true, JSONValue::number(0.75));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), "0.750");
    EXPECT_EQ(field->selectedText(), "0.750");
    QTest::mouseClick(searchField(), Qt::LeftButton);
    settle();
    EXPECT_EQ(writes(), QStringList{"gain=0.75"});
}

// After Return the device's answer leaves the field's text selected also when it reads as what
// was typed (a whole number, a float typed as the device writes it), in a setting field and in
// a slider's value field: the next digit typed replaces the value instead of joining it.
TEST_F(SettingWritesTest, AnAnswerThatReadsAsTheTypedTextIsSelectedToo) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({setting("led.brightness", "u8", JSONValue::number(128)), gain});
    window->toggleRPCSlider(gain);
    settle();
    ASSERT_TRUE(sliderRow("gain"));

    struct Case {
        const char* what;
        QLineEdit* field;
        const char* typed;
        JSONValue taken;
        const char* replaced;
    };
    const Case cases[] = {
        {"setting field", row("led.brightness")->valueField(), "55", JSONValue::number(55),
         "led.brightness=6"},
        {"slider value field", sliderRow("gain")->valueField(), "2.000", JSONValue::number(2),
         "gain=6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        typeInto(c.field, c.typed);
        startRecording();
        QTest::keyClick(c.field, Qt::Key_Return);
        settle();
        ASSERT_EQ(calls.size(), 1u);
        answer(calls.back(), true, c.taken);
        EXPECT_TRUE(c.field->hasFocus());
        EXPECT_EQ(c.field->text(), c.typed);
        EXPECT_EQ(c.field->selectedText(), c.typed);

        // The keypad's Enter writes as Return does.
        startRecording();
        QTest::keyClicks(c.field, "6");
        QTest::keyClick(c.field, Qt::Key_Enter, Qt::KeypadModifier);
        settle();
        EXPECT_EQ(writes(), QStringList{c.replaced});
    }
}

// Return with a value the device does not take: a text that is no value of the setting's type
// goes out as a read, a value out of the setting's range is refused by the device. Either way the
// status bar says which setting was not set and why, and once the device has answered the field
// shows what the device holds, selected; the message goes when a value of that setting is taken.
TEST_F(SettingWritesTest, AValueTheDeviceDidNotTakeIsSaid) {
    struct Case {
        const char* name;
        const char* argType;
        double deviceValue;
        const char* typed;
        bool sentAsWrite;
        const char* deviceError; // a refused write
        const char* status;
        const char* shownAfter;
    };
    const Case cases[] = {
        {"gain", "f32", 1.5, "abc", false, "", "gain was not set: \"abc\" is not a number",
         "1.500"},
        {"led.brightness", "u8", 128, "12abc", false, "",
         "led.brightness was not set: \"12abc\" is not a whole number", "128"},
        {"samplerate", "u16<Hz>", 200, "2.5", false, "",
         "samplerate was not set: \"2.5\" is not a whole number", "200"},
        {"led.brightness", "u8", 128, "329", true,
         "Value 329 is out of range for led.brightness (u8: 0 ... 255)",
         "led.brightness was not set: Value 329 is out of range for led.brightness (u8: 0 ... 255)",
         "128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        connectDevice({setting(c.name, c.argType, JSONValue::number(c.deviceValue))});
        streaming();
        ASSERT_FALSE(statusBarShown());
        SteppableRPCField* field = row(c.name)->valueField();
        typeInto(field, c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls.back().argument.has_value(), c.sentAsWrite);
        if (c.sentAsWrite)
            answer(calls.back(), false, std::nullopt, c.deviceError);
        else
            answer(calls.back(), true, JSONValue::number(c.deviceValue));
        EXPECT_TRUE(statusBarShown());
        EXPECT_EQ(statusText(), c.status);
        // The device is still connected: the toolbar's button still disconnects.
        EXPECT_TRUE(ToolbarState::compute(window->findChild<WindowToolbar*>()->inputs())
                        .connectDisconnects);
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->text(), c.shownAfter);
        EXPECT_EQ(field->selectedText(), c.shownAfter);

        // Typing replaces the shown value; a value the device takes ends the message.
        startRecording();
        QTest::keyClicks(field, "7");
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        ASSERT_EQ(writes(), QStringList{QString::fromLatin1(c.name) + "=7"});
        answer(calls.back(), true, JSONValue::number(7));
        EXPECT_FALSE(statusBarShown());
        EXPECT_EQ(statusText(), "Streaming");
    }
}

// Where the user's locale writes decimals with a comma, "2,5" in a float field is 2.5; in a whole
// number field it is refused with a message, never silently.
TEST_F(SettingWritesTest, ACommaDecimalIsReadWhereTheLocaleWritesOne) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    connectDevice({setting("gain", "f32", JSONValue::number(1.5)),
                   setting("samplerate", "u32", JSONValue::number(200))});
    streaming();
    typeInto(row("gain")->valueField(), "2,5");
    QTest::keyClick(row("gain")->valueField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(writes(), QStringList{"gain=2.5"});
    EXPECT_FALSE(statusBarShown());

    startRecording();
    typeInto(row("samplerate")->valueField(), "2,5");
    QTest::keyClick(row("samplerate")->valueField(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(reads(), QStringList{"samplerate"});
    EXPECT_EQ(statusText(), "samplerate was not set: \"2,5\" is not a whole number");
    QLocale::setDefault(previous);
}

// No hidden control takes the focus or the typing, and a field hidden while it holds a draft
// writes nothing: the stream column hidden (Ctrl+Alt+S), distraction-free (Ctrl+Alt+F). Tab goes
// on among the shown fields; what is typed reaches only the setting whose shown field has the
// focus.
TEST_F(SettingWritesTest, HiddenFieldsTakeNoFocusNorTypingAndWriteNothing) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({gain, setting("samplerate", "u32", JSONValue::number(200)),
                   setting("led.brightness", "u8", JSONValue::number(128))});
    window->toggleRPCSlider(gain);
    settle();

    struct Case {
        const char* what;
        std::function<void()> hide;
        std::function<void()> showAgain;
    };
    const Case cases[] = {
        {"stream column hidden",
         [&] { pressInWindow(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier); },
         [&] { pressInWindow(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier); }},
        {"distraction-free",
         [&] { pressInWindow(window.get(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier); },
         [&] { pressInWindow(window.get(), Qt::Key_F, Qt::ControlModifier | Qt::AltModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SteppableRPCField* field = row("samplerate")->valueField();
        ASSERT_TRUE(field);
        typeInto(field, "42");
        startRecording();

        c.hide();
        settle();
        EXPECT_FALSE(field->isVisible());
        EXPECT_TRUE(writes().isEmpty());
        const auto focusShown = [] {
            QWidget* focused = QApplication::focusWidget();
            return !focused || focused->isVisible();
        };
        EXPECT_TRUE(focusShown());

        // The slider's fields are the ones shown: Tab goes along them, Shift-Tab back, never
        // onto a hidden field.
        RPCSliderControlRow* slider = sliderRow("gain");
        ASSERT_TRUE(slider);
        // From the window, where the focus rests, Tab comes to the slider's first field.
        for (int i = 0; i < 8 && QApplication::focusWidget() != slider->minimumField(); ++i) {
            pressInWindow(window.get(), Qt::Key_Tab);
            ASSERT_TRUE(QApplication::focusWidget() && QApplication::focusWidget()->isVisible());
        }
        ASSERT_EQ(QApplication::focusWidget(), slider->minimumField());
        struct Step {
            int key;
            QWidget* reached;
        };
        const Step steps[] = {
            {Qt::Key_Tab, slider->valueField()},     {Qt::Key_Tab, slider->maximumField()},
            {Qt::Key_Backtab, slider->valueField()}, {Qt::Key_Backtab, slider->minimumField()},
            {Qt::Key_Tab, slider->valueField()},
        };
        for (const Step& step : steps) {
            pressInWindow(window.get(), step.key,
                          step.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget* focused = QApplication::focusWidget();
            EXPECT_EQ(focused, step.reached)
                << (step.key == Qt::Key_Tab ? "Tab" : "Shift-Tab") << " reached "
                << (focused ? focused->metaObject()->className() : "nothing") << " "
                << settingOfField(focused).toStdString();
        }
        // What is typed goes to the slider's value field, and only there.
        pressInWindow(window.get(), Qt::Key_9);
        pressInWindow(window.get(), Qt::Key_Return);
        EXPECT_EQ(writes(), QStringList{"gain=9"});

        c.showAgain();
        settle();
        connectDevice({gain, setting("samplerate", "u32", JSONValue::number(200)),
                       setting("led.brightness", "u8", JSONValue::number(128))});
        activate(window.get());
        settle();
    }
}

// A focused field that goes away (the stream column hidden with Ctrl+Alt+S, its slider removed)
// leaves the focus at rest: on the search field while it is shown, else on the window's first
// stop still shown (here the toolbar's), never on a field that the next Return would write. Narrowing the window to 500 keeps a
// visible draft: the same field in the narrow arrangement takes it, with the focus, and Return
// writes it.
TEST_F(SettingWritesTest, AFocusedFieldThatGoesAwayLeavesTheFocusAtRest) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({gain, setting("fan.enabled", "bool", JSONValue::boolean(true))});
    const auto atRest = [&] {
        QWidget* focused = QApplication::focusWidget();
        StreamSidebar* sidebar = shown<StreamSidebar>();
        return focused && focused->isVisible() &&
               ((sidebar && focused == sidebar->searchField()) ||
                focused == window->content().firstStop());
    };
    const auto focusedKind = [] {
        QWidget* focused = QApplication::focusWidget();
        return std::string(focused ? focused->metaObject()->className() : "nothing");
    };

    typeInto(row("gain")->valueField(), "9");
    startRecording();
    pressInWindow(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    settle();
    EXPECT_TRUE(atRest()) << focusedKind();
    QWidget* rest = QApplication::focusWidget();
    pressInWindow(window.get(), Qt::Key_Return);
    pressInWindow(window.get(), Qt::Key_Space);
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), rest);
    pressInWindow(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    settle();

    window->toggleRPCSlider(gain);
    settle();
    ASSERT_TRUE(sliderRow("gain"));
    typeInto(sliderRow("gain")->valueField(), "4");
    startRecording();
    window->toggleRPCSlider(gain); // the slider's Remove
    settle();
    ASSERT_FALSE(shownSliderRow("gain"));
    EXPECT_EQ(QApplication::focusWidget(), searchField());
    pressInWindow(window.get(), Qt::Key_Return);
    EXPECT_TRUE(writes().isEmpty());

    typeInto(row("gain")->valueField(), "7");
    startRecording();
    window->resize(500, 800);
    settle();
    auto* field = qobject_cast<SteppableRPCField*>(QApplication::focusWidget());
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), "7");
    EXPECT_TRUE(writes().isEmpty());
    pressInWindow(window.get(), Qt::Key_Return);
    EXPECT_EQ(writes(), QStringList{"gain=7"});
}

// A slider's value field removed with its slider while it holds a draft writes nothing; its Max
// field, focused but not edited, shows the companion maximum the device reports.
TEST_F(SettingWritesTest, SliderFieldsHiddenOrStaleWriteNothing) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({gain, setting("gain.max", "f32", JSONValue::number(8))});
    window->toggleRPCSlider(gain);
    settle();
    RPCSliderControlRow* slider = sliderRow("gain");
    ASSERT_TRUE(slider);

    QTest::mouseClick(slider->maximumField(), Qt::LeftButton);
    settle();
    window->bridge().callRpc(*window->bridge().rpc("/", "gain.max"), std::nullopt, true);
    answer(calls.back(), true, JSONValue::number(12));
    EXPECT_EQ(slider->maximumField()->text(), "12");
    press(Qt::Key_Tab);
    EXPECT_FALSE(window->rpcSliders().front().maximumEdited);

    typeInto(slider->valueField(), "0.75");
    startRecording();
    auto* remove = slider->findChild<QToolButton*>();
    ASSERT_TRUE(remove && remove->isVisible());
    QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    EXPECT_TRUE(window->rpcSliders().empty());
    EXPECT_TRUE(writes().isEmpty());
}

// A Disconnect drops the drafts: what was typed for the device before it is never sent, also
// not by leaving the field afterwards.
TEST_F(SettingWritesTest, ADisconnectDropsTheDrafts) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({gain, setting("samplerate", "u32", JSONValue::number(200))});
    window->toggleRPCSlider(gain);
    settle();
    auto* toolbar = window->findChild<WindowToolbar*>();
    ASSERT_TRUE(toolbar);

    struct Case {
        const char* what;
        QLineEdit* field;
        const char* shownAfter;
    };
    const Case cases[] = {
        {"setting field", row("samplerate")->valueField(), "200"},
        {"slider value field", sliderRow("gain")->valueField(), "1.500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        streaming();
        typeInto(c.field, "7");
        startRecording();
        QTest::mouseClick(toolbar->widgetForAction(toolbar->connectAction()), Qt::LeftButton);
        settle();
        ASSERT_TRUE(c.field->hasFocus());
        EXPECT_EQ(c.field->text(), c.shownAfter);
        press(Qt::Key_Tab);
        EXPECT_TRUE(writes().isEmpty());
    }
}

// Stepping under the caret keeps the number's form: in a float setting's field, "1e0" and Up
// three times writes 10, 100 and 1000 as 1e1, 1e2 and 1e3, the caret kept after the exponent.
// While the user steps, the device's answers leave the text and the caret alone, in a setting
// field and in a slider's value field; once the editing ends (Tab, or Escape in the field) the
// field shows the device's value and nothing more is written.
TEST_F(SettingWritesTest, StepsKeepTheirFormWhileTheDeviceAnswers) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({gain, setting("samplerate", "u32", JSONValue::number(200))});
    window->toggleRPCSlider(gain);
    settle();
    ASSERT_TRUE(sliderRow("gain"));

    struct Case {
        const char* what;
        QLineEdit* field;
        int endKey;
    };
    const Case cases[] = {
        {"setting field, Tab", row("gain")->valueField(), Qt::Key_Tab},
        {"setting field, Escape", row("gain")->valueField(), Qt::Key_Escape},
        {"slider value field, Tab", sliderRow("gain")->valueField(), Qt::Key_Tab},
        {"slider value field, Escape", sliderRow("gain")->valueField(), Qt::Key_Escape},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        typeInto(c.field, "1e0");
        ASSERT_EQ(c.field->cursorPosition(), 3);
        startRecording();
        const std::pair<const char*, double> steps[] = {{"1e1", 10}, {"1e2", 100}, {"1e3", 1000}};
        for (const auto& [shown, value] : steps) {
            SCOPED_TRACE(shown);
            QTest::keyClick(c.field, Qt::Key_Up);
            settle(); // the written value is the session's at once
            EXPECT_EQ(c.field->text(), shown);
            answer(calls.back(), true, JSONValue::number(value));
            EXPECT_EQ(c.field->text(), shown);
            EXPECT_EQ(c.field->cursorPosition(), 3);
            EXPECT_FALSE(c.field->hasSelectedText());
        }
        EXPECT_EQ(writes(), (QStringList{"gain=10", "gain=100", "gain=1000"}));

        press(c.endKey);
        EXPECT_EQ(c.field->text(), "1000.000");
        EXPECT_EQ(c.field->hasFocus(), c.endKey == Qt::Key_Escape);
        EXPECT_EQ(writes().size(), 3);
        QTest::mouseClick(searchField(), Qt::LeftButton);
        settle();
        EXPECT_EQ(writes().size(), 3);
    }
}

// led.brightness: 100 typed and Return, then Up twice steps the digit the caret was at (the last
// one typed) and not the first, though the answer left the text selected; a stepped value the
// device refuses shows the device's value again, in the field and under the thumb, and the next
// Up steps the same digit. In a setting field and in a slider's value field alike.
TEST_F(SettingWritesTest, StepsAfterReturnKeepToTheTypedDigit) {
    const RpcInfo brightness = setting("led.brightness", "u8", JSONValue::number(128));
    connectDevice({brightness});
    window->toggleRPCSlider(brightness);
    settle();
    ASSERT_TRUE(sliderRow("led.brightness"));
    RPCValueSlider* slider = sliderRow("led.brightness")->slider();

    struct Case {
        const char* what;
        QLineEdit* field;
    };
    const Case cases[] = {
        {"slider value field", sliderRow("led.brightness")->valueField()},
        {"setting field", row("led.brightness")->valueField()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        typeInto(c.field, "100");
        startRecording();
        QTest::keyClick(c.field, Qt::Key_Return);
        settle();
        ASSERT_EQ(calls.size(), 1u);
        answer(calls.back(), true, JSONValue::number(100));
        ASSERT_EQ(c.field->selectedText(), "100");

        startRecording();
        for (double value : {101.0, 102.0}) {
            QTest::keyClick(c.field, Qt::Key_Up);
            settle();
            answer(calls.back(), true, JSONValue::number(value));
        }
        EXPECT_EQ(writes(), (QStringList{"led.brightness=101", "led.brightness=102"}));
        EXPECT_EQ(c.field->text(), "102");

        // At the top of the range the device refuses the step.
        typeInto(c.field, "255");
        QTest::keyClick(c.field, Qt::Key_Return);
        settle();
        answer(calls.back(), true, JSONValue::number(255));
        startRecording();
        QTest::keyClick(c.field, Qt::Key_Up);
        settle();
        ASSERT_EQ(writes(), QStringList{"led.brightness=256"});
        answer(calls.back(), false, std::nullopt,
               "Value 256 is out of range for led.brightness (u8: 0 to 255)");
        EXPECT_EQ(c.field->text(), "255");
        EXPECT_EQ(slider->value(), 255);
        EXPECT_TRUE(c.field->hasFocus());
        QTest::keyClick(c.field, Qt::Key_Down);
        settle();
        EXPECT_EQ(writes().last(), "led.brightness=254");
        answer(calls.back(), true, JSONValue::number(254));
        press(Qt::Key_Escape);
    }
}

// Escape in a field gives up what was typed: nothing is written, then or when the focus leaves,
// and the field shows the device's value, selected, in a setting field and a slider's value field.
TEST_F(SettingWritesTest, EscapeGivesUpTheTypedText) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({gain, setting("samplerate", "u32", JSONValue::number(200))});
    window->toggleRPCSlider(gain);
    settle();
    struct Case {
        const char* what;
        QLineEdit* field;
        const char* shown;
    };
    const Case cases[] = {
        {"setting field", row("samplerate")->valueField(), "200"},
        {"slider value field", sliderRow("gain")->valueField(), "1.500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        typeInto(c.field, "7");
        startRecording();
        press(Qt::Key_Escape);
        EXPECT_TRUE(c.field->hasFocus());
        EXPECT_EQ(c.field->text(), c.shown);
        EXPECT_EQ(c.field->selectedText(), c.shown);
        press(Qt::Key_Tab);
        EXPECT_TRUE(writes().isEmpty());
    }
}

// After Disconnect a setting's switch clicked or pressed with Space flips while its write is on
// the way, a slider dragged shows the value it was dragged to; once the write is refused the
// status bar says why and each control shows the device's value again, as a text field does.
TEST_F(SettingWritesTest, ARefusedControlShowsTheDevicesValueAgain) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({gain, makeRpc(QStringLiteral("/"), QStringLiteral("fan.enabled"),
                                 QStringLiteral("bool"), true, true, JSONValue::boolean(true))});
    window->toggleRPCSlider(gain);
    streaming();
    // The device refuses what it is sent (the link dropped on its side).
    QAbstractButton* fan = row("fan.enabled")->controlButton();
    ASSERT_TRUE(fan && fan->isEnabled());
    ASSERT_TRUE(fan->isChecked());
    ASSERT_TRUE(sliderRow("gain"));
    RPCValueSlider* slider = sliderRow("gain")->slider();
    ASSERT_TRUE(slider->isVisible());
    const double sliderBefore = slider->value();

    // A drag to the slider's right end, with the mouse.
    const auto drag = [slider] {
        const QPointF from(slider->rect().center());
        const QPointF to(slider->width() - 2, from.y());
        const auto mouse = [slider](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, slider->mapToGlobal(at), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(slider, &event);
        };
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    };
    struct Case {
        const char* what;
        std::function<void()> use;
        const char* setting;
        std::function<bool()> showsTheDevicesValue;
    };
    const Case cases[] = {
        {"switch clicked", [&] { QTest::mouseClick(fan, Qt::LeftButton); }, "fan.enabled",
         [&] { return fan->isChecked(); }},
        {"switch, Space", [&] { QTest::keyClick(fan, Qt::Key_Space); }, "fan.enabled",
         [&] { return fan->isChecked(); }},
        {"slider dragged", drag, "gain",
         [&] {
             return slider->value() == sliderBefore &&
                    sliderRow("gain")->valueField()->text() == "1.500";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startRecording();
        c.use();
        settle();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().name, c.setting);
        EXPECT_FALSE(c.showsTheDevicesValue()) << "the control shows the value asked for";
        for (const RecordedCall& call : std::vector<RecordedCall>(calls))
            answer(call, false, std::nullopt, "Not connected to a device");
        EXPECT_EQ(statusText(),
                  QString::fromLatin1(c.setting) + " was not set: Not connected to a device");
        EXPECT_TRUE(c.showsTheDevicesValue());
    }
}

// Return, and the keypad's Enter, in a field of the preferences window is the field's: it adds
// the favourite or the device URL (emptying the add field), saves an edited favourite, applies a
// number, and the window stays open; the next key stays in it too. The document window's switch,
// which had the keyboard focus before Ctrl+, opened the preferences, is neither written nor
// flipped.
TEST_F(SettingWritesTest, ReturnInAPreferencesFieldKeepsTheWindowAndItsKeys) {
    connectDevice({setting("gain", "f32", JSONValue::number(1.5)),
                   makeRpc(QStringLiteral("/"), QStringLiteral("fan.enabled"),
                           QStringLiteral("bool"), true, true, JSONValue::boolean(true))});
    QTest::mouseClick(row("gain")->valueField(), Qt::LeftButton);
    settle();
    press(Qt::Key_Tab);
    QAbstractButton* fan = row("fan.enabled")->controlButton();
    ASSERT_EQ(QApplication::focusWidget(), fan);

    pressInWindow(window.get(), Qt::Key_Comma, Qt::ControlModifier);
    // Closed, the sheet is deleted: a case that closed it stops here instead of the next one
    // calling into it.
    const QPointer<PlotSettingsWindow> sheet = window->findChild<PlotSettingsWindow*>();
    ASSERT_TRUE(sheet && sheet->isVisible());
    activate(sheet);
    settle();
    const auto favoriteRowField = [sheet](const QString& value) -> QLineEdit* {
        if (!sheet)
            return nullptr;
        for (PreferenceListRow* r : sheet->findChildren<PreferenceListRow*>())
            if (r->value() == value)
                return r->field();
        return nullptr;
    };
    const auto favourites = [](QStringList ids) {
        return [ids] { return RPCFavorites::storedIds() == ids; };
    };
    const auto urlRemembered = [this](const char* url) {
        return [this, url] {
            return window->bridge().rememberedDeviceURLs().contains(QString::fromLatin1(url));
        };
    };
    const auto defaultWindow = [](double seconds) {
        return [seconds] {
            return UserDefaults::shared().doubleValue(PreferenceRules::defaultWindowSecondsKey,
                                                      0) == seconds;
        };
    };

    struct Case {
        const char* what;
        std::function<QLineEdit*()> field;
        const char* typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> applied;
        const char* leftInField;
    };
    const Case cases[] = {
        {"favourite add field, Return", [&] { return sheet->favoriteAddRow()->field(); }, "gain",
         Qt::Key_Return, Qt::NoModifier, favourites({"gain"}), ""},
        {"favourite add field, keypad Enter", [&] { return sheet->favoriteAddRow()->field(); },
         "fan.enabled", Qt::Key_Enter, Qt::KeypadModifier, favourites({"gain", "fan.enabled"}), ""},
        {"device URL add field, Return", [&] { return sheet->urlAddRow()->field(); },
         "tcp://localhost:5555", Qt::Key_Return, Qt::NoModifier,
         urlRemembered("tcp://localhost:5555"), ""},
        {"device URL add field, keypad Enter", [&] { return sheet->urlAddRow()->field(); },
         "tcp://localhost:5556", Qt::Key_Enter, Qt::KeypadModifier,
         urlRemembered("tcp://localhost:5556"), ""},
        {"favourite row field, Return", [&] { return favoriteRowField("gain"); }, "offset",
         Qt::Key_Return, Qt::NoModifier, favourites({"offset", "fan.enabled"}), nullptr},
        {"favourite row field, keypad Enter", [&] { return favoriteRowField("offset"); }, "gain",
         Qt::Key_Enter, Qt::KeypadModifier, favourites({"gain", "fan.enabled"}), nullptr},
        {"number field, Return", [&] { return sheet->defaultWindowField(); }, "20", Qt::Key_Return,
         Qt::NoModifier, defaultWindow(20), nullptr},
        {"number field, keypad Enter", [&] { return sheet->defaultWindowField(); }, "30",
         Qt::Key_Enter, Qt::KeypadModifier, defaultWindow(30), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sheet) << "the preferences window is gone";
        const QPointer<QLineEdit> field = c.field();
        ASSERT_TRUE(field);
        typeInto(field, c.typed);
        startRecording();
        pressInWindow(sheet, c.key, c.modifiers);
        EXPECT_TRUE(c.applied());
        ASSERT_TRUE(sheet) << "the key closed the preferences window";
        EXPECT_TRUE(sheet->isVisible());
        if (c.leftInField) {
            ASSERT_TRUE(field);
            EXPECT_EQ(field->text(), c.leftInField);
        }

        // The next key goes to the window in front: the sheet, or the document window once the
        // sheet is hidden.
        QWidget* front = sheet->isVisible() ? static_cast<QWidget*>(sheet) : window.get();
        activate(front);
        pressInWindow(front, Qt::Key_Space);
        ASSERT_TRUE(sheet) << "the key closed the preferences window";
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(writes().isEmpty());
        EXPECT_TRUE(fan->isChecked());
    }
}

// Focus leaving a field writes the text only when it differs from the device's: a text retyped
// as the field showed it writes nothing (nothing would change on the device), while a retyped
// text that differs is written.
TEST_F(SettingWritesTest, ARetypedIdenticalTextWritesNothingWhenTheFocusLeaves) {
    connectDevice({setting("gain", "f32", JSONValue::number(1.5)),
                   setting("samplerate", "u32", JSONValue::number(200))});
    struct Case {
        const char* setting;
        const char* shown;
        const char* typed;
        QStringList written;
    };
    const Case cases[] = {
        {"samplerate", "200", "200", {}},
        {"gain", "1.500", "1.500", {}},
        {"samplerate", "200", "250", {"samplerate=250"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SteppableRPCField* field = row(c.setting)->valueField();
        ASSERT_TRUE(field);
        ASSERT_EQ(field->text(), c.shown);
        startRecording();
        typeInto(field, c.typed);
        ASSERT_EQ(field->text(), c.typed);
        press(Qt::Key_Tab);
        EXPECT_FALSE(field->hasFocus());
        EXPECT_EQ(writes(), c.written);
    }
}
