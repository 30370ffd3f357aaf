// A draft typed in a setting field reaches the device only by the user's own hand: a change of
// the window's layout around the field writes nothing. The field that stays on screen (or its
// twin in the window's other arrangement) keeps the draft and the keyboard focus, and Return
// then writes it; a field the change hides lets its draft go. Tried in the state of a long run:
// "Find Setting" used before, the log pane open, a failure's status bar showing, plots drawn.
#include "tests/app/support/OneColumnStream.h"
#include "tests/app/support/SettingsWindowFixture.h"

#include "app/window/DocumentContentView.h"
#include "app/window/ToggleToolButton.h"
#include "app/window/WindowStatusBar.h"
#include "app/window/WindowToolbar.h"

#include <QSplitter>
#include <QWindow>

namespace {

class DraftsThroughLayoutsTest : public WindowSettingsTest {
protected:
    void TearDown() override {
        UserDefaults::shared().setValue(WindowPreferences::showLogPanel, false);
        WindowSettingsTest::TearDown();
    }

    // The key as the desktop delivers it: to the window, which hands it on.
    void pressInWindow(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
        settle();
    }
    // The window as the user resizes it, and the turns its layouts take.
    void resizeTo(int width) {
        window->resize(width, 800);
        for (int i = 0; i < 4; ++i)
            settle();
    }
    bool statusBarShown() const { return window->content().statusBar().isVisibleTo(window.get()); }
    WindowToolbar& toolbar() const { return *window->findChild<WindowToolbar*>(); }

    // The hub with a stream (so a plot is drawn) and two settings.
    void connectHub() {
        DeviceInfo hub = makeDevice(QStringLiteral("/"),
                                    {setting("led.brightness", "u8", JSONValue::number(128)),
                                     setting("gain", "f32", JSONValue::number(1.5))},
                                    QStringLiteral("Hub Board"));
        hub.url = QStringLiteral("sim://demo");
        hub.streams.push_back(oneColumnStream(
            QStringLiteral("power"), QStringLiteral("Supply voltage"), QStringLiteral("V")));
        hubDevice = hub;
        window->bridge().handleMetadataDevices(MetadataEvent{{hub}});
        window->bridge().handleStatusEvent(
            {QStringLiteral("streaming"), QStringLiteral("Streaming")});
        settle();
        calls.clear();
    }

    DeviceInfo hubDevice;
};

} // namespace

