// Where the keyboard goes when the control that has it goes away (hidden with the stream column,
// in distraction-free, with the log pane, a removed slider, pane or capture, a closed picker or
// pop-out, a window's only plot closed) or is disabled (the log pane's Clear once it cleared): a
// screen reader hears of one control only, the one where the focus then rests, which is shown,
// named and ringed, and Tab goes on from it.
#include "tests/app/support/WindowTestSupport.h"

#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "app/window/PopoutWindows.h"
#include "core/UserDefaults.h"
#include "settings/CaptureResultPane.h"
#include "settings/LogSidebar.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RpcRow.h"
#include "settings/SteppableRPCField.h"
#include "sidebar/StreamSidebar.h"
#include "tests/support/ScreenReader.h"
#include "tests/support/SteppedAnimationDriver.h"
#include "widgets/CoveredControls.h"
#include "widgets/GraphControls.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

const RpcInfo gain = makeSetting("/", "gain", "f32", 1.5);
const RpcInfo brightness = makeSetting("/", "led.brightness", "u8", 128);

class FocusHandoverTest : public WindowTest {
protected:
    RealWindowParts parts;
    SteppedAnimationDriver display;

    void settle() {
        for (int i = 0; i < 20; ++i) {
            scheduler.runPending();
            QCoreApplication::processEvents();
            display.step(16);
        }
    }
    void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
        settle();
    }
    static QString described(QObject* object) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget)
            return QStringLiteral("nothing");
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
        const QString name = element ? element->text(QAccessible::Name) : QString();
        return QStringLiteral("%1 \"%2\"%3")
            .arg(QString::fromLatin1(widget->metaObject()->className()), name,
                 widget->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    }
    // A new window in front on the hub with gain and led.brightness, with fresh settings kept
    // in this file; the caller owns it.
    DocumentWindow* openInFront(const QString& settingsFile) {
        UserDefaults::useFile(dir.filePath(settingsFile));
        DocumentWindow* w = openNew();
        w->resize(1366, 740);
        w->setShowingDevicePicker(false);
        w->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice({gain, brightness})}});
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        settle();
        return w;
    }
    static RpcRow* rowOf(DocumentWindow* w, const RpcInfo& rpc) {
        for (RpcRow* row : w->findChildren<RpcRow*>())
            if (row->rpc().name == rpc.name && row->isVisible())
                return row;
        return nullptr;
    }
    static RPCSliderControlRow* sliderOf(DocumentWindow* w) {
        for (auto* row : w->findChildren<RPCSliderControlRow*>())
            if (row->isVisible())
                return row;
        return nullptr;
    }
    static PlotPaneView* lastPane(DocumentWindow* w) {
        const auto& panes = w->bridge().plotPanes();
        return panes.empty() ? nullptr : w->content().plotArea().stack().paneView(panes.back().id);
    }
};

} // namespace

