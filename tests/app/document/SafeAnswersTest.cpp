// Every question that can lose or replace the user's data, put by the real window: Return and
// Escape, pressed as the desktop delivers them, pick the answer that loses nothing.
#include "tests/app/support/WindowTestSupport.h"

#include "app/document/DocumentController.h"
#include "app/window/ExportFlow.h"
#include "app/window/WindowToolbar.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogProgress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// Answers every question that comes up with one key, pressed into the question's window as
// the desktop delivers it (to the button that has the focus there). A file panel that an
// answer opens is cancelled with Escape. A window the key left up is closed after a while, so
// that the test goes on, and counted.
class KeyAnswers {
public:
    explicit KeyAnswers(Qt::Key key) : key_(key) {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this] { answerWhatIsUp(); });
        poll_.start();
    }

    // The questions' texts in the order they came up.
    QStringList questions;
    // The file panels the answers opened.
    int panels = 0;
    // Windows the key did not close.
    int leftUp = 0;

private:
    void answerWhatIsUp() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (modal == answered_) {
            if (++pollsSinceAnswer_ == 400) {
                ++leftUp;
                modal->close();
            }
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            answer(box, key_);
            questions << box->text();
        } else if (qobject_cast<QFileDialog*>(modal) && !questions.isEmpty()) {
            answer(modal, Qt::Key_Escape);
            ++panels;
        }
    }

    void answer(QWidget* modal, Qt::Key key) {
        answered_ = modal;
        pollsSinceAnswer_ = 0;
        QApplication::setActiveWindow(modal);
        QTest::keyClick(modal->windowHandle(), key);
    }

    Qt::Key key_;
    QTimer poll_;
    QPointer<QWidget> answered_;
    int pollsSinceAnswer_ = 0;
};

class SafeAnswersTest : public WindowTest {
protected:
    RealWindowParts parts;

    QToolButton* logToggle(DocumentWindow& w) {
        return qobject_cast<QToolButton*>(
            w.windowToolbar().widgetForAction(w.windowToolbar().logDataAction()));
    }

    // A new window that has logged data it has not saved, logging switched on with its toggle.
    DocumentWindow* loggingWithUnsavedData() {
        DocumentWindow* w = openNew();
        w->setShowingDevicePicker(false);
        QApplication::setActiveWindow(w);
        QToolButton* toggle = logToggle(*w);
        EXPECT_TRUE(toggle);
        if (!toggle)
            return nullptr;
        QTest::mouseClick(toggle, Qt::LeftButton);
        writeFile(temporaryLog(*w), "logged samples"); // what the core wrote
        w->bridge().handleLogProgressEvent(logProgress(1, 14));
        EXPECT_TRUE(w->isDataLoggingEnabled());
        EXPECT_TRUE(w->document().isModified());
        return w;
    }

    static QString temporaryLog(DocumentWindow& w) {
        return w.document().value().backing->temporaryPath();
    }

    // A window of a saved log with an export of it running.
    DocumentWindow* exporting(DocumentController& controller) {
        openWindowsThrough(controller);
        const QString path = dir.filePath("run.vyr");
        writeFile(path, "VYR bytes");
        CorvaneDocument* document = controller.openDocument(path);
        EXPECT_TRUE(document);
        if (!document)
            return nullptr;
        scheduler.runPending();
        auto* w = static_cast<DocumentWindow*>(controller.windowFor(document));
        w->exportFlow().handleExportDestination(dir.filePath("out.csv"));
        EXPECT_EQ(w->bridge().runningExports().size(), 1u);
        return w;
    }

    // An untitled window whose document holds changes.
    DocumentWindow* edited(DocumentController& controller) {
        openWindowsThrough(controller);
        CorvaneDocument* document = controller.newDocument();
        scheduler.runPending();
        document->updateChangeCount();
        return static_cast<DocumentWindow*>(controller.windowFor(document));
    }

    // Types the name into the Export panel opened from the File menu and presses Return there.
    void exportAs(DocumentWindow& w, const QString& typed) {
        QAction* exportAction = menuAction(w, QStringLiteral("Export..."));
        ASSERT_TRUE(exportAction);
        exportAction->trigger();
        scheduler.runPending();
        QFileDialog* panel = w.exportFlow().panel();
        ASSERT_TRUE(panel);
        panel->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, typed);
        QTest::keyClick(name, Qt::Key_Return);
        scheduler.runPending();
    }
};

} // namespace

