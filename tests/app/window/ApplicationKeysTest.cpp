// The application's keys in the windows that have no menu bar of their own: the plot, slider and
// capture pop-outs answer every key of their document window's menus (but Close, which closes the
// pop-out), and the window commands act on that document window; the settings sheet answers the
// application's own keys.
#include "tests/app/support/WindowTestSupport.h"

#include "app/window/ExportFlow.h"
#include "app/window/PopoutWindows.h"
#include "sidebar/PlotSettingsWindow.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <functional>

namespace {

class ApplicationKeysTest : public WindowTest {
protected:
    RealWindowParts parts;
    DocumentController controller;
    int openPanels = 0;

    void SetUp() override {
        WindowTest::SetUp();
        DocumentController::Prompts prompts;
        prompts.chooseOpenPaths = [this](QWidget*) {
            ++openPanels;
            return QStringList();
        };
        controller.setPrompts(prompts);
        openWindowsThrough(controller);
        commands.setTargetWindowProvider([this] { return controller.commandTargetWindow(); });
    }
    void TearDown() override {
        closeWindows(); // before the controller
        WindowTest::TearDown();
    }

    // A new document's window, connected to a device with a gain setting, a capture setting
    // and one plot pane.
    DocumentWindow* openConnected() {
        CorvaneDocument* document = controller.newDocument();
        scheduler.runPending();
        auto* w = static_cast<DocumentWindow*>(controller.windowFor(document));
        w->setShowingDevicePicker(false);
        w->bridge().handleMetadataDevices(MetadataEvent{{makeDevice(
            QStringLiteral("/"), {gain, makeSetting("/", "waveform.capture", "capture")})}});
        scheduler.runPending();
        if (w->bridge().plotPanes().empty())
            w->bridge().addPlotPane();
        scheduler.runPending();
        activate(w);
        return w;
    }

    // The three kinds of pop-out of a window, opened; held so that one a key closed reads as
    // gone and stops the case.
    std::vector<QPointer<PopoutWindow>> popOutEverything(DocumentWindow* w) {
        const std::int64_t pane = w->bridge().plotPanes().front().id;
        w->popOutPlot(pane);
        w->popOutSlider(gain);
        const RpcInfo capture = makeSetting("/", "waveform.capture", "capture");
        w->popOutCapture(capture);
        scheduler.runPending();
        return {w->popouts().plotPopout(pane), w->popouts().sliderPopout(gain.id()),
                w->popouts().capturePopout(capture.id())};
    }

