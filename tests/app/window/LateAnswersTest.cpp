// A device's answer that arrives while the user types in a field leaves the typed text alone:
// a stepped value the device refuses while or before the user types over it says so in the
// status bar and keeps what was typed, in a setting field and in a slider's value field in the
// tray and in the slider's own window; Return then writes what the user sees.
#include "tests/app/support/SettingsWindowFixture.h"

#include "app/window/DocumentContentView.h"
#include "app/window/WindowStatusBar.h"

#include <QLabel>

namespace {

class LateAnswersTest : public WindowSettingsTest {
protected:
    QString statusText() const { return window->content().statusBar().statusText()->text(); }
    bool statusBarShown() const { return window->content().statusBar().isVisibleTo(window.get()); }

    // The last call for the setting that writes (or reads) it.
    const RecordedCall* lastCall(const QString& name, bool write) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == name && it->argument.has_value() == write)
                return &*it;
        return nullptr;
    }
    // Time passes on the window's clock as it does for the user.
    void wait(double seconds) {
        scheduler.advanceSeconds(seconds);
        settle();
    }
    // The key where the keyboard focus is, in the window in front.
    void key(int k) { press(k); }
    // "Open Slider in Window" from the setting field's menu, with the keyboard.
    void openSliderWindowFrom(QLineEdit* field) {
        QTest::mouseClick(field, Qt::LeftButton);
        settle();
        QTest::keyClick(field, Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions())
            if (action->text() == "Open Slider in Window")
                menu->setActiveAction(action);
        ASSERT_TRUE(menu->activeAction());
        QTest::keyClick(menu, Qt::Key_Return);
        settle();
    }
};

} // namespace

// led.brightness: 255 typed and Return, taken and read back; End and Up step to 256, which the
// device refuses; 0.3 s after the step the user deletes the three digits and types 42 (or 256
// again). Whether the refusal came before the typing or after it, and when the step's readback
// (spaced 2 s after the previous readback) brings 255: the field keeps what was typed, the
// status bar says the step was not set, and Return writes what the field shows.
TEST_F(LateAnswersTest, ARefusedStepTypedOverKeepsTheTypedText) {
    const RpcInfo brightness = setting("led.brightness", "u8", JSONValue::number(128));
    connectDevice({brightness});
    window->toggleRPCSlider(brightness);
    settle();
    ASSERT_TRUE(sliderRow("led.brightness"));

    const QString refusal = "Value 256 is out of range for led.brightness (u8: 0 ... 255)";
    struct Field {
        const char* what;
        std::function<QLineEdit*()> open; // shows the field, ready for typing
    };
    const Field fields[] = {
        {"setting field",
         [&] { return static_cast<QLineEdit*>(row("led.brightness")->valueField()); }},
        {"slider value field in the tray",
         [&] { return static_cast<QLineEdit*>(sliderRow("led.brightness")->valueField()); }},
        {"slider value field in its window",
         [&]() -> QLineEdit* {
             openSliderWindowFrom(row("led.brightness")->valueField());
             PopoutWindow* popout = window->popouts().sliderPopout(brightness.id());
             if (!popout)
                 return nullptr;
             activate(popout);
             settle();
             auto* r = popout->findChild<RPCSliderControlRow*>();
             return r ? r->valueField() : nullptr;
         }},
    };
    struct Typing {
        bool refusedBeforeTyping;
        const char* typed; // also the refused step's own text, typed again
    };
    const Typing typings[] = {{true, "42"}, {false, "42"}, {true, "256"}, {false, "256"}};
    for (const Field& f : fields) {
        for (const auto& [refusedBeforeTyping, typed] : typings) {
            SCOPED_TRACE(std::string(f.what) + ", typed " + typed +
                         (refusedBeforeTyping ? ", refused before typing" : ", refused after"));
            // The previous case's readbacks are over.
            wait(5);
            // Held so that a field whose window a key closed reads as gone.
            const QPointer<QLineEdit> field = f.open();
            ASSERT_TRUE(field);
            typeInto(field, "255");
            calls.clear();
            key(Qt::Key_Return);
            const RecordedCall* written = lastCall("led.brightness", true);
            ASSERT_TRUE(written);
            wait(0.05);
            answer(*written, true, JSONValue::number(255));
            const RecordedCall* readback = lastCall("led.brightness", false);
            ASSERT_TRUE(readback);
            wait(0.05);
            answer(*readback, true, JSONValue::number(255));
            ASSERT_TRUE(field) << "Return took the field away";
            ASSERT_EQ(field->text(), "255");

            wait(0.5);
            calls.clear();
            key(Qt::Key_End);
            key(Qt::Key_Up);
            const RecordedCall* step = lastCall("led.brightness", true);
            ASSERT_TRUE(step);
            EXPECT_EQ(step->argumentText(), "256");
            const auto refuse = [&, step = *step] { answer(step, false, std::nullopt, refusal); };
            if (refusedBeforeTyping) {
                wait(0.05);
                refuse();
                wait(0.25);
            } else {
                wait(0.3);
            }
            for (int i = 0; i < 3; ++i)
                key(Qt::Key_Backspace);
            QTest::keyClicks(QApplication::focusWidget(), typed);
            settle();
            if (!refusedBeforeTyping) {
                wait(0.2);
                refuse();
            }
            ASSERT_TRUE(field) << "the keys took the field away";
            EXPECT_EQ(field->text(), typed);
            EXPECT_EQ(statusText(), "led.brightness was not set: " + refusal);
            EXPECT_TRUE(statusBarShown());

            // The step's readback, spaced from the previous one, brings the device's value.
            wait(2);
            const RecordedCall* reread = lastCall("led.brightness", false);
            ASSERT_TRUE(reread);
            wait(0.05);
            answer(*reread, true, JSONValue::number(255));
            ASSERT_TRUE(field) << "the device's answer took the field away";
            EXPECT_EQ(field->text(), typed);
            EXPECT_TRUE(field->hasFocus());

            calls.clear();
            key(Qt::Key_Return);
            const RecordedCall* sent = lastCall("led.brightness", true);
            ASSERT_TRUE(sent);
            EXPECT_EQ(sent->argumentText(), typed);
            wait(0.05);
            if (QString(typed) == "256")
                answer(*sent, false, std::nullopt, refusal);
            else
                answer(*sent, true, JSONValue::number(42));
            key(Qt::Key_Escape);
            ASSERT_TRUE(field) << "Escape took the field away";
            if (QWidget* top = field->window(); top != window.get()) {
                top->close();
                activate(window.get());
                settle();
            }
        }
    }
}