TEST_F(SafeAnswersTest, ReturnAndEscapeKeepWhatTheQuestionWouldLose) {
    struct Case {
        const char* question;
        // Brings the question up in a real window, answered by `answers`, and checks that
        // nothing was lost or replaced.
        std::function<void(const KeyAnswers& answers, Qt::Key key)> askAndCheck;
    };
    const Case cases[] = {
        {"switching logging off over unsaved data",
         [&](const KeyAnswers& answers, Qt::Key) {
             DocumentWindow* w = loggingWithUnsavedData();
             ASSERT_TRUE(w);
             QTest::mouseClick(logToggle(*w), Qt::LeftButton);
             ASSERT_EQ(answers.questions.size(), 1);
             EXPECT_TRUE(answers.questions[0].startsWith("Stop logging and discard"));
             EXPECT_TRUE(w->isDataLoggingEnabled());
             EXPECT_EQ(readAll(temporaryLog(*w)), QByteArray("logged samples"));
             EXPECT_TRUE(w->document().isModified());
         }},
        {"logging again over unsaved data",
         [&](const KeyAnswers& answers, Qt::Key) {
             DocumentWindow* w = loggingWithUnsavedData();
             ASSERT_TRUE(w);
             // The core ended logging (a full disk): the recording stays, logging is off.
             w->bridge().handleStatusEvent(StatusEvent{QStringLiteral("logging"), {}});
             w->bridge().handleStatusEvent(StatusEvent{QStringLiteral("streaming"), {}});
             ASSERT_FALSE(w->isDataLoggingEnabled());
             const std::size_t started = runtimeOf(runtimes.size() - 1).loggingCalls.size();
             QTest::mouseClick(logToggle(*w), Qt::LeftButton);
             ASSERT_EQ(answers.questions.size(), 1);
             EXPECT_TRUE(answers.questions[0].startsWith("Log again and discard"));
             EXPECT_FALSE(w->isDataLoggingEnabled());
             EXPECT_EQ(runtimeOf(runtimes.size() - 1).loggingCalls.size(), started);
             EXPECT_EQ(readAll(temporaryLog(*w)), QByteArray("logged samples"));
         }},
        {"closing an edited window",
         [&](const KeyAnswers& answers, Qt::Key key) {
             DocumentController controller;
             DocumentWindow* w = edited(controller);
             QApplication::setActiveWindow(w);
             QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
             ASSERT_EQ(answers.questions.size(), 1);
             EXPECT_TRUE(answers.questions[0].startsWith("Do you want to save the changes"));
             // Return saves (its panel is then cancelled), Escape cancels the close.
             EXPECT_EQ(answers.panels, key == Qt::Key_Return ? 1 : 0);
             EXPECT_TRUE(w->isVisible());
             EXPECT_TRUE(w->document().isModified());
             closeWindows();
         }},
        {"quitting with an edited window",
         [&](const KeyAnswers& answers, Qt::Key key) {
             DocumentController controller;
             DocumentWindow* w = edited(controller);
             QAction* quit = menuAction(*w, QStringLiteral("Quit"));
             ASSERT_TRUE(quit);
             quit->trigger();
             ASSERT_EQ(answers.questions.size(), 1);
             EXPECT_TRUE(answers.questions[0].startsWith("Do you want to save the changes"));
             EXPECT_EQ(answers.panels, key == Qt::Key_Return ? 1 : 0);
             EXPECT_TRUE(w->isVisible());
             EXPECT_EQ(controller.documents().size(), 1u);
             closeWindows();
         }},
        {"closing while an export runs",
         [&](const KeyAnswers& answers, Qt::Key) {
             DocumentController controller;
             DocumentWindow* w = exporting(controller);
             ASSERT_TRUE(w);
             QApplication::setActiveWindow(w);
             QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
             ASSERT_EQ(answers.questions.size(), 1);
             EXPECT_EQ(answers.questions[0], "The export to \"out.csv\" is not finished.");
             EXPECT_TRUE(w->isVisible());
             EXPECT_EQ(w->bridge().runningExports().size(), 1u);
             EXPECT_EQ(runtimeOf(runtimes.size() - 1).disconnects, 0);
             closeWindows();
         }},
        {"quitting while an export runs",
         [&](const KeyAnswers& answers, Qt::Key) {
             DocumentController controller;
             DocumentWindow* w = exporting(controller);
             ASSERT_TRUE(w);
             QAction* quit = menuAction(*w, QStringLiteral("Quit"));
             ASSERT_TRUE(quit);
             quit->trigger();
             ASSERT_EQ(answers.questions.size(), 1);
             EXPECT_EQ(answers.questions[0], "The export to \"out.csv\" is not finished.");
             EXPECT_TRUE(w->isVisible());
             EXPECT_EQ(w->bridge().runningExports().size(), 1u);
             EXPECT_EQ(controller.documents().size(), 1u);
             closeWindows();
         }},
        {"exporting over an existing file the panel chose",
         [&](const KeyAnswers& answers, Qt::Key) {
             DocumentWindow* w = openSaved(QByteArray("log"), QStringLiteral("run.vyr"));
             writeFile(dir.filePath("kept.csv"), "kept");
             exportAs(*w, QStringLiteral("kept.csv"));
             ASSERT_EQ(answers.questions.size(), 1);
             EXPECT_TRUE(answers.questions[0].contains("already exists"));
             EXPECT_TRUE(runtimeOf(runtimes.size() - 1).exports.empty());
             EXPECT_EQ(readAll(dir.filePath("kept.csv")), QByteArray("kept"));
         }},
        {"exporting over an existing file the format's extension names",
         [&](const KeyAnswers& answers, Qt::Key) {
             DocumentWindow* w = openSaved(QByteArray("log"), QStringLiteral("run.vyr"));
             writeFile(dir.filePath("kept.csv"), "kept");
             exportAs(*w, QStringLiteral("kept.txt")); // written as kept.csv
             ASSERT_EQ(answers.questions.size(), 1);
             EXPECT_EQ(answers.questions[0],
                       "\"kept.csv\" already exists. Do you want to replace it?");
             EXPECT_TRUE(runtimeOf(runtimes.size() - 1).exports.empty());
             EXPECT_EQ(readAll(dir.filePath("kept.csv")), QByteArray("kept"));
         }},
    };
    for (const Case& c : cases) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(std::string(c.question) +
                         (key == Qt::Key_Return ? ", Return" : ", Escape"));
            KeyAnswers answers(key);
            c.askAndCheck(answers, key);
            EXPECT_EQ(answers.leftUp, 0) << "the key did not answer the question";
            closeWindows();
        }
    }
}
