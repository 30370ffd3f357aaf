// A document's life in its window: logging that is switched off, a large or damaged log being
// opened, exports with nothing to export, closing and quitting.
#include "tests/app/support/WindowTestSupport.h"

#include "app/document/DocumentController.h"
#include "app/document/FileRelease.h"
#include "app/document/LogCopyJob.h"
#include "app/document/LogFileCopy.h"
#include "app/document/ProgressPanel.h"
#include "app/window/DocumentContentView.h"
#include "app/window/ExportFlow.h"
#include "app/window/LogCopyProgress.h"
#include "app/window/PopoutWindows.h"
#include "app/window/WindowCascade.h"
#include "app/window/WindowStatusBar.h"
#include "app/window/WindowToolbar.h"
#include "sidebar/PlotSettingsWindow.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogProgress.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/UserSteps.h"
#include "widgets/StatusFormatters.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <cerrno>
#include <future>
#include <memory>

namespace {

QToolButton* toolButton(DocumentWindow& w, QAction* action) {
    return qobject_cast<QToolButton*>(w.windowToolbar().widgetForAction(action));
}

// Presses the toolbar's Log toggle in a new window: the toggle, or null where it is missing or
// logging did not start.
QToolButton* switchLoggingOnWithTheToggle(DocumentWindow& w) {
    w.setShowingDevicePicker(false);
    QApplication::setActiveWindow(&w);
    QToolButton* logButton = toolButton(w, w.windowToolbar().logDataAction());
    if (!logButton)
        return nullptr;
    QTest::mouseClick(logButton, Qt::LeftButton);
    return w.isDataLoggingEnabled() ? logButton : nullptr;
}

} // namespace

// ---- Switching logging off ----

