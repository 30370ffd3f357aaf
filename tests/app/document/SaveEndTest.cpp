// A large save's end: it comes as an event of its own to a window that is still there, never
// inside a loop or a call of the save's panel, and what waited for it (a close, Quit, another
// window's work) goes on then. The same for the copy of a large log being opened.
#include "tests/app/support/WindowTestSupport.h"

#include "tests/app/support/HeldCopies.h"

#include "app/document/DocumentController.h"
#include "app/document/LogFileCopy.h"
#include "app/document/ProgressPanel.h"
#include "app/window/ExportFlow.h"
#include "app/window/WindowToolbar.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogProgress.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/UnwritableFolder.h"
#include "tests/support/UserSteps.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

class SaveEndTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        openWindowsThrough(controller);
        controller.setPanelSaveFrom(1); // every log with bytes is saved as a large one is
        DocumentController::Prompts prompts;
        prompts.chooseSavePath = [this](QWidget* window, const QString&) {
            return dir.filePath(static_cast<DocumentWindow*>(window)->document().displayName() +
                                QStringLiteral(".saved.vyr"));
        };
        prompts.showError = [this](QWidget*, const QString& title, const QString& text) {
            errors << title + QStringLiteral(" ") + text;
        };
        controller.setPrompts(prompts);
    }
    void TearDown() override {
        closeWindows();
        WindowTest::TearDown();
    }

    // A saved log opened with Ctrl+O, as its window shows it.
    DocumentWindow* openLog(const QString& name) {
        const QString path = dir.filePath(name);
        writeFile(path, QByteArray(300 * 1024, 'v'));
        CorvaneDocument* document = controller.openDocument(path);
        EXPECT_TRUE(document);
        scheduler.runPending();
        return static_cast<DocumentWindow*>(controller.windowFor(document));
    }

    static void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QApplication::setActiveWindow(window);
        QTest::keyClick(window, key, modifiers);
    }
    static void saveAs(DocumentWindow* w) {
        press(w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // The panel a save shows over its window, whatever kind of dialog it is (none once the window
    // is gone).
    static QDialog* panelOf(DocumentWindow* w) {
        if (!w)
            return nullptr;
        for (auto* panel : w->findChildren<QDialog*>())
            if (panel->isVisible() && panel->windowModality() == Qt::WindowModal &&
                !qobject_cast<QMessageBox*>(panel))
                return panel;
        return nullptr;
    }
    static QString noteOf(QDialog* panel) {
        auto* ours = qobject_cast<ProgressPanel*>(panel);
        return ours ? ours->note() : QString();
    }
    // Whether the save of the document ended. A condition polled while the steps wait may run
    // after its window closed and its document went, on a slow machine long after the save ended.
    bool saveEnded(const QPointer<CorvaneDocument>& document) const {
        return !document || !controller.isSaving(document);
    }
    QString savedPath(DocumentWindow* w) const {
        return dir.filePath(QFileInfo(w->document().filePath()).fileName());
    }

    DocumentController controller;
    QStringList errors;
};

} // namespace

// The copy's end arrives right behind its progress, which the panel shows: the end arrives in the
// application's own loop, not in one the save runs (nor in the panel's call that showed the
// progress, where it took the panel away under that call), the panel goes and the window names
// its new file.
TEST_F(SaveEndTest, ASaveWhoseEndArrivesWithItsProgressEndsInTheApplicationsLoop) {
    HeldCopies copies(1);
    DocumentWindow* w = openLog(QStringLiteral("big.vyr"));
    ASSERT_TRUE(w);
    const int ownLevel = QThread::currentThread()->loopLevel();
    int endLevel = -1;
    QObject::connect(&w->document(), &CorvaneDocument::filePathChanged, w,
                     [&endLevel] { endLevel = QThread::currentThread()->loopLevel(); });
    QPointer<QDialog> panel;
    int panelGoneLevel = -1;
    UserSteps steps;
    steps.then([&] { saveAs(w); });
    steps.when([&] { return panelOf(w) && copies.begun(0); }, "the panel shows",
               [&] {
                   panel = panelOf(w);
                   QObject::connect(panel, &QObject::destroyed, [&panelGoneLevel] {
                       panelGoneLevel = QThread::currentThread()->loopLevel();
                   });
                   auto* ours = qobject_cast<ProgressPanel*>(panel);
                   EXPECT_TRUE(ours &&
                               ours->text() == QStringLiteral("Saving \"big.vyr.saved.vyr\"…"));
               });
    steps.then([&] { copies.finish(0); });
    const QPointer<CorvaneDocument> document = &w->document();
    steps.when([&] { return saveEnded(document); }, "the save ended", [&] {});
    ASSERT_TRUE(steps.run());
    EXPECT_EQ(endLevel, ownLevel) << "the save ended inside a loop of its own";
    EXPECT_FALSE(panel) << "the panel stays after its save";
    EXPECT_EQ(panelGoneLevel, ownLevel) << "the panel went inside a loop run by the save";
    EXPECT_EQ(w->windowTitle(), QStringLiteral("big.vyr.saved.vyr[*]"));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("big.vyr.saved.vyr"))),
              readAll(dir.filePath(QStringLiteral("big.vyr"))));
    EXPECT_EQ(errors, QStringList{});
}

