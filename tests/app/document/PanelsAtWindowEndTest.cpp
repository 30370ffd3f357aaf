// Every panel and question a document window puts up, against every event that may end that
// window while it is up: a large save's end with Close or Quit pending, Quit, the run being asked
// to end (a logout), and another window's close question answered. The windows are the
// application's own (real parts and real panels, deleted as they close) and the user acts
// through them. No window goes while a panel or question of it runs its loop: the end waits, the
// panel says so, and once it is closed the end goes on and the panel's answer still takes effect.
// A panel that runs no loop of its own (the settings sheet, the device picker, a context menu)
// goes with its window. Nothing recorded is lost. A plot's drag, whose loop the platform of these
// tests does not run, and a pop-out's own question are cases of their own below.
#include "tests/app/support/WindowTestSupport.h"

#include "tests/app/support/HeldCopies.h"

#include "app/document/DocumentController.h"
#include "app/document/FilePanel.h"
#include "app/document/ProgressPanel.h"
#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/ExportFlow.h"
#include "app/window/PopoutWindows.h"
#include "app/window/WindowToolbar.h"
#include "plot/PlotCanvas.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogProgress.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/UserSteps.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDrag>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

namespace {

enum class Panel {
    open,            // File > Open...
    saveAs,          // File > Save As...
    save,            // File > Save of a document never saved
    exportPanel,     // File > Export...
    saveQuestion,    // Save / Discard / Cancel as an edited window closes
    exportQuestion,  // "Stop Export" as a window with a running export closes
    errorBox,        // a save that failed
    loggingQuestion, // "Discard Logged Data" as logging is switched off
    settings,        // the settings sheet
    picker,          // the device picker
    contextMenu,     // a plot's menu
};

enum class End {
    saveEndsWithClose, // Close pressed while the window's large save ran
    saveEndsWithQuit,  // Quit pressed while the window's large save ran
    quit,              // Quit given in another window
    runEnds,           // the system asks the run to end (a logout)
    otherQuestion,     // Quit's close question of another window answered
};

struct Row {
    Panel panel;
    End end;
};

const char* nameOf(Panel panel) {
    switch (panel) {
    case Panel::open:
        return "Open";
    case Panel::saveAs:
        return "SaveAs";
    case Panel::save:
        return "Save";
    case Panel::exportPanel:
        return "Export";
    case Panel::saveQuestion:
        return "SaveQuestion";
    case Panel::exportQuestion:
        return "ExportQuestion";
    case Panel::errorBox:
        return "ErrorBox";
    case Panel::loggingQuestion:
        return "LoggingQuestion";
    case Panel::settings:
        return "SettingsSheet";
    case Panel::picker:
        return "DevicePicker";
    case Panel::contextMenu:
        return "ContextMenu";
    }
    return "?";
}

const char* nameOf(End end) {
    switch (end) {
    case End::saveEndsWithClose:
        return "SaveEndsWithClosePending";
    case End::saveEndsWithQuit:
        return "SaveEndsWithQuitPending";
    case End::quit:
        return "QuitInAnotherWindow";
    case End::runEnds:
        return "RunAskedToEnd";
    case End::otherQuestion:
        return "AnotherWindowsCloseQuestion";
    }
    return "?";
}

const QString closesNote = QStringLiteral("The window closes once this panel is closed.");
const QString quitsNote = QStringLiteral("Corvane quits once this panel is closed.");

// Whether the panel runs a loop of its own, or waits for an answer that would go with its
// window: then it holds the window, and says what waits for it.
bool holds(Panel panel) {
    return panel != Panel::settings && panel != Panel::picker && panel != Panel::contextMenu;
}

// The panel is opened while the window's save runs, from the keys its save's panel answers for
// the window (or from a pop-out of the window); Save As, Export and the settings sheet then wait
// for the save and open once it has ended, just before the close or the quit comes.
bool opensDuringTheSave(End end) {
    return end == End::saveEndsWithClose || end == End::saveEndsWithQuit;
}

// The windows are the application's: deleted as they close.
class WindowEndsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        controller.setWindowFactory([this](CorvaneDocument* document) -> QWidget* {
            DocumentWindow* window = makeWindow(document, &controller);
            window->setAttribute(Qt::WA_DeleteOnClose, true);
            return window;
        });
        commands.setTargetWindowProvider([this] { return controller.commandTargetWindow(); });
        QObject::connect(&controller, &DocumentController::runEnded, &controller,
                         [this] { runEnded = true; });
        // The windows' own turns of the main queue come as the application's would.
        QObject::connect(&turns, &QTimer::timeout, &turns, [this] { scheduler.runPending(); });
        turns.start(2);
        writeFile(dir.filePath(QStringLiteral("next.vyr")), QByteArray(1024, 'n'));
    }
    void TearDown() override {
        turns.stop();
        closeWindows();
        WindowTest::TearDown();
    }

    DocumentWindow* windowOf(CorvaneDocument* document) {
        scheduler.runPending();
        return static_cast<DocumentWindow*>(controller.windowFor(document));
    }
    DocumentWindow* openLog(const QString& name) {
        const QString path = dir.filePath(name);
        writeFile(path, QByteArray(300 * 1024, 'v'));
        return windowOf(controller.openDocument(path));
    }
    // A new document that logs, with what the core logged in its recording.
    DocumentWindow* openRecording() {
        DocumentWindow* window = windowOf(controller.newDocument());
        window->setShowingDevicePicker(false);
        QApplication::setActiveWindow(window);
        QTest::mouseClick(window->windowToolbar().widgetForAction(
                              window->windowToolbar().logDataAction()),
                          Qt::LeftButton);
        EXPECT_TRUE(window->isDataLoggingEnabled());
        writeFile(window->document().value().backing->temporaryPath(), recorded);
        window->bridge().handleLogProgressEvent(logProgress(1, quint64(recorded.size())));
        EXPECT_TRUE(window->document().isModified());
        return window;
    }

    static void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QApplication::setActiveWindow(target->window());
        QTest::keyClick(target, key, modifiers);
    }
    // The panel a large save shows over its window.
    static QWidget* savePanelOf(QWidget* window) {
        if (!window)
            return nullptr;
        for (auto* panel : window->findChildren<ProgressPanel*>())
            if (panel->isVisible())
                return panel;
        return nullptr;
    }
    // The file panel with this title up over the window or a pop-out of it.
    FilePanel* filePanel(const QString& title) const {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<FilePanel*>(top);
                panel && panel->isVisible() && panel->windowTitle() == title)
                return panel;
        return nullptr;
    }
    static QMessageBox* question(const QString& containing) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top);
                box && box->isVisible() && box->text().contains(containing))
                return box;
        return nullptr;
    }
    // Types the name into the panel and presses its Open or Save button.
    static void answerFilePanel(QFileDialog* panel, const QString& path) {
        ASSERT_TRUE(panel);
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = panel->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(name && buttons);
        name->setText(path);
        QPushButton* accept = buttons->button(QDialogButtonBox::Open);
        if (!accept)
            accept = buttons->button(QDialogButtonBox::Save);
        ASSERT_TRUE(accept);
        QTest::mouseClick(accept, Qt::LeftButton);
    }
    static void click(QMessageBox* box, const QString& text) {
        ASSERT_TRUE(box);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        FAIL() << "no " << text.toStdString() << " in " << box->text().toStdString();
    }
    PlotCanvas* canvasIn(QWidget* window) const {
        for (auto* canvas : window->findChildren<PlotCanvas*>())
            if (canvas->isVisible())
                return canvas;
        return nullptr;
    }
    // The settings sheet of the window, if it shows one.
    static QWidget* settingsSheetOf(QWidget* window) {
        if (window)
            for (auto* sheet : window->findChildren<QWidget*>())
                if (sheet->isWindow() && sheet->isVisible() &&
                    sheet->windowTitle() == QStringLiteral("Settings"))
                    return sheet;
        return nullptr;
    }

    // Saves the window's log as the user does, through the real panel; the copy is held.
    void startSave(UserSteps& steps) {
        steps.then([this] {
            press(w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        });
        steps.when([this] { return filePanel(QStringLiteral("Save")) != nullptr; },
                   "the Save panel is up",
                   [this] {
                       answerFilePanel(filePanel(QStringLiteral("Save")),
                                       dir.filePath(QStringLiteral("saving.vyr")));
                   });
        steps.when([this] { return savePanelOf(w) && copies->begun(0); }, "the save copies",
                   [] {});
    }

    DocumentController controller;
    QTimer turns;
    std::optional<HeldCopies> copies;
    QPointer<DocumentWindow> w, b;
    bool runEnded = false;
    const QByteArray recorded = QByteArray(200 * 1024, 'r');
};