TEST_F(WindowTest, SwitchingLoggingOffAsksBeforeUnsavedDataIsDiscarded) {
    RealWindowParts parts;
    DocumentWindow* w = openNew();
    QToolButton* logButton = switchLoggingOnWithTheToggle(*w);
    ASSERT_TRUE(logButton);
    const QString temp = w->document().value().backing->temporaryPath();
    writeFile(temp, "logged samples"); // what the core wrote
    w->bridge().handleLogProgressEvent(logProgress(1, 14));
    ASSERT_TRUE(w->document().isModified());

    // The Log toggle asks; keeping on logging changes nothing.
    auto keep = answerNextMessageBox(QStringLiteral("Keep Logging"));
    QTest::mouseClick(logButton, Qt::LeftButton);
    EXPECT_TRUE(keep->seen);
    EXPECT_TRUE(keep->question.contains(QStringLiteral("discard"))) << keep->question.toStdString();
    EXPECT_TRUE(w->isDataLoggingEnabled());
    EXPECT_TRUE(logButton->isChecked());
    EXPECT_EQ(readAll(temp), QByteArray("logged samples"));
    EXPECT_EQ(runtimeOf().loggingCalls.size(), 1u);
    scheduler.runPending();
    EXPECT_TRUE(w->document().isModified());

    // Ctrl+Alt+L asks the same; discarding does what switching off always did.
    auto discard = answerNextMessageBox(QStringLiteral("Discard Logged Data"));
    QApplication::setActiveWindow(w);
    QTest::keyClick(w, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(discard->seen);
    EXPECT_FALSE(w->isDataLoggingEnabled());
    FileRelease::waitUntilRemoved(temp); // on a thread of its own
    EXPECT_FALSE(logButton->isChecked());
    EXPECT_FALSE(QFileInfo::exists(temp));
    scheduler.runPending();
    EXPECT_FALSE(w->document().isModified());
}

TEST_F(WindowTest, SwitchingLoggingOffWithEverythingSavedAsksNothing) {
    DocumentWindow* w = openNew();
    int asked = 0;
    w->confirmDiscardLoggedData = [&] { return ++asked == 0; };
    w->setDataLoggingEnabled(true);
    w->setDataLoggingEnabled(false); // nothing logged yet
    w->setDataLoggingEnabled(true);
    w->bridge().handleLogProgressEvent(logProgress(1, 14));
    w->document().clearChanges(); // saved
    w->setDataLoggingEnabled(false);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(w->isDataLoggingEnabled());
}

namespace {
// The core's progress of a log covering `seconds`, begun at 2024-03-05T14:07:09Z.
LogProgressEvent loggedFor(std::uint64_t packets, std::uint64_t bytes, double seconds) {
    LogProgressEvent progress = logProgress(packets, bytes);
    progress.elapsedSeconds = seconds;
    progress.timeReferenceStart = 1709647629;
    return progress;
}
} // namespace

// A document saved while it logs, then Log Data switched off with the toolbar's toggle ("Discard
// Logged Data" for what came in after the save): the document holds the saved log again, a
// small one at once, a large one copied in the background. Its status bar gives the saved log's
// size (not the stopped recording's), Export reads the saved log and Save As writes it.
TEST_F(WindowTest, LoggingOffInASavedDocumentHoldsTheSavedLogAgain) {
    RealWindowParts parts;
    UserDefaults::shared().setValue(QStringLiteral("view.showStatusBar"), true);
    for (const qsizetype size :
         {qsizetype(300'000), qsizetype(VyrLogBacking::defaultBackgroundCopyBytes)}) {
        SCOPED_TRACE(size);
        DocumentController controller;
        openWindowsThrough(controller);
        QString target = dir.filePath(QStringLiteral("demo1.vyr"));
        DocumentController::Prompts prompts;
        prompts.chooseSavePath = [&](QWidget*, const QString&) { return target; };
        controller.setPrompts(prompts);
        CorvaneDocument* document = controller.newDocument();
        scheduler.runPending();
        auto* w = static_cast<DocumentWindow*>(controller.windowFor(document));
        QToolButton* logButton = switchLoggingOnWithTheToggle(*w);
        ASSERT_TRUE(logButton);
        const QString recording = document->value().backing->temporaryPath();
        const QByteArray saved(size, 's');
        writeFile(recording, saved); // what the core logged
        w->bridge().handleLogProgressEvent(loggedFor(1, quint64(size), 34));
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(processEventsUntil([&] { return !controller.isSaving(document); }));
        ASSERT_EQ(document->filePath(), target);
        ASSERT_EQ(readAll(target), saved);
        const QByteArray recorded = saved + QByteArray(200'000, 'm'); // logged after the save
        writeFile(recording, recorded);
        w->bridge().handleLogProgressEvent(loggedFor(2, quint64(recorded.size()), 44));
        ASSERT_TRUE(document->isModified());

        auto discard = answerNextMessageBox(QStringLiteral("Discard Logged Data"));
        QTest::mouseClick(logButton, Qt::LeftButton);
        EXPECT_TRUE(discard->seen);
        ASSERT_FALSE(w->isDataLoggingEnabled());
        // The core's last word on the stopped recording comes after.
        w->bridge().handleLogProgressEvent(loggedFor(3, quint64(recorded.size()), 44));
        scheduler.runPending();
        EXPECT_FALSE(document->isModified());
        const WindowStatusBar& bar = w->content().statusBar();
        EXPECT_EQ(bar.logSize()->text(), formatFileSize(quint64(size)));
        EXPECT_FALSE(bar.loggedTime()->isHidden());
        EXPECT_EQ(bar.loggedTimeText()->text(), QStringLiteral("0:34"));
        EXPECT_EQ(bar.timeReferenceText()->text(), QStringLiteral("2024-03-05T14:07:09Z"));

        // Export offers its panel and reads the saved log.
        auto nothing = answerNextMessageBox(QStringLiteral("OK"));
        w->showExportPanel();
        QFileDialog* panel = w->exportFlow().panel();
        ASSERT_TRUE(panel && panel->isVisible()) << nothing->question.toStdString();
        panel->reject();
        w->exportFlow().handleExportDestination(dir.filePath(QStringLiteral("demo1.csv")));
        const RecordingRuntime& core = *runtimes.back();
        ASSERT_EQ(core.exports.size(), 1u);
        document->value().backing->waitUntilCopied();
        EXPECT_EQ(readAll(core.exports.front().source), saved);

        // Save As writes the saved log, not an empty document.
        target = dir.filePath(QStringLiteral("demo2.vyr"));
        QApplication::setActiveWindow(w);
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(processEventsUntil([&] { return !controller.isSaving(document); }));
        ASSERT_EQ(document->filePath(), target);
        EXPECT_EQ(readAll(target), saved);
        closeWindows();
    }
}

// After a full disk ended logging, the log holds a recording that is not saved: logging again
// would start a new log over it, so the toggle asks first.
TEST_F(WindowTest, LoggingAgainAfterTheCoreEndedItAsksBeforeTheRecordingIsReplaced) {
    RealWindowParts parts;
    DocumentWindow* w = openNew();
    QToolButton* logButton = switchLoggingOnWithTheToggle(*w);
    ASSERT_TRUE(logButton);
    const QString temp = w->document().value().backing->temporaryPath();
    w->bridge().handleStatusEvent(StatusEvent{QStringLiteral("logging"), QStringLiteral("")});
    writeFile(temp, "logged samples"); // what the core wrote before the disk filled up
    w->bridge().handleLogProgressEvent(logProgress(1, 14));
    w->bridge().handleStatusEvent(StatusEvent{QStringLiteral("streaming"), QStringLiteral("")});
    ASSERT_FALSE(w->isDataLoggingEnabled());
    ASSERT_FALSE(logButton->isChecked());
    ASSERT_TRUE(w->document().isModified());

    // Cancel: logging stays off and the recording stays.
    auto cancel = answerNextMessageBox(QStringLiteral("Cancel"));
    QTest::mouseClick(logButton, Qt::LeftButton);
    EXPECT_TRUE(cancel->seen);
    EXPECT_TRUE(cancel->question.contains(QStringLiteral("discard")))
        << cancel->question.toStdString();
    EXPECT_FALSE(w->isDataLoggingEnabled());
    EXPECT_FALSE(logButton->isChecked());
    EXPECT_EQ(runtimeOf().loggingCalls.size(), 1u);
    EXPECT_EQ(readAll(temp), QByteArray("logged samples"));
    EXPECT_TRUE(w->document().isModified());

    // Discard: logging starts again into the document.
    auto discard = answerNextMessageBox(QStringLiteral("Discard Logged Data"));
    QApplication::setActiveWindow(w);
    QTest::keyClick(w, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(discard->seen);
    EXPECT_TRUE(w->isDataLoggingEnabled());
    EXPECT_TRUE(logButton->isChecked());
    EXPECT_EQ(runtimeOf().loggingCalls.size(), 2u);
}

// ---- Opening a saved log ----

// A large log opens its window at once; the window says how far the copy is and inspects the
// copy once it is complete.
TEST_F(WindowTest, LargeLogOpensItsWindowAtOnceAndIsInspectedWhenCopied) {
    const QString path = dir.filePath("run1.vyr");
    writeFile(path, QByteArray(3 * 1024 * 1024, 'v'));
    QString error;
    auto value = VyrLogDocument::read(path, &error, /*backgroundFrom*/ 1024);
    ASSERT_TRUE(value);
    LogCopyJob* job = value->backing->copyJob();
    ASSERT_TRUE(job);
    // The copy's end reaches the window through its event queue, which nothing runs yet.
    DocumentWindow* w = open(*value, path);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(runtimeOf().openedLogs.empty());
    ASSERT_TRUE(w->copyProgress());
    EXPECT_EQ(w->bridge().statusState(), QStringLiteral("loading"));
    EXPECT_TRUE(w->bridge().status().startsWith(QStringLiteral("Opening run1.vyr (")))
        << w->bridge().status().toStdString();
    scheduler.advanceSeconds(1);
    ASSERT_TRUE(w->copyProgress());
    ASSERT_TRUE(w->copyProgress()->panel());
    EXPECT_TRUE(w->copyProgress()->panel()->isVisible());

    job->waitUntilFinished();
    EXPECT_EQ(runtimeOf().openedLogs,
              std::vector<QString>{w->document().value().backing->temporaryPath()});
    EXPECT_EQ(readAll(w->document().value().backing->temporaryPath()), readAll(path));
    QTest::qWait(0);
    EXPECT_FALSE(w->copyProgress());
}

// While a large log is still being copied, its window already inspects it: no device can be
// connected or live plot resumed there, by the toolbar or by the menu's keys.
TEST_F(WindowTest, WindowOfALogStillBeingCopiedInspectsFromTheStart) {
    const QString path = dir.filePath("run1.vyr");
    writeFile(path, QByteArray(3 * 1024 * 1024, 'v'));
    QString error;
    auto value = VyrLogDocument::read(path, &error, /*backgroundFrom*/ 1024);
    ASSERT_TRUE(value);
    LogCopyJob* job = value->backing->copyJob();
    ASSERT_TRUE(job);
    // The copy's end reaches the window through its event queue, which nothing runs yet.
    DocumentWindow* w = open(*value, path);
    ASSERT_TRUE(w->copyProgress());
    EXPECT_TRUE(runtimeOf().openedLogs.empty());

    EXPECT_TRUE(w->bridge().isInspectionMode());
    EXPECT_TRUE(w->bridge().isPlotPaused());
    QToolButton* connect = toolButton(*w, w->windowToolbar().connectAction());
    QToolButton* pause = toolButton(*w, w->windowToolbar().pauseAction());
    ASSERT_TRUE(connect);
    ASSERT_TRUE(pause);
    EXPECT_FALSE(connect->isEnabled());
    EXPECT_FALSE(pause->isEnabled());
    EXPECT_EQ(w->windowToolbar().pauseAction()->toolTip(),
              QStringLiteral("Inspecting a saved log"));
    QTest::mouseClick(connect, Qt::LeftButton);
    QTest::mouseClick(pause, Qt::LeftButton);
    QApplication::setActiveWindow(w);
    QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier); // Connect to Device...
    scheduler.runPending();
    EXPECT_FALSE(w->isShowingDevicePicker());
    EXPECT_TRUE(runtimeOf().listDevicesCalls.empty());
    EXPECT_TRUE(w->bridge().isPlotPaused());

    job->waitUntilFinished();
    EXPECT_EQ(runtimeOf().openedLogs.size(), 1u);
    EXPECT_TRUE(w->bridge().isInspectionMode());
    EXPECT_FALSE(connect->isEnabled());
}

// The full disk is the temporary folder's, which may lie elsewhere than the log: the message
// names that folder, for a small log copied at once and for a large one whose copy fails
// while its window is already up.
TEST_F(WindowTest, CopyThatRanOutOfSpaceNamesTheUsersFileTheTemporaryFolderAndTheReason) {
    struct Case {
        const char* what;
        bool inBackground;
    };
    const Case cases[] = {{"copied at once", false}, {"copied in the background", true}};
    const QString folder = QDir::toNativeSeparators(QDir::tempPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path =
            dir.filePath(c.inBackground ? QStringLiteral("big.vyr") : QStringLiteral("run1.vyr"));
        writeFile(path, QByteArray("VYR bytes"));
        // A background copy fails only once its window is up.
        std::atomic<bool> windowIsUp = !c.inBackground;
        const auto restore = qScopeGuard([&windowIsUp] {
            windowIsUp = true;
            LogFileCopy::setTransferForTesting({});
        });
        LogFileCopy::setTransferForTesting(
            [&windowIsUp](int, int, const LogFileCopy::Progress&) -> LogFileCopy::Result {
                while (!windowIsUp)
                    QThread::yieldCurrentThread();
                return {false, qt_error_string(ENOSPC), 0};
            });
        QString error;
        auto value = VyrLogDocument::read(path, &error, c.inBackground ? 1 : 1 << 20);
        ASSERT_TRUE(value);
        LogCopyJob* job = value->backing->copyJob();
        ASSERT_EQ(job != nullptr, c.inBackground);
        DocumentWindow* w = open(*value, path);
        windowIsUp = true;
        if (c.inBackground) {
            EXPECT_TRUE(w->copyProgress());
            job->waitUntilFinished();
        }
        EXPECT_TRUE(runtimeOf(runtimes.size() - 1).openedLogs.empty());
        EXPECT_EQ(w->bridge().statusState(), QStringLiteral("error"));
        EXPECT_EQ(w->bridge().status(),
                  QStringLiteral("Could not open log %1: The log could not be copied into the "
                                 "temporary folder %2: No space left on device")
                      .arg(QFileInfo(path).fileName(), folder));
    }
}

// A disk that fills up during File > Save takes part of the log: the save fails and says why,
// however far it got (in its first piece or in its last, small one), and the file it was to
// replace keeps its old bytes.
TEST_F(WindowTest, SaveOnAFullDiskSaysWhyAndKeepsTheFileItWasToReplace) {
    constexpr qint64 piece = 1 << 20;
    struct Case {
        const char* name;
        qint64 logged;
        qint64 room; // what the disk takes of the save
        bool large;  // saved as a large log is, with its panel
    };
    const Case cases[] = {
        {"full in the first piece", 300 * 1024, 100 * 1024, false},
        {"full in the last, small piece", piece + 8 * 1024, piece + 2 * 1024, false},
        {"full while a large log is saved", piece + 8 * 1024, 100 * 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentController controller;
        openWindowsThrough(controller);
        if (c.large)
            controller.setPanelSaveFrom(1);
        const QString folder = dir.filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString destination = QDir(folder).filePath(QStringLiteral("kept.vyr"));
        writeFile(destination, "the old log");
        QStringList errors;
        DocumentController::Prompts prompts;
        prompts.chooseSavePath = [&](QWidget*, const QString&) { return destination; };
        prompts.showError = [&](QWidget*, const QString& title, const QString& text) {
            errors << title + QStringLiteral(" ") + text;
        };
        controller.setPrompts(prompts);
        CorvaneDocument* document = controller.newDocument();
        scheduler.runPending();
        auto* w = static_cast<DocumentWindow*>(controller.windowFor(document));
        ASSERT_TRUE(switchLoggingOnWithTheToggle(*w));
        writeFile(document->value().backing->temporaryPath(), QByteArray(c.logged, 'v'));
        w->bridge().handleLogProgressEvent(logProgress(1, quint64(c.logged)));
        ASSERT_TRUE(document->isModified());
        QAction* save = menuAction(*w, QStringLiteral("Save"));
        ASSERT_TRUE(save);
        {
            // Everything the save writes lands beside the destination, hence this file's size.
            FileSizeLimit disk(quint64(c.room));
            ASSERT_TRUE(disk.isActive());
            save->trigger();
            ASSERT_TRUE(processEventsUntil([&] { return !controller.isSaving(document); }));
        }
        EXPECT_EQ(errors, QStringList{QStringLiteral("The document \"kept.vyr\" could not be "
                                                     "saved. ") +
                                      qt_error_string(EFBIG)});
        EXPECT_EQ(readAll(destination), QByteArray("the old log"));
        EXPECT_TRUE(document->isModified());
        EXPECT_TRUE(document->filePath().isEmpty());
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("kept.vyr")});
        closeWindows();
    }
}

// A large log is saved on a thread of its own, whichever way the save comes: Save, Save As,
// Save in the question of a closing window or of Quit. While its bytes are copied the window
// shows a panel that says so and keeps its own controls from starting anything, and in another
// window the Log toggle still starts logging; then each flow ends as it always did: the file holds
// the log, the edited mark goes, a closing window closes.
TEST_F(WindowTest, SavingALargeLogLeavesTheOtherWindowsWorking) {
    RealWindowParts parts;
    enum class Flow { save, saveAs, closeQuestion, quitQuestion };
    struct Case {
        const char* name;
        Flow flow;
    };
    const Case cases[] = {
        {"Save", Flow::save},
        {"Save As", Flow::saveAs},
        {"Save when the window closes", Flow::closeQuestion},
        {"Save when the application quits", Flow::quitQuestion},
    };
    const QByteArray log(300 * 1024, 'v');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentController controller;
        openWindowsThrough(controller);
        controller.setPanelSaveFrom(1); // every log with bytes counts as large here
        const QString destination = dir.filePath(QString::fromUtf8(c.name) + ".vyr");
        QStringList errors;
        DocumentController::Prompts prompts;
        prompts.chooseSavePath = [&](QWidget*, const QString&) { return destination; };
        prompts.askSaveChanges = [](CorvaneDocument*, QWidget*) {
            return DocumentController::SaveAnswer::save;
        };
        prompts.showError = [&](QWidget*, const QString& title, const QString& text) {
            errors << title + QStringLiteral(" ") + text;
        };
        controller.setPrompts(prompts);
        CorvaneDocument* document = controller.newDocument();
        CorvaneDocument* other = controller.newDocument();
        scheduler.runPending();
        auto* w = static_cast<DocumentWindow*>(controller.windowFor(document));
        auto* otherWindow = static_cast<DocumentWindow*>(controller.windowFor(other));
        ASSERT_TRUE(switchLoggingOnWithTheToggle(*w));
        writeFile(document->value().backing->temporaryPath(), log);
        w->bridge().handleLogProgressEvent(logProgress(1, quint64(log.size())));
        ASSERT_TRUE(document->isModified());

        // The copy waits until the test has looked at both windows.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        LogFileCopy::setTransferForTesting(
            [released](int source, int target, const LogFileCopy::Progress& progress) {
                released.wait();
                return LogFileCopy::transfer(source, target, progress);
            });
        bool looked = false;
        bool panelShown = false;
        bool fileUntouched = false;
        bool otherLogging = false;
        QTimer during;
        during.setSingleShot(true);
        QObject::connect(&during, &QTimer::timeout, [&] {
            looked = true;
            auto* panel = qobject_cast<ProgressPanel*>(QApplication::activeModalWidget());
            panelShown = panel && panel->parentWidget() == w && panel->isVisible() &&
                         panel->windowModality() == Qt::WindowModal &&
                         panel->text().startsWith(QStringLiteral("Saving"));
            fileUntouched = !QFileInfo::exists(destination);
            otherLogging = switchLoggingOnWithTheToggle(*otherWindow) != nullptr;
            release.set_value();
        });
        during.start(0);
        switch (c.flow) {
        case Flow::save:
            menuAction(*w, QStringLiteral("Save"))->trigger();
            break;
        case Flow::saveAs:
            menuAction(*w, QStringLiteral("Save As..."))->trigger();
            break;
        case Flow::closeQuestion:
            EXPECT_FALSE(w->close()); // it closes once the save ended
            break;
        case Flow::quitQuestion:
            EXPECT_FALSE(controller.closeAllWindows()); // it goes on once the save ended
            break;
        }
        // The save ends on its own, the application's loop going on meanwhile.
        EXPECT_TRUE(processEventsUntil([&] { return !controller.isSaving(document); }));
        QTest::qWait(1); // what waited for the save comes on the next turn
        if (!looked)
            release.set_value(); // (the old, waiting save never looked)
        LogFileCopy::setTransferForTesting({});
        EXPECT_TRUE(looked) << "the application went on while the log was copied";
        EXPECT_TRUE(panelShown);
        EXPECT_TRUE(fileUntouched);
        EXPECT_TRUE(otherLogging);
        EXPECT_EQ(errors, QStringList{});
        EXPECT_EQ(readAll(destination), log);
        EXPECT_FALSE(QApplication::activeModalWidget());
        const bool closes = c.flow == Flow::closeQuestion || c.flow == Flow::quitQuestion;
        EXPECT_EQ(w->isVisible(), !closes);
        if (!closes) {
            EXPECT_FALSE(document->isModified());
            EXPECT_EQ(document->filePath(), QFileInfo(destination).absoluteFilePath());
        }
        closeWindows();
    }
}

// A logout (SIGTERM) while a large log is being saved stops the save: the file it was to replace
// keeps its bytes, no error is shown, and once the save has ended the window closes as a
// logout closes it, its recording kept for the next start. A save whose copy was already
// complete as the stop came ends saved: its recording then goes with its window, no second copy
// of the saved log left behind.
TEST_F(WindowTest, LogoutWhileSavingStopsTheSaveAndThenCloses) {
    struct Case {
        const char* name;
        bool copyCompletes;
    };
    for (const Case c : {Case{"the copy stops", false}, Case{"the copy had completed", true}}) {
        SCOPED_TRACE(c.name);
        DocumentController controller;
        openWindowsThrough(controller);
        controller.setPanelSaveFrom(1);
        const QString destination = dir.filePath(QStringLiteral("kept.vyr"));
        writeFile(destination, "the old log");
        QStringList errors;
        DocumentController::Prompts prompts;
        prompts.chooseSavePath = [&](QWidget*, const QString&) { return destination; };
        prompts.showError = [&](QWidget*, const QString& title, const QString& text) {
            errors << title + QStringLiteral(" ") + text;
        };
        controller.setPrompts(prompts);
        CorvaneDocument* document = controller.newDocument();
        scheduler.runPending();
        auto* w = static_cast<DocumentWindow*>(controller.windowFor(document));
        ASSERT_TRUE(switchLoggingOnWithTheToggle(*w));
        const QString recording = document->value().backing->temporaryPath();
        const QByteArray log(300 * 1024, 'v');
        writeFile(recording, log);
        w->bridge().handleLogProgressEvent(logProgress(1, 300 * 1024));

        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        LogFileCopy::setTransferForTesting(
            [released, completes = c.copyCompletes](int source, int target,
                                                    const LogFileCopy::Progress& progress) {
                released.wait();
                // A copy that had completed hears of no stop any more.
                return LogFileCopy::transfer(source, target,
                                             completes ? LogFileCopy::Progress() : progress);
            });
        bool loggedOut = false;
        QTimer during;
        during.setSingleShot(true);
        QObject::connect(&during, &QTimer::timeout, [&] {
            loggedOut = true;
            controller.closeAllWindowsKeepingRecordings();
            EXPECT_TRUE(w->isVisible()) << "the window waits for its save to end";
            release.set_value();
        });
        during.start(0);
        menuAction(*w, QStringLiteral("Save As..."))->trigger();
        EXPECT_TRUE(processEventsUntil([&] { return !controller.isSaving(document); }));
        if (!loggedOut)
            release.set_value(); // (the old, waiting save never got here)
        LogFileCopy::setTransferForTesting({});
        EXPECT_TRUE(loggedOut);
        EXPECT_EQ(readAll(destination), c.copyCompletes ? log : QByteArray("the old log"));
        EXPECT_EQ(errors, QStringList{});
        QCoreApplication::processEvents();
        EXPECT_FALSE(w->isVisible());
        FileRelease::waitUntilRemoved(recording); // on a thread of its own
        EXPECT_EQ(QFileInfo::exists(recording), !c.copyCompletes);
        closeWindows();
        QFile::remove(recording);
    }
}

// The core names the file it was given, the temporary copy; the window names the user's file.
TEST_F(WindowTest, CoreTextsNameTheUsersFileNotTheTemporaryCopy) {
    DocumentWindow* w = openSaved("VYR bytes", QStringLiteral("run1.vyr"));
    const QString temp = w->document().value().backing->temporaryPath();
    const QString tempName = QFileInfo(temp).fileName();
    EXPECT_EQ(w->bridge().status(), QStringLiteral("Loading run1.vyr"));
    w->bridge().handleStatusEvent(
        StatusEvent{QStringLiteral("inspection"), QStringLiteral("Inspecting ") + tempName});
    EXPECT_EQ(w->bridge().status(), QStringLiteral("Inspecting run1.vyr"));
    w->bridge().handleErrorEvent(ErrorEvent{QStringLiteral("Could not open log ") + tempName +
                                            QStringLiteral(": Bad packet type 0 at byte 0")});
    EXPECT_EQ(w->bridge().status(),
              QStringLiteral("Could not open log run1.vyr: Bad packet type 0 at byte 0"));
    EXPECT_FALSE(w->bridge().errors().join('\n').contains(tempName));
    w->bridge().handleExportResult(ExportResultEvent{
        QStringLiteral("r"), false, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        QStringLiteral("Could not open the log ") + temp +
            QStringLiteral(": No such file or directory")});
    EXPECT_EQ(w->bridge().status(),
              QStringLiteral("Could not open the log run1.vyr: No such file or directory"));
}

// A document without a file is named by its title in the core's texts, never by its
// temporary log ("Corvane-<UUID>.vyr"), and by its file's name once saved under one.
TEST_F(WindowTest, CoreTextsNameAnUntitledOrRecoveredDocumentByItsTitleThenByItsFile) {
    DocumentController controller;
    openWindowsThrough(controller);
    const QString target = dir.filePath(QStringLiteral("kept.vyr"));
    DocumentController::Prompts prompts;
    prompts.chooseSavePath = [&](QWidget*, const QString&) { return target; };
    controller.setPrompts(prompts);

    CorvaneDocument* untitled = controller.newDocument();
    scheduler.runPending();
    auto* w = static_cast<DocumentWindow*>(controller.windowFor(untitled));
    ASSERT_TRUE(switchLoggingOnWithTheToggle(*w));
    const QString logName = QFileInfo(untitled->value().backing->temporaryPath()).fileName();
    w->bridge().handleStatusEvent(
        StatusEvent{QStringLiteral("logging"), QStringLiteral("Logging to ") + logName});
    EXPECT_EQ(w->bridge().status(), QStringLiteral("Logging to Untitled"));
    w->bridge().handleErrorEvent(ErrorEvent{QStringLiteral("Could not start logging to ") +
                                            logName + QStringLiteral(": No space left on device")});
    EXPECT_EQ(w->bridge().status(),
              QStringLiteral("Could not start logging to Untitled: No space left on device"));
    EXPECT_FALSE(w->bridge().errors().join('\n').contains(logName));

    const QString left =
        dir.filePath(QStringLiteral("Corvane-0A1B2C3D-0000-4000-8000-00000000F00D.vyr"));
    writeFile(left, "a recording a killed run left");
    CorvaneDocument* recovered = controller.openRecoveredRecording(left);
    scheduler.runPending();
    auto* r = static_cast<DocumentWindow*>(controller.windowFor(recovered));
    EXPECT_EQ(r->bridge().status(), QStringLiteral("Loading Recovered Recording"));
    const QString leftName = QFileInfo(left).fileName();
    r->bridge().handleStatusEvent(
        StatusEvent{QStringLiteral("inspection"), QStringLiteral("Inspecting ") + leftName});
    EXPECT_EQ(r->bridge().status(), QStringLiteral("Inspecting Recovered Recording"));
    const QString cut = QStringLiteral(" was read only up to 0:03 (900 of 931 bytes): Cut off "
                                       "inside a packet at byte 900");
    r->bridge().handleErrorEvent(ErrorEvent{QStringLiteral("The log ") + leftName + cut});
    EXPECT_EQ(r->bridge().status(), QStringLiteral("The log Recovered Recording") + cut);

    // Saved: what the window says names the file, at once.
    menuAction(*r, QStringLiteral("Save"))->trigger();
    ASSERT_EQ(recovered->filePath(), target);
    EXPECT_EQ(r->bridge().status(), QStringLiteral("The log kept.vyr") + cut);
    closeWindows();
}

// A recording a killed run left is called by its window's title wherever the window names its
// document: the status bar and the name the export panel offers.
TEST_F(WindowTest, ARecoveredRecordingIsCalledByItsTitleInTheStatusBarAndTheExportPanel) {
    DocumentController controller;
    openWindowsThrough(controller);
    const QString left =
        dir.filePath(QStringLiteral("Corvane-0A1B2C3D-0000-4000-8000-00000000BEEF.vyr"));
    writeFile(left, "a recording a killed run left");
    CorvaneDocument* recovered = controller.openRecoveredRecording(left);
    scheduler.runPending();
    auto* w = static_cast<DocumentWindow*>(controller.windowFor(recovered));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Recovered Recording[*]"));
    EXPECT_EQ(w->content().statusBar().documentName()->text(),
              QStringLiteral("Recovered Recording .vyr"));
    QApplication::setActiveWindow(w);
    QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
    QFileDialog* panel = w->exportFlow().panel();
    ASSERT_TRUE(panel);
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("Recovered Recording.csv"));
    panel->reject();
    closeWindows();
}