// The core logs on while a large save copies: what came in meanwhile may be missing from the
// file, so once the save ended the document is still edited (the window shows it) and Close
// still asks before that is lost.
TEST_F(SaveEndTest, DataLoggedWhileASaveCopiesKeepsTheDocumentEditedAndCloseStillAsks) {
    RealWindowParts parts;
    controller.setPrompts([&] {
        DocumentController::Prompts prompts = controller.prompts();
        prompts.askSaveChanges = {}; // the real question
        return prompts;
    }());
    HeldCopies copies(1);
    CorvaneDocument* document = controller.newDocument();
    scheduler.runPending();
    QPointer<DocumentWindow> w = static_cast<DocumentWindow*>(controller.windowFor(document));
    ASSERT_TRUE(w);
    w->setShowingDevicePicker(false);
    QApplication::setActiveWindow(w);
    QTest::mouseClick(w->windowToolbar().widgetForAction(w->windowToolbar().logDataAction()),
                      Qt::LeftButton);
    ASSERT_TRUE(w->isDataLoggingEnabled());
    const QString recording = document->value().backing->temporaryPath();
    const QByteArray before(300 * 1024, 'v');
    writeFile(recording, before);
    w->bridge().handleLogProgressEvent(logProgress(1, quint64(before.size())));
    ASSERT_TRUE(document->isModified());

    UserSteps steps;
    steps.then([&] { press(w, Qt::Key_S, Qt::ControlModifier); });
    steps.when([&] { return w && panelOf(w) && copies.begun(0); }, "the save copies",
               [&] {
                   QFile file(recording);
                   ASSERT_TRUE(file.open(QIODevice::Append));
                   file.write(QByteArray(1024, 'm')); // the core logs on
                   file.close();
                   w->bridge().handleLogProgressEvent(
                       logProgress(2, quint64(before.size()) + 1024));
                   copies.finish(0);
               });
    steps.when([&] { return !controller.isSaving(document); }, "the save ended", [&] {});
    ASSERT_TRUE(steps.run());
    ASSERT_TRUE(w);
    EXPECT_EQ(errors, QStringList{});
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("Untitled.saved.vyr"))).left(before.size()),
              before);
    EXPECT_TRUE(document->isModified());
    EXPECT_TRUE(w->isWindowModified());

    auto asked = answerNextMessageBox(QStringLiteral("Cancel"));
    press(w, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(asked->seen);
    EXPECT_TRUE(w && w->isVisible());
}

// The folder stops taking files while a large log is saved into it (`chattr +i`, or its write
// permission gone): the file it was to replace keeps its bytes, and the message gives the
// system's reason instead of "Unknown error".
TEST_F(SaveEndTest, ASaveIntoAFolderThatStopsTakingFilesSaysTheSystemsReason) {
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("kept.vyr"));
    writeFile(target, "the old log");
    controller.setPrompts([&] {
        DocumentController::Prompts prompts = controller.prompts();
        prompts.chooseSavePath = [&](QWidget*, const QString&) { return target; };
        return prompts;
    }());
    HeldCopies copies(1);
    DocumentWindow* w = openLog(QStringLiteral("big.vyr"));
    ASSERT_TRUE(w);
    UnwritableFolder locked(folder);
    QString reason;
    UserSteps steps;
    steps.then([&] { saveAs(w); });
    steps.when([&] { return panelOf(w) && copies.begun(0); }, "the save copies",
               [&] {
                   reason = locked.lock();
                   copies.finish(0);
               });
    steps.when([&] { return !controller.isSaving(&w->document()); }, "the save ended", [&] {});
    ASSERT_TRUE(steps.run());
    locked.undo();
    if (reason.isEmpty())
        GTEST_SKIP() << "this system cannot make a folder take no files";
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.front(),
              QStringLiteral("The document \"kept.vyr\" could not be saved. ") + reason);
    EXPECT_EQ(readAll(target), QByteArray("the old log"));
    EXPECT_TRUE(w->document().filePath().endsWith(QStringLiteral("big.vyr")));
}

// The panel of a large save has one size, that of what it says: the desktop gives a window that
// can be resized a resize strip along its bottom, which under the panel's bar showed as an empty
// strip with two tick marks. A note that comes while it shows (Ctrl+E) fits in it whole.
TEST_F(SaveEndTest, ASavesPanelHasTheSizeOfWhatItSays) {
    HeldCopies copies(1);
    DocumentWindow* w = openLog(QStringLiteral("big.vyr"));
    ASSERT_TRUE(w);
    const auto fitsWhole = [](QDialog* panel) {
        EXPECT_EQ(panel->minimumSize(), panel->maximumSize()) << "the panel can be resized";
        for (auto* label : panel->findChildren<QLabel*>()) {
            if (!label->isVisible())
                continue;
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_TRUE(panel->rect().contains(label->geometry()));
            EXPECT_GE(label->height(), label->wordWrap() ? label->heightForWidth(label->width())
                                                         : label->sizeHint().height());
            EXPECT_GE(label->width(), label->wordWrap() ? 0 : label->sizeHint().width());
        }
    };
    UserSteps steps;
    steps.then([&] { saveAs(w); });
    steps.when([&] { return panelOf(w) && copies.begun(0); }, "the save copies",
               [&] {
                   QDialog* panel = panelOf(w);
                   EXPECT_GE(panel->width(), 360);
                   fitsWhole(panel);
                   press(panel, Qt::Key_E, Qt::ControlModifier);
               });
    steps.then([&] {
        scheduler.runPending();
        QCoreApplication::sendPostedEvents(); // the panel takes its new size
        ASSERT_TRUE(panelOf(w));
        ASSERT_EQ(noteOf(panelOf(w)), QStringLiteral("Export opens once the save has ended."));
        fitsWhole(panelOf(w));
        copies.finish(0);
    });
    steps.when([&] { return !controller.isSaving(&w->document()); }, "the save ended", [&] {});
    steps.when([&] { return w->exportFlow().panel() != nullptr; }, "the Export panel opens",
               [&] { w->exportFlow().panel()->reject(); });
    ASSERT_TRUE(steps.run());
    EXPECT_EQ(errors, QStringList{});
}