// Each way the focused control goes away, from a window on the demo's hub with the gain and
// led.brightness settings (or with no device): the reader gets one focus event, for the control
// that has the focus, shown, named, not covered and ringed; Tab then reaches another shown
// control.
TEST_F(FocusHandoverTest, TheReaderHearsOnlyWhereTheFocusRests) {
    struct Case {
        const char* what;
        bool gainSlider; // the tray holds the gain's slider
        // Puts the focus where the user had it, on the control that will go.
        std::function<void(DocumentWindow*)> focus;
        // What takes it away.
        std::function<void(DocumentWindow*)> away;
        bool device = true; // the window is on the hub
        // What the focus does next, once it rested.
        std::function<void(DocumentWindow*)> then = {};
    };
    const auto typeInto = [this](DocumentWindow* w, const RpcInfo& rpc) {
        RpcRow* row = rowOf(w, rpc);
        ASSERT_TRUE(row);
        row->valueField()->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), row->valueField());
        press(w, Qt::Key_7); // a draft, no Return
    };
    const auto onGain = [&](DocumentWindow* w) { typeInto(w, gain); };
    const auto onBrightness = [&](DocumentWindow* w) { typeInto(w, brightness); };
    const auto key = [this](Qt::Key k, Qt::KeyboardModifiers modifiers) {
        return [this, k, modifiers](DocumentWindow* w) { press(w, k, modifiers); };
    };
    const auto menu = [this](const char* item) {
        return [this, item](DocumentWindow* w) {
            menuAction(*w, QString::fromLatin1(item))->trigger();
            settle();
        };
    };
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const Case cases[] = {
        {"a draft in gain, the sidebar hidden with Ctrl+Alt+S", true, onGain,
         key(Qt::Key_S, ctrlAlt)},
        {"a draft in gain, the sidebar hidden from the View menu", true, onGain,
         menu("Show Streams Sidebar")},
        {"a draft in gain, no slider, the sidebar hidden with Ctrl+Alt+S", false, onGain,
         key(Qt::Key_S, ctrlAlt)},
        {"led.brightness, distraction-free with Ctrl+Alt+F", false, onBrightness,
         key(Qt::Key_F, ctrlAlt), true,
         [this](DocumentWindow* w) {
             // Back out of distraction-free: the search shows and takes the focus, ringed.
             press(w, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
             QWidget* focus = QApplication::focusWidget();
             ASSERT_TRUE(focus);
             EXPECT_EQ(focus, w->content().restingFocusWidget()) << described(focus).toStdString();
             EXPECT_TRUE(focus->isVisible()) << described(focus).toStdString();
             EXPECT_TRUE(w->testAttribute(Qt::WA_KeyboardFocusChange));
         }},
        {"the only plot's Close plot pressed in a window with no device", false,
         [this](DocumentWindow* w) {
             PlotPaneView* pane = lastPane(w);
             ASSERT_TRUE(pane);
             ASSERT_EQ(w->bridge().plotPanes().size(), 1u);
             pane->closeButton()->setFocus(Qt::TabFocusReason);
             settle();
             ASSERT_TRUE(pane->closeButton()->hasFocus());
         },
         key(Qt::Key_Space, {}), false},
        {"the capture pane's Close pressed", false,
         [this](DocumentWindow* w) {
             const RpcInfo capture = makeSetting("/", "waveform.capture", "capture");
             w->bridge().handleMetadataDevices(
                 MetadataEvent{{oneColumnDevice({gain, brightness, capture})}});
             w->openCaptureView(capture);
             settle();
             auto* pane = w->findChild<CaptureResultPane*>();
             ASSERT_TRUE(pane);
             pane->closeButton()->setFocus(Qt::TabFocusReason);
             settle();
             ASSERT_TRUE(pane->closeButton()->hasFocus());
         },
         key(Qt::Key_Space, {})},
        {"led.brightness, distraction-free with a slider", true, onBrightness,
         key(Qt::Key_F, ctrlAlt)},
        {"the slider's Remove pressed", true,
         [this](DocumentWindow* w) {
             sliderOf(w)->removeButton()->setFocus(Qt::TabFocusReason);
             settle();
         },
         key(Qt::Key_Space, {})},
        {"the slider's Remove pressed after a search made the rows anew", true,
         [this](DocumentWindow* w) {
             press(w, Qt::Key_F, Qt::ControlModifier);
             QTest::keyClicks(w->findChild<StreamSidebar*>()->searchField(), "led");
             settle();
             sliderOf(w)->removeButton()->setFocus(Qt::TabFocusReason);
             settle();
         },
         key(Qt::Key_Space, {})},
        {"a draft in gain, the picker opened with Ctrl+K and closed with Escape", true,
         [&](DocumentWindow* w) {
             onGain(w);
             press(w, Qt::Key_K, Qt::ControlModifier);
             ASSERT_TRUE(w->isShowingDevicePicker());
         },
         key(Qt::Key_Escape, {})},
        {"a draft in gain, the sidebar hidden with Ctrl+Alt+S in the slider's pop-out, which is "
         "then closed",
         true,
         [&](DocumentWindow* w) {
             onGain(w);
             w->popOutSlider(gain);
             settle();
         },
         [this](DocumentWindow* w) {
             QPointer<PopoutWindow> popout = w->popouts().sliderPopout(gain.id());
             ASSERT_TRUE(popout);
             popout->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(popout));
             press(popout, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
             ASSERT_FALSE(w->content().streamColumn()->isVisible());
             press(popout, Qt::Key_W, Qt::ControlModifier);
             ASSERT_FALSE(popout && popout->isVisible());
             w->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(w));
             settle();
         }},
        {"the log list, the log pane closed from the View menu", false,
         [this](DocumentWindow* w) {
             menuAction(*w, QStringLiteral("Show Log Pane"))->trigger();
             settle();
             QListView* list = w->findChild<LogSidebar*>()->list();
             ASSERT_TRUE(list->isVisible());
             list->setFocus(Qt::TabFocusReason);
             settle();
         },
         menu("Show Log Pane")},
        {"the log pane's Clear log messages pressed with Space", false,
         [this](DocumentWindow* w) {
             menuAction(*w, QStringLiteral("Show Log Pane"))->trigger();
             settle();
             QWidget* clear = w->findChild<LogSidebar*>()->clearButton();
             ASSERT_TRUE(clear->isVisible());
             ASSERT_TRUE(clear->isEnabled());
             clear->setFocus(Qt::TabFocusReason);
             settle();
             ASSERT_TRUE(clear->hasFocus());
         },
         key(Qt::Key_Space, {})},
        {"a second pane's Close plot pressed", false,
         [this](DocumentWindow* w) {
             w->bridge().addPlotPane();
             settle();
             PlotPaneView* pane = lastPane(w);
             ASSERT_TRUE(pane);
             pane->rail().setHovering(true);
             settle();
             pane->closeButton()->setFocus(Qt::TabFocusReason);
             settle();
             ASSERT_TRUE(pane->closeButton()->hasFocus());
         },
         key(Qt::Key_Space, {})},
        {"the stream column dragged shut", false, onGain,
         [this](DocumentWindow* w) {
             QSplitter& splitter = w->content().splitter();
             QWidget* handle = splitter.handle(1);
             const QPoint start = handle->rect().center();
             QTest::mousePress(handle, Qt::LeftButton, {}, start);
             for (int x = -40; x >= -600; x -= 40)
                 QTest::mouseMove(handle, start + QPoint(x, 0));
             QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(-600, 0));
             settle();
             ASSERT_FALSE(w->content().streamColumn()->isVisible() &&
                          splitter.sizes().value(0) > 0);
         }},
    };
    // One case; its fatal failures end only that case.
    const auto run = [&](const Case& c) {
        UserDefaults::useFile(dir.filePath(QString::fromLatin1(c.what) + ".json"));
        DocumentWindow* w = openNew();
        const std::unique_ptr<DocumentWindow> closed(w);
        w->resize(1366, 740);
        w->setShowingDevicePicker(false);
        if (c.device) {
            w->bridge().handleMetadataDevices(
                MetadataEvent{{oneColumnDevice({gain, brightness})}});
            w->bridge().handleLogMessage(
                VyrLogMessageEvent{QStringLiteral("/"), 1.0, QStringLiteral("Link up")});
        }
        settle();
        if (c.gainSlider)
            w->toggleRPCSlider(gain);
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        settle();
        ASSERT_NO_FATAL_FAILURE(c.focus(w));
        QPointer<QWidget> before = QApplication::focusWidget();
        ASSERT_TRUE(before);

        ScreenReader reader;
        ASSERT_NO_FATAL_FAILURE(c.away(w));
        ASSERT_TRUE(!before || !before->isVisible() || !before->isEnabled())
            << "the control did not go away";
        QStringList heard;
        for (const ScreenReader::Event& event : reader.events())
            if (event.type == QAccessible::Focus)
                heard << described(event.object);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus) << heard.join(", ").toStdString();
        ASSERT_EQ(heard.size(), 1) << heard.join(", ").toStdString();
        EXPECT_EQ(heard.front(), described(focus));
        EXPECT_EQ(focus->window(), w);
        EXPECT_NE(focus, &w->content()) << "the window holds the focus itself, unnamed";
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(focus);
        ASSERT_TRUE(element);
        EXPECT_FALSE(element->text(QAccessible::Name).isEmpty()) << described(focus).toStdString();
        EXPECT_TRUE(focus->isVisible()) << described(focus).toStdString();
        EXPECT_FALSE(CoveredControls::isCovered(focus)) << described(focus).toStdString();
        EXPECT_TRUE(w->testAttribute(Qt::WA_KeyboardFocusChange));

        // Tab goes on to another shown control, and once more; where the round is one stop
        // (a plot's rail alone, entered once), Tab keeps to it.
        const auto onlyStop = [w](QWidget* control) {
            int stops = 0;
            for (QWidget* other : w->findChildren<QWidget*>())
                if ((other->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
                    !other->focusProxy() && other->isVisible() && other->isEnabled() &&
                    !CoveredControls::isCovered(other))
                    ++stops;
            return stops == 1 && (control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        };
        for (int tab = 1; tab <= 2; ++tab) {
            QWidget* at = QApplication::focusWidget();
            press(w, Qt::Key_Tab);
            QWidget* next = QApplication::focusWidget();
            ASSERT_TRUE(next) << "Tab " << tab;
            // Tab stays put only on the round's one stop.
            EXPECT_TRUE(next != at || onlyStop(at))
                << "Tab " << tab << " stayed on " << described(at).toStdString();
            EXPECT_TRUE(next->isVisible())
                << "Tab " << tab << ": " << described(next).toStdString();
        }
        if (c.then)
            c.then(w);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c);
    }
}