// Windows without a file are told apart by their titles: a new or recovered one takes the
// lowest number its name is free at, so two never share a title.
TEST_F(WindowTest, WindowsWithoutAFileHaveTitlesOfTheirOwn) {
    DocumentController controller;
    openWindowsThrough(controller);
    const auto title = [&](CorvaneDocument* document) {
        return controller.windowFor(document)->windowTitle().remove(QStringLiteral("[*]"));
    };
    CorvaneDocument* first = controller.newDocument();
    scheduler.runPending();
    QAction* newWindow = menuAction(*static_cast<DocumentWindow*>(controller.windowFor(first)),
                                    QStringLiteral("New"));
    ASSERT_TRUE(newWindow);
    newWindow->trigger();
    CorvaneDocument* second = controller.documents().back();
    newWindow->trigger();
    CorvaneDocument* third = controller.documents().back();
    scheduler.runPending();
    EXPECT_EQ(title(first), QStringLiteral("Untitled"));
    EXPECT_EQ(title(second), QStringLiteral("Untitled 2"));
    EXPECT_EQ(title(third), QStringLiteral("Untitled 3"));

    // A closed window's name is free again.
    ASSERT_TRUE(controller.windowFor(second)->close());
    newWindow->trigger();
    scheduler.runPending();
    EXPECT_EQ(title(controller.documents().back()), QStringLiteral("Untitled 2"));

    std::vector<CorvaneDocument*> recovered;
    for (const char* id :
         {"0A1B2C3D-0000-4000-8000-00000000BEEF", "0A1B2C3D-0000-4000-8000-00000000CAFE"}) {
        const QString left = dir.filePath(QStringLiteral("Corvane-%1.vyr").arg(QLatin1String(id)));
        writeFile(left, "a recording a killed run left");
        recovered.push_back(controller.openRecoveredRecording(left));
    }
    scheduler.runPending();
    EXPECT_EQ(title(recovered[0]), QStringLiteral("Recovered Recording"));
    EXPECT_EQ(title(recovered[1]), QStringLiteral("Recovered Recording 2"));
    auto* w = static_cast<DocumentWindow*>(controller.windowFor(recovered[1]));
    EXPECT_EQ(w->content().statusBar().documentName()->text(),
              QStringLiteral("Recovered Recording 2 .vyr"));
    closeWindows();
}