// Ctrl+E pressed while a save's panel holds the window: the panel says the Export panel follows,
// and it opens once the save has ended, as an export chosen during a copy begins after it.
TEST_F(SaveEndTest, ExportPressedDuringASaveOpensItsPanelOnceTheSaveEnded) {
    HeldCopies copies(1);
    DocumentWindow* w = openLog(QStringLiteral("big.vyr"));
    ASSERT_TRUE(w);
    UserSteps steps;
    steps.then([&] { saveAs(w); });
    steps.when([&] { return panelOf(w) && copies.begun(0); }, "the save copies",
               [&] { press(panelOf(w), Qt::Key_E, Qt::ControlModifier); });
    steps.then([&] {
        scheduler.runPending();
        ASSERT_TRUE(panelOf(w));
        EXPECT_EQ(noteOf(panelOf(w)), QStringLiteral("Export opens once the save has ended."));
        EXPECT_FALSE(w->exportFlow().panel()) << "the Export panel opened over the save's";
        copies.finish(0);
    });
    steps.when([&] { return !controller.isSaving(&w->document()); }, "the save ended", [&] {});
    steps.when([&] { return w->exportFlow().panel() != nullptr; }, "the Export panel opens",
               [&] {
                   EXPECT_TRUE(w->exportFlow().panel()->isVisible());
                   w->exportFlow().panel()->reject();
               });
    ASSERT_TRUE(steps.run());
    EXPECT_EQ(errors, QStringList{});
}

// Close or Quit, then Export pressed while a save's panel holds the window: the panel says both,
// the Export panel opens once the save has ended, and the window closes (or Corvane quits) once it
// is closed.
TEST_F(SaveEndTest, ExportPressedAfterCloseOrQuitDuringASaveIsSaidBeforeTheEnd) {
    const std::pair<Qt::Key, const char*> cases[] = {
        {Qt::Key_W, "The window closes after that."},
        {Qt::Key_Q, "Corvane quits after that."},
    };
    for (const auto& [end, then] : cases) {
        SCOPED_TRACE(then);
        HeldCopies copies(1);
        QPointer<DocumentWindow> w = openLog(QStringLiteral("big.vyr"));
        ASSERT_TRUE(w);
        UserSteps steps;
        steps.then([&] { saveAs(w); });
        steps.when([&] { return panelOf(w) && copies.begun(0); }, "the save copies", [&] {
            press(panelOf(w), end, Qt::ControlModifier);
            press(panelOf(w), Qt::Key_E, Qt::ControlModifier);
        });
        steps.then([&] {
            scheduler.runPending();
            ASSERT_TRUE(panelOf(w));
            EXPECT_EQ(noteOf(panelOf(w)),
                      QStringLiteral("Export opens once the save has ended.\n") +
                          QString::fromLatin1(then));
            copies.finish(0);
        });
        steps.when([&] { return !w || w->exportFlow().panel() != nullptr; },
                   "the Export panel opens", [&] {
                       ASSERT_TRUE(w);
                       EXPECT_TRUE(w->isVisible()) << "the window closed under the Export panel";
                       w->exportFlow().panel()->reject();
                   });
        ASSERT_TRUE(steps.run());
        QTest::qWait(1); // the close comes on a later turn
        EXPECT_FALSE(w && w->isVisible());
        EXPECT_TRUE(controller.documents().empty());
        EXPECT_EQ(errors, QStringList{});
        closeWindows();
        documents.clear();
    }
}

// Settings (Ctrl+,) given while a large save's panel holds the window, over that panel or in
// another window (the command shows the sheet in every window): the sheet would cover the save's
// panel, its percentage and its note. The panel says the sheet follows, and the sheet opens once
// the save has ended, as Export's panel does; the other window shows its sheet at once.
TEST_F(SaveEndTest, SettingsGivenDuringASaveOpenOnceTheSaveEnded) {
    RealWindowParts parts;
    for (const bool inOtherWindow : {false, true}) {
        SCOPED_TRACE(inOtherWindow ? "Ctrl+, in another window" : "Ctrl+, over the save's panel");
        HeldCopies copies(1);
        QPointer<DocumentWindow> saving = openLog(QStringLiteral("big.vyr"));
        QPointer<DocumentWindow> other = openLog(QStringLiteral("other.vyr"));
        ASSERT_TRUE(saving && other);
        const auto sheetOver = [](QWidget* window) -> QWidget* {
            for (auto* sheet : window->findChildren<QWidget*>())
                if (sheet->isWindow() && sheet->isVisible() &&
                    sheet->windowTitle() == QStringLiteral("Settings"))
                    return sheet;
            return nullptr;
        };
        UserSteps steps;
        steps.then([&] { saveAs(saving); });
        steps.when([&] { return panelOf(saving) && copies.begun(0); }, "the save copies", [&] {
            press(inOtherWindow ? static_cast<QWidget*>(other) : panelOf(saving), Qt::Key_Comma,
                  Qt::ControlModifier);
        });
        steps.then([&] {
            scheduler.runPending();
            ASSERT_TRUE(panelOf(saving));
            EXPECT_EQ(noteOf(panelOf(saving)),
                      QStringLiteral("Settings opens once the save has ended."));
            EXPECT_FALSE(sheetOver(saving)) << "the sheet covers the save's panel";
            EXPECT_FALSE(saving->isShowingPlotSettings());
            if (inOtherWindow) {
                EXPECT_TRUE(sheetOver(other)) << "the other window waits for the save too";
            }
            copies.finish(0);
        });
        const QPointer<CorvaneDocument> savingDocument = &saving->document();
        steps.when([&] { return saveEnded(savingDocument); }, "the save ended", [&] {});
        steps.when(
            [&] {
                scheduler.runPending();
                return saving && sheetOver(saving) != nullptr;
            },
            "the sheet opens", [&] {
                for (auto* panel : saving->findChildren<ProgressPanel*>())
                    EXPECT_FALSE(panel->isVisible()) << "the sheet opened before the save ended";
                EXPECT_TRUE(saving->isShowingPlotSettings());
            });
        ASSERT_TRUE(steps.run());
        EXPECT_EQ(errors, QStringList{});
        closeWindows();
        for (CorvaneDocument* open : std::vector(controller.documents()))
            controller.documentWindowClosed(open);
    }
}