// The search typed in and left with its caret or a selection in the middle comes back as the
// user left it when the window gives it the focus again after hiding it: the next key goes where
// the caret was or replaces only what was selected, not the whole text.
TEST_F(FocusHandoverTest, TheSearchComesBackWithItsCaretAndSelection) {
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    struct Way {
        const char* what;
        std::function<void(DocumentWindow*)> awayAndBack;
    };
    const Way ways[] = {
        {"distraction-free, Ctrl+Alt+F twice",
         [&](DocumentWindow* w) {
             press(w, Qt::Key_F, ctrlAlt);
             ASSERT_FALSE(w->content().restingFocusWidget());
             press(w, Qt::Key_F, ctrlAlt);
         }},
        {"the stream column, Ctrl+Alt+S twice",
         [&](DocumentWindow* w) {
             press(w, Qt::Key_S, ctrlAlt);
             ASSERT_FALSE(w->content().streamColumn()->isVisible());
             press(w, Qt::Key_S, ctrlAlt);
         }},
        {"the window narrowed and widened again",
         [&](DocumentWindow* w) {
             w->resize(450, 740);
             settle();
             w->resize(1366, 740);
             settle();
         }},
    };
    struct Place {
        const char* what;
        std::vector<Qt::Key> keys; // after "gain" is typed, the caret at its end
        const char* afterX;
    };
    const Place places[] = {
        {"the caret before the n", {Qt::Key_Left}, "gaixn"},
        {"the i selected", {Qt::Key_Left, Qt::Key_Left}, "gaxn"},
    };
    for (const Way& way : ways)
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(way.what) + ", " + place.what);
            DocumentWindow* w = openInFront(QStringLiteral("search.json"));
            const std::unique_ptr<DocumentWindow> closed(w);
            ASSERT_TRUE(w->isActiveWindow());
            press(w, Qt::Key_F, Qt::ControlModifier);
            QLineEdit* search = w->findChild<StreamSidebar*>()->searchField();
            ASSERT_EQ(QApplication::focusWidget(), search);
            for (const char key : std::string("gain"))
                QTest::keyClick(w->windowHandle(), key);
            // The second Left selects leftwards: Shift+Left.
            for (std::size_t i = 0; i < place.keys.size(); ++i)
                press(w, place.keys[i], i == 1 ? Qt::ShiftModifier : Qt::NoModifier);
            ASSERT_EQ(search->text(), QStringLiteral("gain"));

            ASSERT_NO_FATAL_FAILURE(way.awayAndBack(w));
            ASSERT_EQ(QApplication::focusWidget(), search);
            EXPECT_TRUE(w->testAttribute(Qt::WA_KeyboardFocusChange));
            press(w, Qt::Key_X);
            EXPECT_EQ(search->text(), QString::fromLatin1(place.afterX));
        }
}

// Find Setting (Ctrl+F) selects the search's text a turn later; letters typed right after the
// shortcut, before that turn, stay the user's: the next key goes on after them.
TEST_F(FocusHandoverTest, LettersTypedRightAfterFindAreNotSelected) {
    DocumentWindow* w = openInFront(QStringLiteral("find.json"));
    const std::unique_ptr<DocumentWindow> closed(w);
    ASSERT_TRUE(w->isActiveWindow());
    QLineEdit* search = w->findChild<StreamSidebar*>()->searchField();
    search->setFocus(Qt::OtherFocusReason);
    settle();
    // The shortcut and the letters in one go, as a fast typist's keys arrive.
    QTest::keyClick(w->windowHandle(), Qt::Key_F, Qt::ControlModifier);
    for (const char key : std::string("led"))
        QTest::keyClick(w->windowHandle(), key);
    settle();
    press(w, Qt::Key_X);
    EXPECT_EQ(search->text(), QStringLiteral("ledx"));
}