// ---- Export ----

TEST_F(WindowTest, ExportWithNothingLoggedSaysSoAndWritesNoFile) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    int told = 0;
    w->exportFlow().tellNothingToExport = [&] { ++told; };
    QApplication::setActiveWindow(w);
    QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(w->exportFlow().panel(), nullptr);

    // Logging on, but nothing logged yet: still nothing to export.
    w->setDataLoggingEnabled(true);
    QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(w->exportFlow().panel(), nullptr);
    EXPECT_TRUE(runtimeOf().exports.empty());
}

// ---- Closing ----

TEST_F(WindowTest, ClosingTheWindowRemovesItsTemporaryCopy) {
    DocumentWindow* w = openSaved("VYR bytes");
    const QString temp = w->document().value().backing->temporaryPath();
    ASSERT_TRUE(QFileInfo::exists(temp));
    QApplication::setActiveWindow(w);
    QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
    FileRelease::waitUntilRemoved(temp); // on a thread of its own
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("run.vyr")));
}

TEST_F(WindowTest, CtrlWClosesThePopOutThatIsActive) {
    RealWindowParts parts;
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    const std::int64_t pane = w->bridge().plotPanes().front().id;
    w->popOutPlot(pane);
    QPointer<PopoutWindow> popout = w->popouts().plotPopout(pane);
    ASSERT_TRUE(popout);
    popout->show();
    QApplication::setActiveWindow(popout);
    QTest::keyClick(popout, Qt::Key_W, Qt::ControlModifier);
    QTest::qWait(0);
    EXPECT_TRUE(!popout || !popout->isVisible());
    EXPECT_FALSE(w->popouts().hasPlotPopout(pane));
    EXPECT_TRUE(w->isVisible()); // the document window stays
}

