// A slider writes each value once: a drag with the mouse, in the window's tray and in the
// slider's own window, sends its moves at the configured rate and its final value once at
// release, whether the last move went out at once, went out from the held send while the
// pointer rested, or is still held when the button comes up; the value field's arrow steps and
// Return write each value once too.
#include "tests/app/support/SettingsWindowFixture.h"

#include <QWindow>

namespace {

class SliderDragWritesTest : public WindowSettingsTest {
protected:
    void wait(double seconds) {
        scheduler.advanceSeconds(seconds);
        settle();
    }

    // The mouse as the desktop delivers it, through the slider's window, at a fraction of the
    // slider's width.
    QPoint at(RPCValueSlider* slider, double fraction) const {
        const int x = 8 + int(fraction * (slider->width() - 16));
        return slider->mapTo(slider->window(), QPoint(x, slider->height() / 2));
    }
    void pressAt(RPCValueSlider* slider, double fraction) {
        QTest::mousePress(slider->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          at(slider, fraction));
        settle();
    }
    void moveTo(RPCValueSlider* slider, double fraction) {
        QTest::mouseMove(slider->window()->windowHandle(), at(slider, fraction));
        settle();
    }
    void releaseAt(RPCValueSlider* slider, double fraction) {
        QTest::mouseRelease(slider->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                            at(slider, fraction));
        settle();
    }

    // The values written to gain, in order.
    QStringList gainWrites() const {
        QStringList values;
        for (const QString& w : writes())
            if (w.startsWith("gain="))
                values << w.mid(5);
        return values;
    }
};

} // namespace

TEST_F(SliderDragWritesTest, EachValueIsWrittenOnce) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({gain, setting("gain.max", "f32", JSONValue::number(10))});
    window->toggleRPCSlider(gain);
    settle();
    ASSERT_TRUE(sliderRow("gain"));
    // The slider's own window, from the setting field's menu with the keyboard.
    QTest::mouseClick(row("gain")->valueField(), Qt::LeftButton);
    settle();
    QTest::keyClick(row("gain")->valueField(), Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions())
        if (action->text() == "Open Slider in Window")
            menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
    settle();
    // Held so that a slider a drag or a key took away (its window closed) reads as gone.
    const QPointer<PopoutWindow> popout = window->popouts().sliderPopout(gain.id());
    ASSERT_TRUE(popout);
    const QPointer<RPCSliderControlRow> popoutRow = popout->findChild<RPCSliderControlRow*>();
    ASSERT_TRUE(popoutRow);

    struct Place {
        const char* what;
        QPointer<QWidget> window;
        QPointer<RPCSliderControlRow> row;
    };
    const Place places[] = {
        {"tray", window.get(), sliderRow("gain")},
        {"slider window", popout.data(), popoutRow},
    };
    // Moves 30 ms apart, at the default 10 sends a second, from 0.15 to the end fraction.
    struct Drag {
        const char* what;
        double end;
        double pauseBeforeRelease; // seconds the pointer rests on the last move
        double releaseAt;          // where the button comes up
    };
    const Drag drags[] = {
        {"the held send went out while the pointer rested", 0.58, 0.4, 0.58},
        {"released 50 ms after the last move", 0.63, 0.05, 0.63},
        {"released away from the last move after a rest", 0.41, 0.4, 0.47},
        {"released at once away from the last move", 0.72, 0.0, 0.75},
    };
    for (const Place& p : places) {
        for (const Drag& d : drags) {
            SCOPED_TRACE(std::string(p.what) + ", " + d.what);
            ASSERT_TRUE(p.window && p.row) << "the slider is gone";
            activate(p.window);
            settle();
            RPCValueSlider* slider = p.row->slider();
            ASSERT_TRUE(slider->isVisible());
            wait(1); // a quiet period since the last send
            calls.clear();
            pressAt(slider, 0.15);
            for (double f = 0.2; f < d.end; f += 0.05) {
                moveTo(slider, f);
                wait(0.03);
            }
            moveTo(slider, d.end);
            wait(d.pauseBeforeRelease);
            releaseAt(slider, d.releaseAt);
            wait(1); // nothing more goes out afterwards
            ASSERT_TRUE(p.row) << "the slider is gone";

            const QStringList values = gainWrites();
            ASSERT_FALSE(values.isEmpty());
            for (int i = 1; i < values.size(); ++i)
                EXPECT_NE(values[i], values[i - 1])
                    << "written twice in a row: " << values[i].toStdString();
            // The final value, where the thumb stays (as the f32 setting holds it), is the
            // last write.
            EXPECT_NEAR(values.last().toDouble(), slider->value(), 1e-5);
        }
    }

    // The value field's arrow steps write each value once, and leaving the field writes
    // nothing more; a typed value is written once by Return, and not again when the field is
    // left.
    for (const Place& p : places) {
        SCOPED_TRACE(std::string(p.what) + ", value field");
        ASSERT_TRUE(p.window && p.row) << "the slider is gone";
        activate(p.window);
        settle();
        wait(1);
        typeInto(p.row->valueField(), "2");
        calls.clear();
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        press(Qt::Key_Tab);
        wait(1);
        const QStringList stepped = gainWrites();
        ASSERT_EQ(stepped.size(), 2);
        EXPECT_NE(stepped[0], stepped[1]);
        ASSERT_TRUE(p.row) << "the slider is gone";

        typeInto(p.row->valueField(), "4");
        calls.clear();
        press(Qt::Key_Return);
        press(Qt::Key_Tab);
        wait(1);
        EXPECT_EQ(gainWrites(), QStringList{"4"});
    }
}