class PanelsAtWindowEnd : public WindowEndsTest, public ::testing::WithParamInterface<Row> {
protected:
    Row row() const { return GetParam(); }

    // ---- The panel ----

    // Where the panel's plot is: a pop-out of the window while the window saves (its keys and
    // its plot are the user's then), else the window.
    QWidget* plotWindow() const {
        if (opensDuringTheSave(row().end))
            return w ? w->popouts().plotPopout(w->bridge().plotPanes().front().id) : nullptr;
        return w;
    }

    // What the window is, so that the panel can come up in it.
    void openWindows() {
        const Panel panel = row().panel;
        // Quit asks about the other window first, in the order the windows opened.
        if (row().end == End::otherQuestion)
            openOther();
        if (panel == Panel::save || panel == Panel::loggingQuestion)
            w = openRecording();
        else if (panel == Panel::picker)
            w = windowOf(controller.newDocument());
        else
            w = openLog(QStringLiteral("w.vyr"));
        ASSERT_TRUE(w);
        wDocument = &w->document();
        recording = w->document().value().backing->temporaryPath();
        if (panel == Panel::contextMenu ||
            (panel == Panel::loggingQuestion && opensDuringTheSave(row().end))) {
            w->bridge().addPlotPane();
            scheduler.runPending();
            ASSERT_FALSE(w->bridge().plotPanes().empty());
            if (opensDuringTheSave(row().end))
                w->popOutPlot(w->bridge().plotPanes().front().id);
            scheduler.runPending();
            ASSERT_TRUE(plotWindow());
        }
        if (panel == Panel::saveQuestion)
            w->document().updateChangeCount();
        if (row().end == End::quit)
            openOther();
    }
    void openOther() {
        b = openLog(QStringLiteral("b.vyr"));
        ASSERT_TRUE(b);
        if (row().end == End::otherQuestion)
            b->document().updateChangeCount(); // Quit asks about it
    }