// Closing a window ends its exports still running, which then write no file: the window asks
// first, Cancel keeps it open; an export the core has answered closes without a question.
TEST_F(WindowTest, ClosingWhileAnExportRunsAsksBeforeStoppingIt) {
    DocumentWindow* w = openSaved("VYR bytes", QStringLiteral("run.vyr"));
    w->exportFlow().handleExportDestination(dir.filePath("out.csv"));
    ASSERT_EQ(runtimeOf().exports.size(), 1u);
    QApplication::setActiveWindow(w);

    auto answer = answerNextMessageBox(QStringLiteral("Cancel"));
    QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(answer->seen);
    EXPECT_EQ(answer->question, QStringLiteral("The export to \"out.csv\" is not finished."));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(runtimeOf().disconnects, 0);

    answer = answerNextMessageBox(QStringLiteral("Stop Export"));
    QApplication::setActiveWindow(w);
    QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(answer->seen);
    EXPECT_FALSE(w->isVisible());

    DocumentWindow* done = openSaved("VYR bytes", QStringLiteral("run2.vyr"));
    done->exportFlow().handleExportDestination(dir.filePath("out2.h5"));
    ASSERT_EQ(done->bridge().runningExports().size(), 1u);
    const QString requestId = done->bridge().runningExports().begin()->first;
    done->bridge().handleExportResult(ExportResultEvent{
        requestId, true, dir.filePath("out2.h5"), ExportFormat::hdf5, 10, 100, {}});
    answer = answerNextMessageBox(QStringLiteral("Cancel"), done);
    QApplication::setActiveWindow(done);
    QTest::keyClick(done, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(answer->seen);
    EXPECT_FALSE(done->isVisible());
}

// The question follows the exports while it is up: an export that ends drops from it, and once
// none runs the question goes and the window closes, with nothing left to stop.
TEST_F(WindowTest, TheQuestionAboutRunningExportsFollowsThemWhileItIsUp) {
    DocumentWindow* w = openSaved("VYR bytes", QStringLiteral("run.vyr"));
    w->exportFlow().handleExportDestination(dir.filePath("a.csv"));
    w->exportFlow().handleExportDestination(dir.filePath("b.h5"));
    ASSERT_EQ(w->bridge().runningExports().size(), 2u);
    const auto finish = [w](const QString& path, ExportFormat format) {
        for (const auto& [requestId, destination] : w->bridge().runningExports())
            if (destination == path) {
                const QString id = requestId;
                w->bridge().handleExportResult(
                    ExportResultEvent{id, true, path, format, 10, 100, {}});
                return;
            }
        ADD_FAILURE() << "no export to " << path.toStdString();
    };

    // What the question reads each time it reads otherwise; the exports end one by one under it.
    QStringList read;
    QList<QRect> buttonsAt; // where Stop Export and Cancel stand, for the pointer aiming at one
    MessageBoxWatch watch([&](QMessageBox& box) {
        const QString reads = box.text() + QLatin1Char('|') + box.informativeText();
        if (!read.isEmpty() && read.constLast() == reads)
            return;
        read << reads;
        QCoreApplication::sendPostedEvents(); // the box takes its new size
        for (QAbstractButton* button : box.buttons())
            buttonsAt << QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (read.size() == 1)
            finish(dir.filePath("a.csv"), ExportFormat::csv);
        else if (read.size() == 2)
            finish(dir.filePath("b.h5"), ExportFormat::hdf5);
    });
    QApplication::setActiveWindow(w);
    QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
    watch.stop();

    EXPECT_EQ(read, QStringList({
                        QStringLiteral("The exports to \"a.csv\" and \"b.h5\" are not finished.|"
                                       "Closing the window now stops them, and the files are "
                                       "not written."),
                        QStringLiteral("The export to \"b.h5\" is not finished.|Closing the "
                                       "window now stops it, and the file is not written."),
                    }));
    ASSERT_EQ(buttonsAt.size(), 4);
    EXPECT_EQ(buttonsAt.mid(2), buttonsAt.mid(0, 2)) << "the buttons moved as the text changed";
    EXPECT_TRUE(w->bridge().runningExports().empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(w->isVisible());
}

// Quit asks about the exports it would stop before any window closes: Cancel leaves every
// window open; stopping them closes every window without asking again.
TEST_F(WindowTest, QuitAsksBeforeStoppingExportsOfAnyWindow) {
    DocumentController controller;
    openWindowsThrough(controller);
    const QString path = dir.filePath("run.vyr");
    writeFile(path, "VYR bytes");
    CorvaneDocument* other = controller.newDocument();
    CorvaneDocument* exporting = controller.openDocument(path);
    ASSERT_TRUE(other);
    ASSERT_TRUE(exporting);
    scheduler.runPending();
    auto* otherWindow = static_cast<DocumentWindow*>(controller.windowFor(other));
    auto* exportingWindow = static_cast<DocumentWindow*>(controller.windowFor(exporting));
    exportingWindow->exportFlow().handleExportDestination(dir.filePath("a.csv"));
    exportingWindow->exportFlow().handleExportDestination(dir.filePath("b.h5"));

    auto answer = answerNextMessageBox(QStringLiteral("Cancel"));
    QAction* quit = menuAction(*otherWindow, QStringLiteral("Quit"));
    ASSERT_TRUE(quit);
    quit->trigger();
    EXPECT_TRUE(answer->seen);
    EXPECT_EQ(answer->question,
              QStringLiteral("The exports to \"a.csv\" and \"b.h5\" are not finished."));
    EXPECT_TRUE(otherWindow->isVisible());
    EXPECT_TRUE(exportingWindow->isVisible());
    EXPECT_EQ(controller.documents().size(), 2u);

    answer = answerNextMessageBox(QStringLiteral("Stop Export"));
    EXPECT_TRUE(controller.closeAllWindows()); // what Quit does before the application ends
    EXPECT_TRUE(answer->seen);
    EXPECT_TRUE(controller.documents().empty());
    closeWindows();
}

// A logout (SIGTERM) ends the run without questions: the exports still running stop, and a
// window closes even when its export question was up as the run was asked to end.
TEST_F(WindowTest, EndingTheRunStopsRunningExportsWithoutAQuestion) {
    for (const bool questionUp : {false, true}) {
        SCOPED_TRACE(questionUp ? "the question was up" : "no question up");
        DocumentController controller;
        openWindowsThrough(controller);
        const QString path = dir.filePath("run.vyr");
        writeFile(path, "VYR bytes");
        CorvaneDocument* exporting = controller.openDocument(path);
        ASSERT_TRUE(exporting);
        scheduler.runPending();
        QPointer<DocumentWindow> w = static_cast<DocumentWindow*>(controller.windowFor(exporting));
        w->exportFlow().handleExportDestination(dir.filePath("out.csv"));
        ASSERT_EQ(w->bridge().runningExports().size(), 1u);

        int questions = 0;
        MessageBoxWatch watch([&](QMessageBox& box) {
            // The first question is the one the user had up; any later one would hold the
            // run: the test answers it, as the user never could.
            if (++questions == 1 && questionUp)
                controller.closeAllWindowsKeepingRecordings();
            else
                box.reject();
        });
        if (questionUp) {
            QApplication::setActiveWindow(w);
            QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
        } else {
            controller.closeAllWindowsKeepingRecordings();
        }
        watch.stop();
        EXPECT_EQ(questions, questionUp ? 1 : 0);
        EXPECT_TRUE(!w || !w->isVisible());
        EXPECT_TRUE(controller.documents().empty());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.csv")));
        closeWindows();
    }
}

// Quit asks about every edited document before any window closes: Cancel leaves all open.
TEST_F(WindowTest, CancelledQuitLeavesEveryWindowOpen) {
    DocumentController controller;
    int asked = 0;
    DocumentController::Prompts prompts;
    prompts.askSaveChanges = [&](CorvaneDocument*, QWidget*) {
        ++asked;
        return DocumentController::SaveAnswer::cancel;
    };
    controller.setPrompts(prompts);
    openWindowsThrough(controller);
    CorvaneDocument* clean = controller.newDocument();
    CorvaneDocument* edited = controller.newDocument();
    scheduler.runPending();
    edited->updateChangeCount();
    auto* cleanWindow = static_cast<DocumentWindow*>(controller.windowFor(clean));
    auto* editedWindow = static_cast<DocumentWindow*>(controller.windowFor(edited));
    QAction* quit = menuAction(*cleanWindow, QStringLiteral("Quit"));
    ASSERT_TRUE(quit);
    quit->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(cleanWindow->isVisible());
    EXPECT_TRUE(editedWindow->isVisible());
    EXPECT_EQ(controller.documents().size(), 2u);
    closeWindows();
}

// Ctrl+Shift+S opens Save As on every desktop, whether or not its key scheme names one.
TEST_F(WindowTest, CtrlShiftSOpensSaveAs) {
    DocumentController controller;
    openWindowsThrough(controller);
    CorvaneDocument* document = controller.newDocument();
    scheduler.runPending();
    auto* window = static_cast<DocumentWindow*>(controller.windowFor(document));
    window->setShowingDevicePicker(false);
    window->show();
    QApplication::setActiveWindow(window);
    bool panelShown = false;
    QTimer::singleShot(0, [&] {
        if (auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            panelShown = true;
            panel->reject();
        }
    });
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    scheduler.runPending();
    EXPECT_TRUE(panelShown);
    EXPECT_TRUE(document->filePath().isEmpty());
    closeWindows();
}

// The save panel reads a name with a quotation mark as a list of quoted names and would save
// under one of them: such a name is refused with a message, the panel stays open, and nothing
// is saved.
TEST_F(WindowTest, SaveAsRefusesANameWithAQuotationMark) {
    DocumentController controller;
    openWindowsThrough(controller);
    CorvaneDocument* document = controller.newDocument();
    scheduler.runPending();
    auto* window = static_cast<DocumentWindow*>(controller.windowFor(document));
    QAction* saveAs = menuAction(*window, QStringLiteral("Save As..."));
    ASSERT_TRUE(saveAs);

    QString refusal;
    bool panelStayedOpen = false;
    QTimer::singleShot(0, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(panel);
        panel->setDirectory(dir.path());
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, QStringLiteral("run & \"q\".vyr"));
        auto* buttons = panel->findChild<QDialogButtonBox*>();
        QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        ASSERT_TRUE(save);
        QTest::mouseClick(save, Qt::LeftButton);
        panelStayedOpen = panel->isVisible();
        if (auto* message = panel->findChild<QMessageBox*>()) {
            refusal = message->text();
            message->close();
        }
        panel->reject();
    });
    saveAs->trigger();
    scheduler.runPending();

    EXPECT_TRUE(refusal.contains(QStringLiteral("quotation mark"))) << refusal.toStdString();
    EXPECT_TRUE(panelStayedOpen);
    // The defaults are written on a thread of their own, whose lock file shows while it writes.
    UserDefaults::shared().sync();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("defaults.json")});
    EXPECT_TRUE(document->filePath().isEmpty()) << document->filePath().toStdString();
    closeWindows();
}