// Save As pressed (twice) over a save's panel, which has the keyboard: the panel says Save As
// follows, its name is asked once the save has ended and the second save runs, as Export waits;
// a Save pressed over the panel with nothing new since the save began is that save.
TEST_F(SaveEndTest, SaveAsPressedOverASavesPanelFollowsOnceTheSaveEnded) {
    int asked = 0;
    DocumentController::Prompts prompts = controller.prompts();
    const auto choose = prompts.chooseSavePath;
    prompts.chooseSavePath = [&asked, choose](QWidget* window, const QString& suggested) {
        ++asked;
        return choose(window, suggested);
    };
    controller.setPrompts(prompts);
    HeldCopies copies(2);
    DocumentWindow* w = openLog(QStringLiteral("big.vyr"));
    ASSERT_TRUE(w);
    UserSteps steps;
    steps.then([&] { saveAs(w); });
    steps.when([&] { return panelOf(w) && copies.begun(0); }, "the save copies",
               [&] {
                   press(panelOf(w), Qt::Key_S, Qt::ControlModifier);
                   scheduler.runPending();
                   ASSERT_TRUE(panelOf(w));
                   EXPECT_EQ(noteOf(panelOf(w)), QString())
                       << "a Save of what is being saved waits";
                   press(panelOf(w), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
                   press(panelOf(w), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
               });
    steps.then([&] {
        scheduler.runPending();
        ASSERT_TRUE(panelOf(w));
        EXPECT_EQ(noteOf(panelOf(w)), QStringLiteral("Save As opens once the save has ended."));
        EXPECT_EQ(asked, 1);
        copies.finish(0);
    });
    steps.when([&] { return copies.begun(1); }, "the Save As that waited copies",
               [&] {
                   EXPECT_EQ(asked, 2);
                   copies.finish(1);
               });
    steps.when([&] { return !controller.isSaving(&w->document()); }, "the second save ended",
               [&] {
                   scheduler.runPending();
                   EXPECT_EQ(asked, 2) << "Save As pressed twice ran twice";
                   EXPECT_EQ(QFileInfo(w->document().filePath()).fileName(),
                             QStringLiteral("big.vyr.saved.vyr.saved.vyr"));
               });
    ASSERT_TRUE(steps.run());
    EXPECT_EQ(errors, QStringList{});
}

// Two saved logs open, A and B. Save As in A (and in B, or not), B the window used last; then a
// click on A's save panel and Ctrl+E there: the key acts for A, the panel's own window, as Close
// does. A's panel says the Export panel follows, B's says nothing and no Export opens in B; once
// the saves have ended, the Export panel opens in A alone.
TEST_F(SaveEndTest, ExportPressedOverOneWindowsSavePanelActsForThatWindow) {
    commands.setTargetWindowProvider([this] { return controller.commandTargetWindow(); });
    for (const bool bSavesToo : {true, false}) {
        SCOPED_TRACE(bSavesToo ? "B saves too" : "B does not save");
        HeldCopies copies(bSavesToo ? 2 : 1);
        DocumentWindow* a = openLog(QStringLiteral("a.vyr"));
        DocumentWindow* b = openLog(QStringLiteral("b.vyr"));
        ASSERT_TRUE(a);
        ASSERT_TRUE(b);
        int nothingToExportInB = 0;
        b->exportFlow().tellNothingToExport = [&] { ++nothingToExportInB; };
        UserSteps steps;
        steps.then([&] { saveAs(a); });
        steps.when([&] { return panelOf(a) && copies.begun(0); }, "A saves",
                   [&] {
                       if (bSavesToo)
                           saveAs(b);
                       else
                           press(b, Qt::Key_Shift, Qt::NoModifier); // B is the window used last
                   });
        steps.when([&] { return !bSavesToo || (panelOf(b) && copies.begun(1)); }, "B is used",
                   [&] {
                       QDialog* panel = panelOf(a);
                       ASSERT_TRUE(panel);
                       QTest::mouseClick(panel, Qt::LeftButton);
                       press(panel, Qt::Key_E, Qt::ControlModifier);
                   });
        steps.then([&] {
            scheduler.runPending();
            ASSERT_TRUE(panelOf(a));
            EXPECT_EQ(noteOf(panelOf(a)), QStringLiteral("Export opens once the save has ended."));
            if (bSavesToo) {
                EXPECT_EQ(noteOf(panelOf(b)), QString());
            }
            EXPECT_FALSE(b->exportFlow().panel()) << "the key opened B's Export panel";
            EXPECT_EQ(nothingToExportInB, 0);
            if (bSavesToo)
                copies.finish(1);
        });
        steps.when([&] { return !controller.isSaving(&b->document()); }, "B is not saving",
                   [&] { copies.finish(0); });
        steps.when([&] { return a->exportFlow().panel() != nullptr; }, "A's Export panel opens",
                   [&] {
                       scheduler.runPending();
                       EXPECT_FALSE(b->exportFlow().panel());
                       a->exportFlow().panel()->reject();
                   });
        ASSERT_TRUE(steps.run());
        EXPECT_EQ(errors, QStringList{});
        closeWindows();
    }
}

// Two windows save at once: the first to end is done at once, while the other still saves: its
// title names its file, it is not edited and its panel is gone; then the other ends too.
TEST_F(SaveEndTest, OverlappingSavesInTwoWindowsEachEndInTheirOwnWindow) {
    HeldCopies copies(2);
    DocumentWindow* first = openLog(QStringLiteral("first.vyr"));
    DocumentWindow* second = openLog(QStringLiteral("second.vyr"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    UserSteps steps;
    steps.then([&] { saveAs(first); });
    steps.when([&] { return panelOf(first) && copies.begun(0); }, "the first save runs",
               [&] { saveAs(second); });
    steps.when([&] { return panelOf(second) && copies.begun(1); }, "the second save runs",
               [&] { copies.finish(0); });
    steps.when([&] { return first->document().filePath().endsWith(".saved.vyr"); },
               "the first window has its file",
               [&] {
                   EXPECT_TRUE(controller.isSaving(&second->document()));
                   EXPECT_EQ(first->windowTitle(), QStringLiteral("first.vyr.saved.vyr[*]"));
                   EXPECT_FALSE(panelOf(first));
                   EXPECT_TRUE(panelOf(second));
               });
    steps.then([&] { copies.finish(1); });
    const QPointer<CorvaneDocument> secondDocument = &second->document();
    steps.when([&] { return saveEnded(secondDocument); }, "the second save ended", [&] {});
    ASSERT_TRUE(steps.run());
    EXPECT_EQ(second->windowTitle(), QStringLiteral("second.vyr.saved.vyr[*]"));
    EXPECT_FALSE(panelOf(second));
    EXPECT_EQ(readAll(savedPath(first)), readAll(dir.filePath(QStringLiteral("first.vyr"))));
    EXPECT_EQ(readAll(savedPath(second)), readAll(dir.filePath(QStringLiteral("second.vyr"))));
    EXPECT_EQ(errors, QStringList{});
}

// Quit or Close pressed while a window saves: the panel says what happens once the save ended,
// and then it happens (Quit closes every window, Close the saving one) instead of nothing.
TEST_F(SaveEndTest, QuitOrCloseDuringASaveHappensOnceTheSaveEnded) {
    struct Case {
        const char* name;
        Qt::Key key;
        bool inPanel; // pressed in the saving window's panel, else in the other window
        const char* note;
        bool everyWindowCloses;
    };
    const Case cases[] = {
        {"Ctrl+Q in the panel", Qt::Key_Q, true, "Corvane quits once the save has ended.", true},
        {"Ctrl+Q in the other window", Qt::Key_Q, false, "Corvane quits once the save has ended.",
         true},
        {"Ctrl+W in the panel", Qt::Key_W, true, "The window closes once the save has ended.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldCopies copies(1);
        QPointer<DocumentWindow> saving = openLog(QStringLiteral("big.vyr"));
        QPointer<DocumentWindow> other = openLog(QStringLiteral("other.vyr"));
        ASSERT_TRUE(saving);
        ASSERT_TRUE(other);
        UserSteps steps;
        steps.then([&] { saveAs(saving); });
        steps.when([&] { return panelOf(saving) && copies.begun(0); }, "the save runs",
                   [&] {
                       press(c.inPanel ? static_cast<QWidget*>(panelOf(saving)) : other.data(),
                             c.key, Qt::ControlModifier);
                   });
        steps.then([&] {
            EXPECT_TRUE(saving && saving->isVisible()) << "the window waits for its save";
            EXPECT_TRUE(other && other->isVisible());
            ASSERT_TRUE(panelOf(saving));
            EXPECT_EQ(noteOf(panelOf(saving)), QString::fromUtf8(c.note));
            copies.finish(0);
        });
        const QPointer<CorvaneDocument> savingDocument = &saving->document();
        steps.when([&] { return saveEnded(savingDocument); }, "the save ended", [&] {});
        ASSERT_TRUE(steps.run());
        QTest::qWait(1); // the close comes on the next turn
        EXPECT_FALSE(saving && saving->isVisible());
        EXPECT_EQ(other && other->isVisible(), !c.everyWindowCloses);
        EXPECT_EQ(controller.documents().size(), c.everyWindowCloses ? 0u : 1u);
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("big.vyr.saved.vyr"))),
                  readAll(dir.filePath(QStringLiteral("big.vyr"))));
        EXPECT_EQ(errors, QStringList{});
        closeWindows();
        documents.clear();
        for (CorvaneDocument* document : std::vector(controller.documents()))
            controller.documentWindowClosed(document);
    }
}

// A question is up in another window (its close question, Save / Don't Save / Cancel) as a save
// ends: the saving window is done at once, under the question, which stays for its answer.
TEST_F(SaveEndTest, ASaveEndingWhileAnotherWindowAsksIsDoneAtOnce) {
    HeldCopies copies(1);
    DocumentWindow* saving = openLog(QStringLiteral("big.vyr"));
    DocumentWindow* asking = openLog(QStringLiteral("asking.vyr"));
    ASSERT_TRUE(saving);
    ASSERT_TRUE(asking);
    controller.setPrompts([&] {
        DocumentController::Prompts prompts = controller.prompts();
        prompts.askSaveChanges = {}; // the real question
        return prompts;
    }());
    asking->document().updateChangeCount(); // edited: its close asks
    UserSteps steps;
    steps.then([&] { saveAs(saving); });
    steps.when([&] { return panelOf(saving) && copies.begun(0); }, "the save runs",
               [&] { press(asking, Qt::Key_W, Qt::ControlModifier); });
    steps.when(
        [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && box->isVisible();
        },
        "the question is up", [&] { copies.finish(0); });
    steps.when([&] { return !saving->document().filePath().endsWith("big.vyr"); },
               "the saving window has its file",
               [&] {
                   EXPECT_EQ(saving->windowTitle(), QStringLiteral("big.vyr.saved.vyr[*]"));
                   EXPECT_FALSE(panelOf(saving));
                   auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                   ASSERT_TRUE(box);
                   EXPECT_TRUE(box->text().contains(QStringLiteral("asking.vyr")));
                   box->button(QMessageBox::Cancel)->click();
               });
    ASSERT_TRUE(steps.run());
    EXPECT_TRUE(asking->isVisible());
    EXPECT_TRUE(saving->isVisible());
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_EQ(errors, QStringList{});
}

// An export chosen while a large log is still being copied for its window begins once the copy's
// end arrives: the application goes on meanwhile instead of waiting in the panel's Save for the
// whole copy.
TEST_F(SaveEndTest, AnExportChosenWhileALargeLogIsOpenedBeginsOnceItsCopyEnded) {
    HeldCopies copies(1);
    const QString path = dir.filePath(QStringLiteral("big.vyr"));
    writeFile(path, QByteArray(300 * 1024, 'v'));
    QString error;
    auto value = VyrLogDocument::read(path, &error, /*backgroundFrom*/ 1024);
    ASSERT_TRUE(value);
    DocumentWindow* w = open(*value, path);
    RecordingRuntime& runtime = runtimeOf(runtimes.size() - 1);
    const QString destination = dir.filePath(QStringLiteral("out.csv"));
    bool wentOn = false;
    UserSteps steps;
    steps.when([&] { return copies.begun(0); }, "the copy runs",
               [&] { press(w, Qt::Key_E, Qt::ControlModifier); });
    steps.when([&] { return w->exportFlow().panel() && w->exportFlow().panel()->isVisible(); },
               "the export panel is up",
               [&] {
                   QFileDialog* panel = w->exportFlow().panel();
                   auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                   auto* buttons = panel->findChild<QDialogButtonBox*>();
                   ASSERT_TRUE(name && buttons);
                   name->setText(destination);
                   QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
               });
    steps.then([&] {
        wentOn = true;
        EXPECT_TRUE(runtime.exports.empty()) << "the export began before the copy ended";
        copies.finish(0);
    });
    steps.when([&] { return !runtime.exports.empty(); }, "the export began", [&] {});
    ASSERT_TRUE(steps.run(60000));
    EXPECT_TRUE(wentOn);
    ASSERT_EQ(runtime.exports.size(), 1u);
    EXPECT_EQ(runtime.exports[0].source, w->document().value().backing->temporaryPath());
    EXPECT_EQ(runtime.exports[0].output, destination);
    EXPECT_EQ(runtime.openedLogs.size(), 1u);
}

// Save As while a large log is still being copied in: the save's panel says it waits for that
// copy, and once the copy has ended the save copies and the note goes.
TEST_F(SaveEndTest, ASaveWaitingForTheLogsCopySaysSo) {
    HeldCopies copies(2);
    // Large enough to be copied in the background when opened with Ctrl+O.
    const QString path = dir.filePath(QStringLiteral("big.vyr"));
    writeFile(path, QByteArray(VyrLogBacking::defaultBackgroundCopyBytes + 1024, 'v'));
    CorvaneDocument* document = controller.openDocument(path);
    ASSERT_TRUE(document);
    scheduler.runPending();
    auto* w = static_cast<DocumentWindow*>(controller.windowFor(document));
    ASSERT_TRUE(w);
    UserSteps steps;
    steps.when([&] { return copies.begun(0); }, "the log's copy runs", [&] { saveAs(w); });
    steps.when([&] { return panelOf(w) != nullptr; }, "the save's panel is up",
               [&] {
                   EXPECT_EQ(noteOf(panelOf(w)),
                             QStringLiteral("The save begins once the log's copy has ended."));
                   EXPECT_FALSE(copies.begun(1)) << "the save copied before the log's copy ended";
                   copies.finish(0);
               });
    // The note goes on a turn of its own after the copy's end, which begins the save.
    steps.when([&] { return copies.begun(1) && noteOf(panelOf(w)).isEmpty(); },
               "the save copies, its note no longer waiting for the log's copy",
               [&] {
                   scheduler.runPending();
                   ASSERT_TRUE(panelOf(w));
                   EXPECT_EQ(noteOf(panelOf(w)), QString());
                   copies.finish(1);
               });
    steps.when([&] { return !controller.isSaving(&w->document()); }, "the save ended", [&] {});
    ASSERT_TRUE(steps.run(60000));
    EXPECT_EQ(errors, QStringList{});
    EXPECT_TRUE(
        QFileInfo(w->document().filePath()).fileName().endsWith(QStringLiteral(".saved.vyr")));
}

// Keys pressed over the panel of a save that waits for the log's copy (a large log just opened):
// the panel says both why the save has not begun and what follows once it has ended; once the
// copy has ended only what follows stays, and it happens once the save has ended.
TEST_F(SaveEndTest, ASaveWaitingForTheLogsCopySaysThatBesideWhatFollowsIt) {
    const QString waitsForCopy = QStringLiteral("The save begins once the log's copy has ended.");
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* follows;
    };
    const Case cases[] = {
        {"Save As", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier,
         "Save As opens once the save has ended."},
        {"Export", Qt::Key_E, Qt::ControlModifier, "Export opens once the save has ended."},
        {"Close", Qt::Key_W, Qt::ControlModifier, "The window closes once the save has ended."},
        {"Quit", Qt::Key_Q, Qt::ControlModifier, "Corvane quits once the save has ended."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        HeldCopies copies(3); // the log's copy, the save, a Save As that followed
        const QString path = dir.filePath(QStringLiteral("big.vyr"));
        writeFile(path, QByteArray(VyrLogBacking::defaultBackgroundCopyBytes + 1024, 'v'));
        CorvaneDocument* document = controller.openDocument(path);
        ASSERT_TRUE(document);
        scheduler.runPending();
        QPointer<DocumentWindow> w = static_cast<DocumentWindow*>(controller.windowFor(document));
        ASSERT_TRUE(w);
        const QString follows = QString::fromUtf8(c.follows);
        bool followed = false;
        UserSteps steps;
        steps.when([&] { return copies.begun(0); }, "the log's copy runs", [&] { saveAs(w); });
        steps.when([&] { return panelOf(w) != nullptr; }, "the save's panel is up",
                   [&] { press(panelOf(w), c.key, c.modifiers); });
        steps.then([&] {
            scheduler.runPending();
            ASSERT_TRUE(panelOf(w));
            EXPECT_EQ(noteOf(panelOf(w)), waitsForCopy + QLatin1Char('\n') + follows);
            copies.finish(0);
        });
        // The note changes on a turn of its own after the copy's end, which begins the save.
        steps.when([&] { return copies.begun(1) && noteOf(panelOf(w)) == follows; },
                   "the save copies, its note no longer waiting for the log's copy",
                   [&] {
                       scheduler.runPending();
                       ASSERT_TRUE(panelOf(w));
                       EXPECT_EQ(noteOf(panelOf(w)), follows);
                       copies.finish(1);
                   });
        steps.when(
            [&] {
                if (c.key == Qt::Key_S)
                    return copies.begun(2);
                if (c.key == Qt::Key_E)
                    return w && w->exportFlow().panel() != nullptr;
                return !w || !w->isVisible();
            },
            "what waited for the save follows",
            [&] {
                followed = true;
                if (c.key == Qt::Key_S)
                    copies.finish(2);
                if (c.key == Qt::Key_E)
                    w->exportFlow().panel()->reject();
            });
        const QPointer<CorvaneDocument> saved = document;
        steps.when([&] { return saveEnded(saved); }, "every save ended", [&] {});
        ASSERT_TRUE(steps.run(60000));
        EXPECT_TRUE(followed);
        EXPECT_EQ(errors, QStringList{});
        closeWindows();
        for (CorvaneDocument* open : std::vector(controller.documents()))
            controller.documentWindowClosed(open);
    }
}

// Open or New given while Quit waits for a save gives that Quit up: the save's panel says so
// instead of that Corvane quits, and once the save has ended every window stays open, the log
// chosen in the real Open panel (or the new window) among them, instead of Quit closing them all
// (or waiting, without a word, for the Open panel to be answered).
TEST_F(SaveEndTest, OpenOrNewWhileQuitWaitsForASaveGivesTheQuitUp) {
    const QString next = dir.filePath(QStringLiteral("next.vyr"));
    writeFile(next, QByteArray(1024, 'n'));
    for (const Qt::Key key : {Qt::Key_O, Qt::Key_N}) {
        SCOPED_TRACE(key == Qt::Key_O ? "Open" : "New");
        errors.clear();
        HeldCopies copies(1);
        QPointer<DocumentWindow> saving = openLog(QStringLiteral("big.vyr"));
        ASSERT_TRUE(saving);
        const QPointer<CorvaneDocument> savingDocument = &saving->document();
        UserSteps steps;
        steps.then([&] { saveAs(saving); });
        steps.when([&] { return panelOf(saving) && copies.begun(0); }, "the save runs",
                   [&] { press(panelOf(saving), Qt::Key_Q, Qt::ControlModifier); });
        steps.then([&] {
            ASSERT_TRUE(panelOf(saving));
            EXPECT_EQ(noteOf(panelOf(saving)),
                      QStringLiteral("Corvane quits once the save has ended."));
            // The Open panel's loop runs inside this press; the steps go on in it.
            press(panelOf(saving), key, Qt::ControlModifier);
        });
        if (key == Qt::Key_O) {
            steps.when(
                [] {
                    auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                    return panel && panel->isVisible();
                },
                "the Open panel is up",
                [&] {
                    ASSERT_TRUE(panelOf(saving));
                    EXPECT_EQ(noteOf(panelOf(saving)), QStringLiteral("Quit was given up."));
                    copies.finish(0);
                });
            steps.when([&] { return saveEnded(savingDocument); }, "the save ended under it",
                       [&] {
                           auto* panel =
                               qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                           ASSERT_TRUE(panel);
                           auto* name =
                               panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                           auto* buttons = panel->findChild<QDialogButtonBox*>();
                           ASSERT_TRUE(name && buttons);
                           name->setText(next);
                           QTest::mouseClick(buttons->button(QDialogButtonBox::Open),
                                             Qt::LeftButton);
                       });
        } else {
            steps.then([&] {
                ASSERT_TRUE(panelOf(saving));
                EXPECT_EQ(noteOf(panelOf(saving)), QStringLiteral("Quit was given up."));
                copies.finish(0);
            });
            steps.when([&] { return saveEnded(savingDocument); }, "the save ended", [&] {});
        }
        ASSERT_TRUE(steps.run());
        QTest::qWait(50); // a Quit that went on would close the windows on the next turns
        EXPECT_TRUE(saving && saving->isVisible()) << "Quit closed the saving window";
        ASSERT_EQ(controller.documents().size(), 2u) << "Quit closed the window it opened";
        const CorvaneDocument* opened = controller.documents().back();
        EXPECT_TRUE(controller.windowFor(opened) && controller.windowFor(opened)->isVisible());
        if (key == Qt::Key_O) {
            EXPECT_EQ(opened->filePath(), QFileInfo(next).absoluteFilePath());
        }
        EXPECT_EQ(QFileInfo(saving->document().filePath()).fileName(),
                  QStringLiteral("big.vyr.saved.vyr"));
        EXPECT_EQ(errors, QStringList{});
        closeWindows();
        for (CorvaneDocument* open : std::vector(controller.documents()))
            controller.documentWindowClosed(open);
    }
}

// Quit's question answered with Save for a large log: Quit waits for that save, then asks about
// the next edited window (not again about the saved one) and closes every window.
TEST_F(SaveEndTest, QuitGoesOnWithTheNextQuestionOnceItsSaveEnded) {
    HeldCopies copies(1);
    QPointer<DocumentWindow> first = openLog(QStringLiteral("first.vyr"));
    QPointer<DocumentWindow> second = openLog(QStringLiteral("second.vyr"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    first->document().updateChangeCount();
    second->document().updateChangeCount();
    QStringList asked;
    DocumentController::Prompts prompts = controller.prompts();
    prompts.askSaveChanges = [&](CorvaneDocument* document, QWidget*) {
        asked << document->displayName();
        return asked.size() == 1 ? DocumentController::SaveAnswer::save
                                 : DocumentController::SaveAnswer::discard;
    };
    controller.setPrompts(prompts);
    UserSteps steps;
    steps.then([&] { press(first, Qt::Key_Q, Qt::ControlModifier); });
    steps.when([&] { return panelOf(first) && copies.begun(0); }, "the save runs",
               [&] {
                   EXPECT_EQ(asked, QStringList{QStringLiteral("first.vyr")});
                   EXPECT_EQ(noteOf(panelOf(first)),
                             QStringLiteral("Corvane quits once the save has ended."));
                   EXPECT_TRUE(second && second->isVisible());
                   copies.finish(0);
               });
    steps.when([&] { return controller.documents().empty(); }, "every window closed", [&] {});
    ASSERT_TRUE(steps.run());
    EXPECT_EQ(asked, (QStringList{QStringLiteral("first.vyr"), QStringLiteral("second.vyr")}));
    EXPECT_FALSE(first && first->isVisible());
    EXPECT_FALSE(second && second->isVisible());
    EXPECT_EQ(errors, QStringList{});
}

// Quit waits for a save while another window's question is up as the save ends: Quit does not
// ask over that question; once it is answered, Quit goes on and asks its own.
TEST_F(SaveEndTest, QuitWaitingForASaveAsksOnlyOnceAQuestionUpMeanwhileIsAnswered) {
    HeldCopies copies(1);
    QPointer<DocumentWindow> saving = openLog(QStringLiteral("big.vyr"));
    QPointer<DocumentWindow> asking = openLog(QStringLiteral("asking.vyr"));
    ASSERT_TRUE(saving);
    ASSERT_TRUE(asking);
    controller.setPrompts([&] {
        DocumentController::Prompts prompts = controller.prompts();
        prompts.askSaveChanges = {}; // the real question
        return prompts;
    }());
    asking->document().updateChangeCount(); // edited: its close asks
    const auto questionsUp = [] {
        int up = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(top) && top->isVisible())
                ++up;
        return up;
    };
    QPointer<QMessageBox> first;
    UserSteps steps;
    steps.then([&] { saveAs(saving); });
    steps.when([&] { return panelOf(saving) && copies.begun(0); }, "the save runs",
               [&] { press(panelOf(saving), Qt::Key_Q, Qt::ControlModifier); });
    steps.then([&] { press(asking, Qt::Key_W, Qt::ControlModifier); });
    steps.when([&] { return questionsUp() == 1; }, "the close question is up",
               [&] {
                   first = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                   copies.finish(0);
               });
    const QPointer<CorvaneDocument> savingDocument = &saving->document();
    steps.when([&] { return saveEnded(savingDocument); }, "the save ended", [&] {});
    steps.then([&] {
        EXPECT_EQ(questionsUp(), 1) << "Quit asked over the question that was up";
        EXPECT_TRUE(saving && saving->isVisible()) << "Quit went on under the question";
        ASSERT_TRUE(first);
        first->button(QMessageBox::Cancel)->click();
    });
    steps.when([&] { return questionsUp() == 1 && first.isNull(); }, "Quit asks",
               [&] {
                   auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                   ASSERT_TRUE(box);
                   EXPECT_TRUE(box->text().contains(QStringLiteral("asking.vyr")));
                   box->button(QMessageBox::Discard)->click();
               });
    steps.when([&] { return controller.documents().empty(); }, "every window closed", [&] {});
    ASSERT_TRUE(steps.run());
    EXPECT_FALSE(saving && saving->isVisible());
    EXPECT_FALSE(asking && asking->isVisible());
    EXPECT_EQ(errors, QStringList{});
}

// A save that fails while Close or Quit waits for it: the window stays open (Quit is stopped),
// and the message says so beside why the save failed.
TEST_F(SaveEndTest, ASaveThatFailsWhileCloseOrQuitWaitsSaysTheyDidNotHappen) {
    struct Case {
        const char* name;
        Qt::Key key;
        const char* consequence;
    };
    const Case cases[] = {
        {"Ctrl+W", Qt::Key_W, "The window stays open, so that the log is not lost."},
        {"Ctrl+Q", Qt::Key_Q, "Quit was stopped, so that the log is not lost."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        HeldCopies copies(1, /*failing*/ true);
        QPointer<DocumentWindow> saving = openLog(QStringLiteral("big.vyr"));
        ASSERT_TRUE(saving);
        UserSteps steps;
        steps.then([&] { saveAs(saving); });
        steps.when([&] { return panelOf(saving) && copies.begun(0); }, "the save runs",
                   [&] {
                       press(panelOf(saving), c.key, Qt::ControlModifier);
                       copies.finish(0);
                   });
        steps.when([&] { return !errors.isEmpty(); }, "the failure is told", [&] {});
        ASSERT_TRUE(steps.run());
        QTest::qWait(1);
        EXPECT_EQ(errors, QStringList{QStringLiteral("The document \"big.vyr.saved.vyr\" could not "
                                                     "be saved. ") +
                                      qt_error_string(ENOSPC) + QStringLiteral("\n\n") +
                                      QString::fromUtf8(c.consequence)});
        ASSERT_TRUE(saving && saving->isVisible());
        EXPECT_EQ(QFileInfo(saving->document().filePath()).fileName(), QStringLiteral("big.vyr"));
        EXPECT_FALSE(panelOf(saving));
        closeWindows();
        for (CorvaneDocument* document : std::vector(controller.documents()))
            controller.documentWindowClosed(document);
    }
}