// led.brightness: a draft typed, the caret moved Left, no Return; then the layout changes. The
// drafts differ from case to case (and from the device's value), so a write would show.
TEST_F(DraftsThroughLayoutsTest, ALayoutChangeNeverWritesADraft) {
    connectHub();
    ASSERT_FALSE(window->bridge().plotPanes().empty());
    // The long run's state: Find Setting, the log pane opened with the toolbar's Log, and a
    // write the device refused, whose message shows in the status bar.
    pressInWindow(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), searchField());
    QTest::mouseClick(toolbar().logButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(shown<LogSidebar>());
    typeInto(row("gain")->valueField(), "9");
    press(Qt::Key_Return);
    ASSERT_FALSE(calls.empty());
    answer(calls.back(), false, std::nullopt, "Value 9 is out of range for gain");
    ASSERT_TRUE(statusBarShown());
    calls.clear();

    QSplitter& splitter = window->content().splitter();
    struct Case {
        const char* what;
        std::function<void()> before; // where the draft is typed
        std::function<void()> change;
        bool fieldStays;
        std::function<void()> after; // back to the wide window with the column, log pane, bar
    };
    const auto nothing = [] {};
    const Case cases[] = {
        {"narrowed to 480", nothing, [&] { resizeTo(480); }, true, [&] { resizeTo(1200); }},
        {"narrowed stepwise 560 -> 490", nothing,
         [&] {
             for (int width : {560, 530, 510, 490})
                 resizeTo(width);
         },
         true, [&] { resizeTo(1200); }},
        {"widened 480 -> 1500", [&] { resizeTo(480); }, [&] { resizeTo(1500); }, true,
         [&] { resizeTo(1200); }},
        {"log pane hidden and shown", nothing,
         [&] {
             QTest::mouseClick(toolbar().logButton(), Qt::LeftButton);
             settle();
             EXPECT_FALSE(UserDefaults::shared().boolValue(WindowPreferences::showLogPanel, false));
             QTest::mouseClick(toolbar().logButton(), Qt::LeftButton);
             settle();
             EXPECT_TRUE(UserDefaults::shared().boolValue(WindowPreferences::showLogPanel, false));
         },
         true, nothing},
        {"a failure's status bar goes and comes", nothing,
         [&] {
             window->bridge().handleStatusEvent(
                 {QStringLiteral("streaming"), QStringLiteral("Streaming")});
             settle();
             EXPECT_FALSE(statusBarShown());
             window->bridge().callRpc(*window->bridge().rpc("/", "gain"), "x", false);
             settle();
             EXPECT_TRUE(statusBarShown());
         },
         true, nothing},
        {"stream column resized by its divider", nothing,
         [&] {
             QSplitterHandle* handle = splitter.handle(1);
             const QPoint grip = handle->rect().center();
             QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
             QTest::mouseMove(handle, grip + QPoint(60, 0));
             QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(60, 0));
             settle();
         },
         true, nothing},
        {"devices published again", nothing,
         [&] {
             window->bridge().handleMetadataDevices(MetadataEvent{{hubDevice}});
             settle();
         },
         true, nothing},
        {"stream column hidden (Ctrl+Alt+S)", nothing,
         [&] { pressInWindow(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier); }, false,
         [&] { pressInWindow(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier); }},
        {"distraction-free (Ctrl+Alt+F)", nothing,
         [&] { pressInWindow(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier); }, false,
         [&] { pressInWindow(Qt::Key_F, Qt::ControlModifier | Qt::AltModifier); }},
    };
    int draft = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString typed = QString::number(++draft);
        c.before();
        ASSERT_TRUE(row("led.brightness"));
        const QString deviceText = row("led.brightness")->valueField()->text();
        typeInto(row("led.brightness")->valueField(), typed);
        press(Qt::Key_Left);
        calls.clear();

        c.change();
        EXPECT_TRUE(writes().isEmpty()) << writes().join(", ").toStdString();
        if (c.fieldStays) {
            ASSERT_TRUE(row("led.brightness"));
            SteppableRPCField* field = row("led.brightness")->valueField();
            EXPECT_EQ(field->text(), typed);
            EXPECT_EQ(QApplication::focusWidget(), field);
            pressInWindow(Qt::Key_Return);
            EXPECT_EQ(writes(), QStringList{"led.brightness=" + typed});
            if (!calls.empty())
                answer(calls.back(), true, JSONValue::number(typed.toDouble()));
            calls.clear();
        }
        c.after();
        EXPECT_TRUE(writes().isEmpty()) << writes().join(", ").toStdString();
        if (!c.fieldStays) {
            ASSERT_TRUE(row("led.brightness"));
            EXPECT_EQ(row("led.brightness")->valueField()->text(), deviceText);
        }
        // The next case starts from the field, away from the search a case may have focused.
        activate(window.get());
        settle();
    }
}

// A text already written is no draft in the window's other arrangement either. Written with
// Return and the caret moved at once (so the answer leaves the text alone), it crosses the layout
// change as written: the refusal keeps it on show, and leaving the field writes nothing more but
// shows the device's value. A draft typed after the write still crosses as a draft.
TEST_F(DraftsThroughLayoutsTest, AWrittenTextKeepsWaitingForItsAnswerThroughALayoutChange) {
    connectHub();
    const QString deviceText = row("gain")->valueField()->text();
    typeInto(row("gain")->valueField(), "9");
    // Return and at once Left, before the value shown early comes back to the field.
    QTest::keyClick(row("gain")->valueField(), Qt::Key_Return);
    QTest::keyClick(row("gain")->valueField(), Qt::Key_Left);
    settle();
    ASSERT_EQ(writes(), QStringList{"gain=9"});
    ASSERT_EQ(row("gain")->valueField()->text(), "9");
    const auto sent = calls.back();
    calls.clear();

    SteppableRPCField* wide = row("gain")->valueField();
    resizeTo(480);
    SteppableRPCField* narrow = row("gain")->valueField();
    ASSERT_NE(narrow, wide);
    ASSERT_EQ(QApplication::focusWidget(), narrow);
    answer(sent, false, std::nullopt, "Value 9 is out of range for gain");
    EXPECT_EQ(narrow->text(), "9");
    press(Qt::Key_Tab);
    EXPECT_TRUE(writes().isEmpty()) << writes().join(", ").toStdString();
    EXPECT_EQ(narrow->text(), deviceText);

    typeInto(row("gain")->valueField(), "2.25");
    resizeTo(1200);
    ASSERT_EQ(QApplication::focusWidget(), row("gain")->valueField());
    EXPECT_EQ(row("gain")->valueField()->text(), "2.25");
    press(Qt::Key_Tab);
    EXPECT_EQ(writes(), QStringList{"gain=2.25"});
}