// File > New while a window shows the shared saved frame: the new window steps down and right
// so the one under it stays in sight; each further window steps on from the last. With no
// window open, a new one takes the saved frame itself.
// A first window with fresh settings fits the screen's free area (down to what its content
// needs), so a small or scaled screen still shows its bottom and the picker's buttons.
TEST_F(WindowTest, AFirstWindowFitsTheScreen) {
    DocumentWindow* w = openNew();
    ASSERT_TRUE(w->screen());
    const QRect available = w->screen()->availableGeometry();
    const QSize needed = w->minimumSizeHint();
    EXPECT_LE(w->width(), std::max(available.width(), needed.width()));
    EXPECT_LE(w->height(), std::max(available.height(), needed.height()));
    EXPECT_LT(w->height(), 820) << "the offscreen screen is smaller than the usual first window";
    closeWindows();
}

// On a screen narrower than the window's usual size (the offscreen screen is 800 x 600, as a
// 1366 x 768 screen at a scale of 1.7), every window keeps its frame on the screen's free area
// across: the content gives way down to 360 x 640 with the stream column shown, a frame saved
// on a larger screen shrinks onto it, and windows opened at once (from the command line) keep
// their frames across it.
TEST_F(WindowTest, WindowsShrinkToTheScreenBeforeLeavingIt) {
    RealWindowParts parts;
    DocumentController controller;
    openWindowsThrough(controller);
    auto* first = static_cast<DocumentWindow*>(controller.windowFor(controller.newDocument()));
    scheduler.runPending();
    ASSERT_TRUE(first->screen());
    const QRect area = first->screen()->availableGeometry();
    ASSERT_LT(area.width(), 921) << "the screen is as narrow as the issue's";
    // Across the screen whole (where a window is placed on it is the placement's table in
    // WindowCascadeTest: the offscreen platform moves a window by its own frame as it shows).
    const auto across = [&](const QWidget& w) { return w.width() <= area.width(); };
    EXPECT_TRUE(across(*first)) << first->width();
    EXPECT_EQ(first->minimumSize(), QSize(360, 640));

    struct Case {
        QSize size;
        DocumentContentView::Arrangement arrangement;
        int detailWidth; // 0: no detail shown
    };
    const Case cases[] = {
        {QSize(360, 640), DocumentContentView::Arrangement::compact, 0},
        {QSize(700, 640), DocumentContentView::Arrangement::split, 700 - 221},
        {QSize(1000, 700), DocumentContentView::Arrangement::split, 1000 - 221 - 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        first->resize(c.size);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        DocumentContentView& content = first->content();
        EXPECT_EQ(first->size(), c.size);
        EXPECT_EQ(content.arrangement(), c.arrangement);
        EXPECT_LE(content.geometry().right(), c.size.width() - 1);
        EXPECT_LE(content.geometry().bottom(), c.size.height() - 1);
        if (c.detailWidth == 0)
            continue;
        ASSERT_TRUE(content.streamColumn()->isVisible());
        EXPECT_GE(content.streamColumn()->width(), 220);
        EXPECT_LE(content.detail()->geometry().right(), content.width() - 1);
        EXPECT_GE(content.detail()->width(), std::min(c.detailWidth, 700));
    }

    // A frame saved on a larger screen comes back on this one.
    first->setGeometry(QRect(QPoint(300, 200), QSize(1280, 820)));
    ASSERT_TRUE(first->close());
    auto* restored = controller.windowFor(controller.newDocument());
    scheduler.runPending();
    EXPECT_TRUE(across(*restored)) << restored->width();
    ASSERT_TRUE(restored->close());

    // Five windows at once, as five logs on the command line.
    for (int i = 0; i < 5; ++i)
        controller.newDocument();
    scheduler.runPending();
    int shown = 0;
    for (CorvaneDocument* document : controller.documents()) {
        QWidget* window = controller.windowFor(document);
        if (!window || !window->isVisible())
            continue;
        ++shown;
        EXPECT_TRUE(across(*window)) << window->width();
    }
    EXPECT_EQ(shown, 5);
    closeWindows();
}

// Under a window manager that draws a 20 high title bar, every window keeps its whole frame on
// the screen's free area: a first window, four from Ctrl+N (each a step aside from the last),
// one restored from a frame saved on a larger screen, five logs opened at once from the
// command line, and, at 1600 x 1000 shown at a scale of 2 (800 x 500), a window whose
// minimum height is more than the screen has, its pop-out and its settings sheet.
TEST_F(WindowTest, EveryWindowKeepsItsFrameOnTheScreen) {
    // Borders as wide as the offscreen platform keeps clear at the screen's edge.
    QMargins frame(2, 20, 2, 5);
    const QRect small(0, 0, 1366, 768), large(0, 0, 1600, 1000), scaled(0, 0, 800, 500);
    RealWindowParts parts;
    StandInDesktop desktop({small, frame});
    DocumentController controller;
    openWindowsThrough(controller);
    const auto shownWindows = [&] {
        std::vector<QWidget*> shown;
        for (CorvaneDocument* document : controller.documents())
            if (QWidget* window = controller.windowFor(document); window && window->isVisible())
                shown.push_back(window);
        return shown;
    };
    // Every shown window's frame on the screen, and no two of them at one place.
    const auto expectWholeAndApart = [&](const QRect& screen) {
        const std::vector<QWidget*> shown = shownWindows();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            const QRect outer = shown[i]->geometry() + frame;
            EXPECT_TRUE(screen.contains(outer))
                << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
            // A step apart on one axis at least (a platform may shift a window by its border).
            const QPoint at = shown[i]->geometry().topLeft();
            for (std::size_t j = 0; j < i; ++j) {
                const QPoint other = shown[j]->geometry().topLeft();
                EXPECT_GE(std::max(std::abs(at.x() - other.x()), std::abs(at.y() - other.y())),
                          28 - 4)
                    << j << ": " << at.x() << "," << at.y() << " and " << other.x() << ","
                    << other.y();
            }
        }
        return shown.size();
    };
    // Shown and framed by the desktop.
    const auto settle = [&] {
        scheduler.runPending();
        QApplication::processEvents();
    };
    const auto closeAll = [&] {
        for (QWidget* window : shownWindows())
            ASSERT_TRUE(window->close());
    };

    auto* first = static_cast<DocumentWindow*>(controller.windowFor(controller.newDocument()));
    settle();
    QAction* newWindow = menuAction(*first, QStringLiteral("New"));
    ASSERT_TRUE(newWindow);
    ASSERT_EQ(newWindow->shortcut(), QKeySequence::New);
    for (int i = 0; i < 4; ++i) {
        newWindow->trigger();
        settle();
    }
    EXPECT_EQ(expectWholeAndApart(small), 5u);
    closeAll();

    // A frame saved on a larger screen, the window opened again after the screen shrank.
    desktop.set({large, frame});
    controller.windowFor(controller.newDocument())->setGeometry(QRect(300, 150, 1280, 820));
    settle();
    closeAll();
    desktop.set({small, frame});
    controller.newDocument();
    settle();
    EXPECT_EQ(expectWholeAndApart(small), 1u);
    closeAll();

    // Five logs from the command line, opened at once.
    for (int i = 0; i < 5; ++i) {
        const QString path = dir.filePath(QStringLiteral("run%1.vyr").arg(i));
        writeFile(path, "");
        ASSERT_TRUE(controller.openDocument(path));
    }
    settle();
    EXPECT_EQ(expectWholeAndApart(small), 5u);
    closeAll();

    // The minimum height gives way to a screen lower than it; its title bar is half as high.
    frame = QMargins(2, 10, 2, 3);
    desktop.set({scaled, frame});
    auto* low = static_cast<DocumentWindow*>(controller.windowFor(controller.newDocument()));
    settle();
    EXPECT_EQ(low->minimumWidth(), 360);
    EXPECT_LE(low->minimumHeight(), 500 - 13);
    EXPECT_EQ(low->height(), low->minimumHeight()) << "as high as the screen lets it be";
    menuAction(*low, QStringLiteral("New"))->trigger();
    settle();
    EXPECT_EQ(expectWholeAndApart(scaled), 2u);
    // Its pop-outs and its settings sheet too.
    const std::int64_t pane = *low->bridge().addPlotPane();
    low->popOutPlot(pane);
    low->setShowingPlotSettings(true);
    settle();
    auto* sheet = low->findChild<PlotSettingsWindow*>();
    ASSERT_TRUE(sheet && sheet->isVisible());
    PopoutWindow* popout = low->popouts().plotPopout(pane);
    ASSERT_TRUE(popout && popout->isVisible());
    for (const QWidget* other : {static_cast<QWidget*>(sheet), static_cast<QWidget*>(popout)}) {
        const QRect outer = other->geometry() + frame;
        EXPECT_TRUE(scaled.contains(outer))
            << other->windowTitle().toStdString() << ": " << outer.x() << "," << outer.y() << " "
            << outer.width() << "x" << outer.height();
    }
    sheet->close();
    popout->close();
    closeAll();

    // A desktop whose frames are larger than the last ones drawn (another window manager):
    // the window framed goes back on the screen.
    const QMargins larger(4, 40, 4, 8);
    desktop.set({small, larger});
    auto* framed = controller.windowFor(controller.newDocument());
    settle();
    const QRect outer = framed->geometry() + larger;
    EXPECT_TRUE(small.contains(outer)) << outer.x() << "," << outer.y();

    closeWindows();
}