    // Brings the panel up as the user does; while the window saves, through the keys its save's
    // panel or a pop-out of it answers.
    void bringUp() {
        QWidget* keys = opensDuringTheSave(row().end) ? savePanelOf(w) : w.data();
        ASSERT_TRUE(keys);
        switch (row().panel) {
        case Panel::open:
            press(keys, Qt::Key_O, Qt::ControlModifier);
            return;
        case Panel::saveAs:
            press(keys, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            return;
        case Panel::save:
            press(keys, Qt::Key_S, Qt::ControlModifier);
            return;
        case Panel::exportPanel:
            press(keys, Qt::Key_E, Qt::ControlModifier);
            return;
        case Panel::saveQuestion:
        case Panel::exportQuestion:
            press(keys, Qt::Key_W, Qt::ControlModifier);
            return;
        case Panel::errorBox:
            press(keys, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            return;
        case Panel::loggingQuestion:
            if (opensDuringTheSave(row().end))
                press(plotWindow(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
            else
                QTest::mouseClick(
                    w->windowToolbar().widgetForAction(w->windowToolbar().logDataAction()),
                    Qt::LeftButton);
            return;
        case Panel::settings:
            press(keys, Qt::Key_Comma, Qt::ControlModifier);
            return;
        case Panel::picker:
            w->activateConnectionButton();
            return;
        case Panel::contextMenu: {
            QWidget* top = plotWindow();
            PlotCanvas* canvas = canvasIn(top);
            ASSERT_TRUE(canvas);
            QApplication::setActiveWindow(top);
            QTest::mouseClick(top->windowHandle(), Qt::RightButton, Qt::NoModifier,
                              canvas->mapTo(top, canvas->rect().center()));
            return;
        }
        }
    }

    // The panel as it is up now, if it is.
    QWidget* panelUp() const {
        switch (row().panel) {
        case Panel::open:
            return filePanel(QStringLiteral("Open"));
        case Panel::saveAs:
        case Panel::save:
            return filePanel(QStringLiteral("Save"));
        case Panel::exportPanel:
            return filePanel(QStringLiteral("Export"));
        case Panel::saveQuestion:
            return question(QStringLiteral("Do you want to save"));
        case Panel::exportQuestion:
            return question(QStringLiteral("is not finished"));
        case Panel::errorBox:
            return question(QStringLiteral("could not be saved"));
        case Panel::loggingQuestion:
            return question(QStringLiteral("Stop logging"));
        case Panel::settings:
            return settingsSheetOf(w);
        case Panel::picker:
            return w && w->isShowingDevicePicker() ? w->content().pickerLayer().card() : nullptr;
        case Panel::contextMenu:
            return qobject_cast<QMenu*>(QApplication::activePopupWidget());
        }
        return nullptr;
    }

    static QString noteOf(QWidget* panel) {
        if (auto* file = qobject_cast<FilePanel*>(panel))
            return file->note();
        if (auto* box = qobject_cast<QMessageBox*>(panel)) {
            const QStringList paragraphs = box->informativeText().split(QStringLiteral("\n\n"));
            return paragraphs.size() > 1 ? paragraphs.back() : QString();
        }
        return QString();
    }

    // Gives the panel the user's answer; what follows from it is answered too.
    void answer() {
        QWidget* panel = panelUp();
        ASSERT_TRUE(panel) << "the panel went before it was answered";
        switch (row().panel) {
        case Panel::open:
            answerFilePanel(static_cast<QFileDialog*>(panel), dir.filePath("next.vyr"));
            return;
        case Panel::saveAs:
        case Panel::save:
            answerFilePanel(static_cast<QFileDialog*>(panel), chosen());
            return;
        case Panel::exportPanel:
            // The export then runs as the window closes: closing stops it, as the user chooses.
            stopExports = answerNextMessageBox(QStringLiteral("Stop Export"));
            answerFilePanel(static_cast<QFileDialog*>(panel), dir.filePath("out.csv"));
            // (The window's runtime goes with it.)
            exportBegan = w && w->bridge().runningExports().size() == 1 &&
                          w->bridge().runningExports().begin()->second == dir.filePath("out.csv");
            return;
        case Panel::saveQuestion:
            click(static_cast<QMessageBox*>(panel), QStringLiteral("Discard"));
            return;
        case Panel::exportQuestion:
            click(static_cast<QMessageBox*>(panel), QStringLiteral("Stop Export"));
            return;
        case Panel::errorBox:
            click(static_cast<QMessageBox*>(panel), QStringLiteral("OK"));
            return;
        case Panel::loggingQuestion:
            // Quit then asks about what stays logged.
            if (!opensDuringTheSave(row().end))
                discardOnQuit = answerNextMessageBox(QStringLiteral("Discard"));
            click(static_cast<QMessageBox*>(panel), QStringLiteral("Keep Logging"));
            return;
        case Panel::settings:
        case Panel::picker:
        case Panel::contextMenu:
            return;
        }
    }
    QString chosen() const { return dir.filePath(QStringLiteral("chosen.vyr")); }

    // The answer took effect.
    void expectAnswered() {
        switch (row().panel) {
        case Panel::open: {
            const auto& open = controller.documents();
            EXPECT_TRUE(std::any_of(open.begin(), open.end(), [this](CorvaneDocument* d) {
                return d->filePath() == QFileInfo(dir.filePath("next.vyr")).absoluteFilePath();
            })) << "the log chosen in the Open panel is not open";
            return;
        }
        case Panel::saveAs:
        case Panel::save:
            EXPECT_EQ(readAll(chosen()), savedBytes) << "the name chosen holds no saved log";
            return;
        case Panel::exportPanel:
            EXPECT_TRUE(exportBegan) << "the export chosen in the panel did not begin";
            return;
        default:
            return;
        }
    }

    // What the panel says while the end waits for it.
    QString expectedNote() const {
        const Row r = row();
        if (!holds(r.panel))
            return QString();
        switch (r.end) {
        case End::saveEndsWithClose:
            return closesNote;
        case End::saveEndsWithQuit:
            // Open given while Quit waited for the save gave it up: nothing waits for it.
            return r.panel == Panel::open ? QString() : quitsNote;
        case End::quit:
            return quitsNote;
        case End::otherQuestion:
            // A panel that runs a loop of its own, opened while the question's loop ran, holds
            // that loop: the question's answer goes on only once the panel has returned.
            return r.panel == Panel::exportPanel ? quitsNote : QString();
        case End::runEnds:
            return QString();
        }
        return QString();
    }

    QPointer<CorvaneDocument> wDocument;
    QString recording;
    QByteArray savedBytes;
    bool exportBegan = false;
    std::shared_ptr<MessageBoxAnswer> stopExports, discardOnQuit;
};

TEST_P(PanelsAtWindowEnd, TheEndWaitsForThePanelThatHoldsTheWindowAndTheProgramLivesOn) {
    RealWindowParts parts;
    const Row r = row();
    const bool saving = opensDuringTheSave(r.end);
    // Only the save the end waits for runs with a panel; the others save at once.
    controller.setPanelSaveFrom(saving || r.panel == Panel::errorBox ? 1 : (1 << 30));
    // The save, then a Save As that follows it; the other saves copy at once.
    if (saving || r.panel == Panel::errorBox)
        copies.emplace(2, /*failing*/ r.panel == Panel::errorBox);
    openWindows();
    ASSERT_FALSE(HasFatalFailure());
    savedBytes = r.panel == Panel::save || r.panel == Panel::loggingQuestion
                     ? recorded
                     : readAll(dir.filePath(QStringLiteral("w.vyr")));

    UserSteps steps;
    if (saving) {
        startSave(steps);
        steps.then([&] {
            press(savePanelOf(w), r.end == End::saveEndsWithClose ? Qt::Key_W : Qt::Key_Q,
                  Qt::ControlModifier);
        });
    } else if (r.panel == Panel::exportQuestion) {
        // An export runs: the window asks before its close stops it.
        steps.then([&] { press(w, Qt::Key_E, Qt::ControlModifier); });
        steps.when([&] { return filePanel(QStringLiteral("Export")) != nullptr; },
                   "the Export panel is up",
                   [&] {
                       answerFilePanel(filePanel(QStringLiteral("Export")),
                                       dir.filePath(QStringLiteral("running.csv")));
                   });
    } else if (r.panel == Panel::errorBox) {
        // A save that fails says so in a box over its window.
        startSave(steps);
        steps.then([&] { copies->finish(0); });
    }
    if (r.end == End::otherQuestion) {
        // Quit asks about the other window; meanwhile the user opens the panel in this one.
        steps.then([&] { press(b, Qt::Key_Q, Qt::ControlModifier); });
        steps.when([&] { return question(QStringLiteral("b.vyr")) != nullptr; },
                   "Quit asks about the other window", [] {});
    }
    if (r.panel != Panel::errorBox)
        steps.then([&] { bringUp(); });
    // Save As, Export and the settings sheet asked for during the save open once it has ended.
    const bool followsTheSave =
        saving && (r.panel == Panel::saveAs || r.panel == Panel::exportPanel ||
                   r.panel == Panel::settings);
    if (!followsTheSave)
        steps.when([&] { return panelUp() != nullptr; }, "the panel is up", [] {});

    // The end comes.
    steps.then([&] {
        switch (r.end) {
        case End::saveEndsWithClose:
        case End::saveEndsWithQuit:
            copies->finish(0);
            return;
        case End::quit:
            // From another window: while a context menu is up, through its menu bar; while the
            // settings sheet shows there too (the command shows it in every window), on it.
            if (r.panel == Panel::contextMenu)
                menuAction(*b, QStringLiteral("Quit"))->trigger();
            else if (QWidget* sheet = settingsSheetOf(b))
                press(sheet, Qt::Key_Q, Qt::ControlModifier);
            else
                press(b, Qt::Key_Q, Qt::ControlModifier);
            return;
        case End::runEnds:
            controller.closeAllWindowsKeepingRecordings();
            return;
        case End::otherQuestion:
            click(question(QStringLiteral("b.vyr")), QStringLiteral("Discard"));
            return;
        }
    });
    // (The settings sheet shows only for the moment until the window closes with it.)
    if (followsTheSave && holds(r.panel))
        steps.when([&] { return panelUp() != nullptr; }, "the panel follows the save", [] {});

    if (!holds(r.panel)) {
        // Nothing of it runs a loop or waits for an answer: it goes with its window.
        steps.when([&] { return !w; }, "the window closes", [&] { EXPECT_FALSE(panelUp()); });
    } else if (r.end == End::runEnds) {
        // Its Escape answer is given; the window closes once its loop has returned.
        steps.when([&] { return !w; }, "the window closes", [] {});
    } else {
        // The end waits for the panel, which says so; once answered, the end goes on.
        steps.then([&] {
            QTest::qWait(20); // the end's own turns
            QWidget* panel = panelUp();
            ASSERT_TRUE(panel) << "the panel went with the end";
            ASSERT_TRUE(w && w->isVisible()) << "the window went under its panel";
            EXPECT_EQ(noteOf(panel), expectedNote());
            if (auto* box = qobject_cast<QMessageBox*>(panel)) {
                const auto* said =
                    box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
                EXPECT_TRUE(said && said->textFormat() == Qt::PlainText);
            }
            // Quit given in another window brings forward the panel it waits for.
            if (r.end == End::quit) {
                QWidget* active = QApplication::activeWindow();
                EXPECT_TRUE(active && (active == w || active == panel))
                    << "the panel Quit waits for stays behind the window Quit was given in";
            }
            answer();
        });
        // A Save As chosen as the window's end waits saves before that end goes on.
        steps.when(
            [&] {
                return !((r.panel == Panel::saveAs || r.panel == Panel::save) && saving) ||
                       copies->begun(1);
            },
            "the Save As chosen copies",
            [&] {
                if ((r.panel == Panel::saveAs || r.panel == Panel::save) && saving)
                    copies->finish(1);
            });
    }
    const bool quitGivenUp = r.panel == Panel::open && r.end == End::saveEndsWithQuit;
    steps.when(
        [&] {
            if (quitGivenUp)
                return !controller.isSaving(wDocument) && w && !w->isClosing();
            return !w && (!b || r.end == End::saveEndsWithClose);
        },
        "the end has come", [] {});
    ASSERT_TRUE(steps.run(30000));
    QTest::qWait(20);

    if (holds(r.panel) && r.end != End::runEnds)
        expectAnswered();
    if (quitGivenUp) {
        EXPECT_TRUE(w && w->isVisible()) << "Open gives a waiting Quit up";
        EXPECT_EQ(controller.documents().size(), 2u);
    } else if (r.end == End::saveEndsWithClose) {
        EXPECT_FALSE(w);
    } else {
        // Quit or the run's end closed every window, the one the answer opened included.
        EXPECT_FALSE(w);
        EXPECT_FALSE(b);
        EXPECT_TRUE(controller.documents().empty());
    }
    if (r.end == End::runEnds) {
        QTest::qWait(5);
        EXPECT_TRUE(runEnded) << "the run did not end once its windows closed";
    }
    // A recording that was not saved stays for the next start when the run ends.
    if (r.panel == Panel::save || r.panel == Panel::loggingQuestion) {
        if (r.end == End::runEnds) {
            EXPECT_EQ(readAll(recording), recorded);
        } else if (r.panel == Panel::save) {
            EXPECT_EQ(readAll(chosen()), recorded);
        }
    }
    if (saving) {
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("saving.vyr"))), savedBytes)
            << "the save the end waited for is not whole";
    }
}

const Row rows[] = {
    // A large save's end with Close pending (Ctrl+W on the save's panel).
    {Panel::open, End::saveEndsWithClose}, // Ctrl+O on the save's panel: the case
    {Panel::saveAs, End::saveEndsWithClose},
    {Panel::exportPanel, End::saveEndsWithClose},
    {Panel::loggingQuestion, End::saveEndsWithClose}, // Ctrl+Alt+L in a pop-out of the window
    {Panel::settings, End::saveEndsWithClose},
    {Panel::contextMenu, End::saveEndsWithClose}, // in a pop-out of the window
    // A large save's end with Quit pending (Ctrl+Q on the save's panel).
    {Panel::open, End::saveEndsWithQuit}, // Open gives the waiting Quit up
    {Panel::saveAs, End::saveEndsWithQuit},
    {Panel::exportPanel, End::saveEndsWithQuit},
    {Panel::loggingQuestion, End::saveEndsWithQuit},
    {Panel::settings, End::saveEndsWithQuit},
    // Quit in another window (the Open panel and error boxes are application-modal: no other
    // window takes a key while they are up).
    {Panel::saveAs, End::quit},
    {Panel::save, End::quit},
    {Panel::exportPanel, End::quit},
    {Panel::saveQuestion, End::quit},
    {Panel::exportQuestion, End::quit},
    {Panel::loggingQuestion, End::quit},
    {Panel::settings, End::quit},
    {Panel::picker, End::quit},
    {Panel::contextMenu, End::quit},
    // The run asked to end.
    {Panel::open, End::runEnds},
    {Panel::saveAs, End::runEnds},
    {Panel::save, End::runEnds},
    {Panel::exportPanel, End::runEnds},
    {Panel::saveQuestion, End::runEnds},
    {Panel::exportQuestion, End::runEnds},
    {Panel::errorBox, End::runEnds},
    {Panel::loggingQuestion, End::runEnds},
    {Panel::settings, End::runEnds},
    {Panel::picker, End::runEnds},
    {Panel::contextMenu, End::runEnds},
    // Quit's close question of another window answered while the panel is up. A panel that
    // runs its own loop, opened while the question's ran, is closed before the question's answer
    // goes on; the Export panel runs none, and Quit then waits for it.
    {Panel::saveAs, End::otherQuestion},
    {Panel::save, End::otherQuestion},
    {Panel::exportPanel, End::otherQuestion},
    {Panel::saveQuestion, End::otherQuestion},
    {Panel::loggingQuestion, End::otherQuestion},
    {Panel::settings, End::otherQuestion},
    {Panel::picker, End::otherQuestion},
};

// The desktop's drag runs a loop of its own until the drop (the offscreen platform these tests run
// on ends a drag at once): a plot whose drag runs one as the desktop's does.
class DesktopDragCanvas final : public PlotCanvas {
public:
    using PlotCanvas::PlotCanvas;
    bool dragging() const { return loop_ != nullptr; }
    void drop() {
        if (loop_)
            loop_->quit();
    }

protected:
    Qt::DropAction runDrag(QDrag& drag) override {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        loop_ = nullptr;
        drag.deleteLater();
        return Qt::IgnoreAction;
    }

private:
    QEventLoop* loop_ = nullptr;
};

// A plot dragged out of a pop-out of the window as the window's end comes (its large save's end
// with Close pending, the run asked to end): the window and its pop-out stay until the drop, then
// they go.
TEST_F(WindowEndsTest, APlotDraggedOutOfAPopOutHoldsItsWindowUntilTheDrop) {
    RealWindowParts parts;
    controller.setPanelSaveFrom(1);
    for (const bool runEnds : {false, true}) {
        SCOPED_TRACE(runEnds ? "the run asked to end" : "the save's end with Close pending");
        if (!runEnds)
            copies.emplace(1);
        w = openLog(QStringLiteral("w.vyr"));
        ASSERT_TRUE(w);
        w->bridge().addPlotPane();
        scheduler.runPending();
        ASSERT_FALSE(w->bridge().plotPanes().empty());
        w->popOutPlot(w->bridge().plotPanes().front().id);
        QPointer<PopoutWindow> popout = w->popouts().plotPopout(w->bridge().plotPanes().front().id);
        ASSERT_TRUE(popout);
        QPointer<DesktopDragCanvas> canvas = new DesktopDragCanvas(popout);
        canvas->setGeometry(10, 10, 300, 200);
        canvas->show();

        UserSteps steps;
        if (!runEnds) {
            startSave(steps);
            steps.then([&] { press(savePanelOf(w), Qt::Key_W, Qt::ControlModifier); });
        }
        steps.then([&] {
            const QPoint at(150, 100);
            QApplication::setActiveWindow(popout);
            QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, at);
            // The drag's loop runs in here; the steps go on in it.
            QTest::mouseMove(canvas, at + QPoint(QApplication::startDragDistance() + 20, 0));
        });
        steps.when([&] { return canvas && canvas->dragging(); }, "the plot is dragged", [&] {
            if (runEnds)
                controller.closeAllWindowsKeepingRecordings();
            else
                copies->finish(0);
        });
        steps.then([&] {
            QTest::qWait(20); // the end's own turns
            EXPECT_TRUE(w && w->isVisible()) << "the window went under the drag";
            EXPECT_TRUE(popout && popout->isVisible()) << "the pop-out went under the drag";
            ASSERT_TRUE(canvas);
            canvas->drop();
        });
        steps.when([&] { return !w; }, "the window closes once the plot was dropped", [] {});
        ASSERT_TRUE(steps.run());
        EXPECT_FALSE(popout);
        if (!runEnds) {
            EXPECT_EQ(readAll(dir.filePath(QStringLiteral("saving.vyr"))),
                      readAll(dir.filePath(QStringLiteral("w.vyr"))));
            copies.reset();
        }
    }
    QTest::qWait(5);
    EXPECT_TRUE(runEnded) << "the run did not end once its windows closed";
}