    static void activate(QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // The key as the platform delivers it to the window.
    void press(QWidget* window, const QKeySequence& keys) {
        ASSERT_EQ(keys.count(), 1);
        const QKeyCombination key = keys[0];
        QTest::keyClick(window->windowHandle(), key.key(), key.keyboardModifiers());
        scheduler.runPending();
    }

    static QKeySequence keyOf(DocumentWindow* w, const QString& item) {
        QAction* action = menuAction(*w, item);
        EXPECT_TRUE(action) << item.toStdString();
        return action ? action->shortcut() : QKeySequence();
    }

    const RpcInfo gain = makeSetting("/", "gain", "f32", 1.5);
};

} // namespace

// In every pop-out, New opens a document, Open asks for files, Settings... shows the document
// window's settings, Connect its device picker, and Close closes the pop-out alone.
TEST_F(ApplicationKeysTest, PopOutsAnswerTheApplicationKeys) {
    DocumentWindow* w = openConnected();
    const std::vector<QPointer<PopoutWindow>> popouts = popOutEverything(w);
    const char* const kinds[] = {"plot", "slider", "capture"};
    for (std::size_t i = 0; i < popouts.size(); ++i) {
        SCOPED_TRACE(kinds[i]);
        const QPointer<PopoutWindow>& popout = popouts[i];
        ASSERT_TRUE(popout);
        activate(popout);

        const std::size_t documentsBefore = controller.documents().size();
        press(popout, keyOf(w, QStringLiteral("New")));
        EXPECT_EQ(controller.documents().size(), documentsBefore + 1);

        ASSERT_TRUE(popout) << "New closed the pop-out";
        activate(popout);
        press(popout, keyOf(w, QStringLiteral("Open...")));
        EXPECT_EQ(openPanels, int(i) + 1);

        ASSERT_TRUE(popout) << "Open... closed the pop-out";
        activate(popout);
        press(popout, keyOf(w, QStringLiteral("Settings...")));
        EXPECT_TRUE(w->isShowingPlotSettings());
        EXPECT_TRUE(w->findChild<PlotSettingsWindow*>());
        w->setShowingPlotSettings(false);

        ASSERT_TRUE(popout) << "Settings... closed the pop-out";
        activate(popout);
        press(popout, keyOf(w, QStringLiteral("Connect to Device...")));
        EXPECT_TRUE(w->isShowingDevicePicker());
        // What the key showed is in the document window, which comes forward.
        EXPECT_EQ(QApplication::activeWindow(), w);
        w->setShowingDevicePicker(false);
    }
    // Close closes the pop-out it is pressed in, and nothing else.
    const QPointer<PopoutWindow>& slider = popouts[1];
    ASSERT_TRUE(slider) << "a key closed the slider's window";
    activate(slider);
    press(slider, keyOf(w, QStringLiteral("Close")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->popouts().sliderPopout(gain.id()));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->popouts().capturePopout(QStringLiteral("/#waveform.capture")));
}

// With two document windows, Export... and Toggle Log Data pressed in a pop-out act on the
// pop-out's own document window, not on the window that was active last.
TEST_F(ApplicationKeysTest, WindowCommandsFromAPopOutReachItsDocumentWindow) {
    DocumentWindow* first = openConnected();
    const std::vector<QPointer<PopoutWindow>> popouts = popOutEverything(first);
    DocumentWindow* second = openConnected(); // active last
    int firstExports = 0, secondExports = 0;
    first->exportFlow().tellNothingToExport = [&] { ++firstExports; };
    second->exportFlow().tellNothingToExport = [&] { ++secondExports; };
    for (const QPointer<PopoutWindow>& popout : popouts) {
        ASSERT_TRUE(popout) << "a key closed the pop-out";
        activate(second);
        activate(popout);
        const int exportsBefore = firstExports;
        press(popout, keyOf(first, QStringLiteral("Export...")));
        EXPECT_EQ(firstExports, exportsBefore + 1);
        EXPECT_EQ(secondExports, 0);

        const bool logging = first->isDataLoggingEnabled();
        ASSERT_TRUE(popout) << "Export... closed the pop-out";
        activate(popout);
        press(popout, keyOf(first, QStringLiteral("Toggle Log Data")));
        EXPECT_NE(first->isDataLoggingEnabled(), logging);
        EXPECT_FALSE(second->isDataLoggingEnabled());
    }
    first->confirmDiscardLoggedData = [] { return true; };
    if (first->isDataLoggingEnabled())
        first->setDataLoggingEnabled(false);
}

// Quit pressed in a pop-out closes every window, pop-outs and all.
TEST_F(ApplicationKeysTest, QuitFromAPopOutClosesEveryWindow) {
    DocumentWindow* first = openConnected();
    DocumentWindow* second = openConnected();
    const QPointer<PopoutWindow> popout = popOutEverything(first)[1];
    ASSERT_TRUE(popout);
    activate(popout);
    press(popout, keyOf(first, QStringLiteral("Quit")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(first->popouts().openCount(), 0u);
}

// The settings sheet answers the application's keys (New, Open..., Settings..., Quit), but not the
// window commands, which reach no window while a sheet is in front.
TEST_F(ApplicationKeysTest, SettingsSheetAnswersTheApplicationKeys) {
    DocumentWindow* w = openConnected();
    int exports = 0;
    w->exportFlow().tellNothingToExport = [&] { ++exports; };
    press(w, keyOf(w, QStringLiteral("Settings...")));
    // Held so that a key that closed the sheet stops the case.
    const QPointer<PlotSettingsWindow> sheet = w->findChild<PlotSettingsWindow*>();
    ASSERT_TRUE(sheet);
    activate(sheet);

    const std::size_t documentsBefore = controller.documents().size();
    press(sheet, keyOf(w, QStringLiteral("New")));
    EXPECT_EQ(controller.documents().size(), documentsBefore + 1);

    ASSERT_TRUE(sheet) << "New closed the preferences window";
    activate(sheet);
    press(sheet, keyOf(w, QStringLiteral("Open...")));
    EXPECT_EQ(openPanels, 1);

    ASSERT_TRUE(sheet) << "Open... closed the preferences window";
    activate(sheet);
    press(sheet, keyOf(w, QStringLiteral("Export...")));
    EXPECT_EQ(exports, 0);
    ASSERT_TRUE(sheet) << "Export... closed the preferences window";
    EXPECT_TRUE(sheet->isVisible());
}