TEST_F(WindowTest, NewWindowsStepAsideFromOpenOnes) {
    DocumentController controller;
    openWindowsThrough(controller);
    CorvaneDocument* first = controller.newDocument();
    scheduler.runPending();
    auto* firstWindow = static_cast<DocumentWindow*>(controller.windowFor(first));
    firstWindow->setGeometry(QRect(QPoint(100, 80), QSize(500, 640)));
    QAction* newWindow = menuAction(*firstWindow, QStringLiteral("New"));
    ASSERT_TRUE(newWindow);

    std::vector<QRect> frames{firstWindow->geometry()};
    for (int i = 0; i < 2; ++i) {
        newWindow->trigger();
        scheduler.runPending();
        const auto* window = controller.windowFor(controller.documents().back());
        ASSERT_TRUE(window && window->isVisible());
        frames.push_back(window->geometry());
    }
    // (A platform may shift a restored frame by its window border, never by a step.)
    const auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() < 8; };
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_TRUE(near(frames[i].topLeft(), frames[i - 1].topLeft() + QPoint(28, 28)))
            << i << ": " << frames[i].x() << "," << frames[i].y();
        EXPECT_EQ(frames[i].size(), frames[0].size());
    }

    // Closed, each window leaves its frame; with none open, the next window takes the last
    // one left as it is.
    for (CorvaneDocument* document : std::vector(controller.documents()))
        ASSERT_TRUE(controller.windowFor(document)->close());
    const auto* alone = controller.windowFor(controller.newDocument());
    EXPECT_TRUE(near(alone->geometry().topLeft(), frames[2].topLeft()));
    EXPECT_EQ(alone->geometry().size(), frames[2].size());
    closeWindows();
}