// A plot pop-out whose pane goes (the session drops it, as a disconnect does) while a question
// over the pop-out is up: the pop-out closes once the question is answered, and the question says
// so meanwhile.
TEST_F(WindowEndsTest, APopOutWhosePaneGoesWhileItsQuestionIsUpClosesOnceItIsAnswered) {
    RealWindowParts parts;
    w = openRecording();
    ASSERT_TRUE(w);
    w->bridge().addPlotPane();
    scheduler.runPending();
    ASSERT_FALSE(w->bridge().plotPanes().empty());
    const std::int64_t pane = w->bridge().plotPanes().front().id;
    w->popOutPlot(pane);
    QPointer<PopoutWindow> popout = w->popouts().plotPopout(pane);
    ASSERT_TRUE(popout);
    const auto stopLogging = [] { return question(QStringLiteral("Stop logging")); };
    UserSteps steps;
    // The question's loop runs in here; the steps go on in it.
    steps.then([&] { press(popout, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier); });
    steps.when([&] { return stopLogging() != nullptr; }, "the question is up",
               [&] { w->bridge().removePlotPane(pane); });
    steps.then([&] {
        QTest::qWait(20); // the pane list's own turns
        EXPECT_TRUE(popout && popout->isVisible()) << "the pop-out went under its question";
        QMessageBox* box = stopLogging();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->informativeText().endsWith(QStringLiteral("\n\n") + closesNote))
            << box->informativeText().toStdString();
        click(box, QStringLiteral("Keep Logging"));
    });
    steps.when([&] { return !popout; }, "the pop-out closes", [] {});
    ASSERT_TRUE(steps.run());
    EXPECT_TRUE(w && w->isVisible());
    EXPECT_TRUE(w->isDataLoggingEnabled());
    EXPECT_EQ(readAll(w->document().value().backing->temporaryPath()), recorded);
}

INSTANTIATE_TEST_SUITE_P(EveryPanelAgainstEveryEnd, PanelsAtWindowEnd, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(nameOf(info.param.panel)) + "_" +
                                    nameOf(info.param.end);
                         });

} // namespace
