// Runs that end without closing their windows: a run killed while it logs, a run ended by a
// logout's SIGTERM. The recording comes back at the next start, as an edited document that
// Save keeps; the copies of saved logs such runs leave behind go; a live run's files are never
// touched. The runs are real processes (tests/app/shell/RecordingRun.cpp) against the simulated
// core.
#include "tests/app/support/WindowTestSupport.h"

#include "app/document/FileRelease.h"
#include "app/shell/CorvaneAppDelegate.h"
#include "app/shell/TerminationRequests.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MessageBoxAnswer.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>

using namespace std::chrono_literals;

namespace {

// The log files anywhere under root.
QStringList logFilesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, {QStringLiteral("Corvane-*.vyr")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// One environment variable set while the object lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QString& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedVariable() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

// A run of the application that records the demo device (tests/app/shell/RecordingRun.cpp).
class RecordingRun {
public:
    ~RecordingRun() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    // Starts the run, which opens savedLogs beside its new document, and waits until its
    // recording holds data.
    ::testing::AssertionResult start(const QProcessEnvironment& environment,
                                     const QStringList& savedLogs) {
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(CORVANE_RECORDING_RUN), savedLogs);
        QByteArray out;
        const QByteArray mark = "recording ";
        while (!out.contains('\n')) {
            if (!process_.waitForReadyRead(60000))
                return ::testing::AssertionFailure()
                       << "the run printed no recording: "
                       << process_.readAllStandardError().toStdString();
            out += process_.readAllStandardOutput();
        }
        if (!out.startsWith(mark))
            return ::testing::AssertionFailure() << out.toStdString();
        recording_ = QFile::decodeName(out.mid(mark.size()).trimmed());
        return ::testing::AssertionSuccess();
    }

    // Sends signal and waits until the run has ended.
    bool end(int signal) {
        ::kill(pid_t(process_.processId()), signal);
        return process_.waitForFinished(60000);
    }

    const QString& recording() const { return recording_; }
    const QProcess& process() const { return process_; }

private:
    QProcess process_;
    QString recording_;
};

} // namespace

class Recovery : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        core = qEnvironmentVariable("CORVANE_TEST_CORE");
        if (!QFileInfo(core).isReadable())
            GTEST_SKIP() << "the simulated core library is not built";
        data = dir.filePath(QStringLiteral("data"));
        temp = dir.filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_TRUE(QDir().mkpath(temp));
        // The runs and the starts of this test share their data and temporary folders.
        dataHome.emplace("XDG_DATA_HOME", data);
        tempHome.emplace("TMPDIR", temp);
    }
    void TearDown() override {
        WindowTest::TearDown();
        tempHome.reset();
        dataHome.reset();
    }

    // Fresh user defaults, the test's folders and the built simulated core; and the run's own
    // variable, where one is named.
    QProcessEnvironment runEnvironment(const QString& variable = {},
                                       const QString& value = {}) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("TMPDIR"), temp);
        environment.insert(QStringLiteral("CORVANE_CORE_PATH"), core);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!variable.isEmpty())
            environment.insert(variable, value);
        return environment;
    }

    // The next start of the application, as the corvane program starts: the delegate is told
    // that launching finished, and the untitled fallback has had its 600 ms.
    DocumentController& launch() {
        auto& controller = *controllers.emplace_back(std::make_unique<DocumentController>());
        controller.setPrompts(prompts);
        openWindowsThrough(controller);
        delegates.push_back(std::make_unique<CorvaneAppDelegate>(controller, scheduler));
        delegates.back()->applicationDidFinishLaunching();
        scheduler.advance(600ms);
        return controller;
    }

    DocumentWindow* windowOf(DocumentController& controller, CorvaneDocument* document) {
        return static_cast<DocumentWindow*>(controller.windowFor(document));
    }

    // A document offered back with the recording's bytes: untitled, edited, inspected.
    void expectOfferedBack(DocumentController& controller, CorvaneDocument* document,
                           const QByteArray& recorded) {
        EXPECT_TRUE(document->filePath().isEmpty());
        EXPECT_TRUE(document->isModified());
        EXPECT_EQ(document->displayName(), QStringLiteral("Recovered Recording"));
        DocumentWindow* window = windowOf(controller, document);
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isWindowModified());
        EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Recovered Recording")));
        const QString file = document->value().backing->temporaryPath();
        EXPECT_EQ(readAll(file), recorded);
        EXPECT_TRUE(file.startsWith(data + QLatin1Char('/')));
        // Inspected like a saved log: what was recorded is there to see, scrub and export.
        EXPECT_EQ(runtimes.back()->openedLogs, std::vector<QString>{file});
        EXPECT_FALSE(window->canControlDataLogging());
        EXPECT_FALSE(window->isShowingDevicePicker());
    }

    QString core, data, temp;
    std::optional<ScopedVariable> dataHome, tempHome;
    DocumentController::Prompts prompts;
    std::vector<std::unique_ptr<DocumentController>> controllers;
    std::vector<std::unique_ptr<CorvaneAppDelegate>> delegates;
};

TEST_F(Recovery, ARunKilledWhileLoggingIsOfferedBackAtTheNextStartAndItsCopiesGo) {
    const QString saved = dir.filePath(QStringLiteral("saved.vyr"));
    writeFile(saved, "a saved log");
    RecordingRun run;
    ASSERT_TRUE(run.start(runEnvironment(), {saved}));
    ASSERT_TRUE(run.end(SIGKILL));
    ASSERT_EQ(run.process().exitStatus(), QProcess::CrashExit);
    const QByteArray recorded = readAll(run.recording());
    ASSERT_GT(recorded.size(), 0);
    // The copy of the saved log that the run inspected is still there.
    ASSERT_EQ(logFilesUnder(temp).size(), 1);

    int asked = 0;
    QString suggested;
    const QString target = dir.filePath(QStringLiteral("kept.vyr"));
    prompts.askSaveChanges = [&](CorvaneDocument*, QWidget*) {
        ++asked;
        return DocumentController::SaveAnswer::cancel;
    };
    prompts.chooseSavePath = [&](QWidget*, const QString& suggestion) {
        suggested = suggestion;
        return target;
    };
    DocumentController& next = launch();
    // The recording's window and no untitled one beside it.
    ASSERT_EQ(next.documents().size(), 1u);
    CorvaneDocument* document = next.documents().front();
    expectOfferedBack(next, document, recorded);
    const QString file = document->value().backing->temporaryPath();
    EXPECT_FALSE(QFileInfo::exists(run.recording())); // taken over, not copied
    EXPECT_TRUE(logFilesUnder(temp).isEmpty());
    EXPECT_EQ(readAll(saved), QByteArray("a saved log"));

    // Close asks first; Cancel keeps the window and the recording.
    DocumentWindow* window = windowOf(next, document);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(readAll(file), recorded);

    // Save asks where and keeps every byte.
    QAction* save = menuAction(*window, QStringLiteral("Save"));
    ASSERT_TRUE(save);
    save->trigger();
    EXPECT_EQ(suggested, QStringLiteral("Recovered Recording.vyr"));
    EXPECT_EQ(readAll(target), recorded);
    EXPECT_EQ(document->filePath(), target);
    EXPECT_FALSE(document->isModified());

    // Saved, it closes without a question, and the recording goes with its window.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(asked, 1);
    FileRelease::waitUntilRemoved(file); // on a thread of its own
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(readAll(target), recorded);
}

TEST_F(Recovery, ALiveRunIsLeftAloneAndARunEndedBySigtermKeepsItsRecordingForTheNextStart) {
    const QString saved = dir.filePath(QStringLiteral("saved.vyr"));
    writeFile(saved, "a saved log");
    RecordingRun run;
    ASSERT_TRUE(run.start(runEnvironment(), {saved}));
    const QStringList copies = logFilesUnder(temp);
    ASSERT_EQ(copies.size(), 1);

    // A second instance starting beside the live run takes nothing of it.
    DocumentController& beside = launch();
    ASSERT_EQ(beside.documents().size(), 1u);
    EXPECT_EQ(beside.documents().front()->displayName(), QStringLiteral("Untitled"));
    EXPECT_FALSE(beside.documents().front()->isModified());
    EXPECT_GT(QFileInfo(run.recording()).size(), 0);
    EXPECT_EQ(logFilesUnder(temp), copies);
    closeWindows();

    // A logout's SIGTERM: the run closes its windows as Quit would, asks nothing, and ends.
    ASSERT_TRUE(run.end(SIGTERM));
    EXPECT_EQ(run.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process().exitCode(), 0);
    EXPECT_TRUE(logFilesUnder(temp).isEmpty()) << "the copy of the saved log stayed";
    const QByteArray recorded = readAll(run.recording());
    ASSERT_GT(recorded.size(), 0) << "the unsaved recording went";

    DocumentController& next = launch();
    ASSERT_EQ(next.documents().size(), 1u);
    expectOfferedBack(next, next.documents().front(), recorded);
    EXPECT_EQ(readAll(saved), QByteArray("a saved log"));
}

// A run that saved its recording, logged on and then switched Log Data off with "Discard
// Logged Data" holds the saved log again in its recording's file. Killed then, the next start
// offers nothing back: the saved log is in its file already, and no copy of it stays in the
// data folder.
TEST_F(Recovery, ARunKilledAfterItsLogWasSavedOffersNothingBack) {
    const QString savedAs = dir.filePath(QStringLiteral("sp.vyr"));
    RecordingRun run;
    ASSERT_TRUE(run.start(runEnvironment(QStringLiteral("CORVANE_RUN_SAVE_AS"), savedAs), {}));
    const QByteArray saved = readAll(savedAs);
    ASSERT_GT(saved.size(), 0);
    ASSERT_EQ(readAll(run.recording()), saved);
    ASSERT_TRUE(run.end(SIGKILL));
    ASSERT_EQ(run.process().exitStatus(), QProcess::CrashExit);

    DocumentController& next = launch();
    ASSERT_EQ(next.documents().size(), 1u);
    CorvaneDocument* document = next.documents().front();
    EXPECT_EQ(document->displayName(), QStringLiteral("Untitled"));
    EXPECT_FALSE(document->isModified());
    EXPECT_FALSE(QFileInfo::exists(run.recording()));
    const QString own = document->value().backing->temporaryPath();
    QStringList left = logFilesUnder(data);
    left.removeAll(own);
    EXPECT_EQ(left, QStringList{}) << "a copy of the saved log stayed in the data folder";
    EXPECT_EQ(readAll(savedAs), saved);
}

// A run whose device logged on while a save was under way: the saved file lacks what came in
// meanwhile. Killed after the save ended (with nothing written since), the next start offers the
// whole recording back, as an unsaved one: the save must not have marked it saved.
TEST_F(Recovery, ARunKilledAfterASaveDuringWhichItLoggedOffersTheWholeRecordingBack) {
    const QString savedAs = dir.filePath(QStringLiteral("during.vyr"));
    RecordingRun run;
    ASSERT_TRUE(
        run.start(runEnvironment(QStringLiteral("CORVANE_RUN_SAVE_WHILE_LOGGING"), savedAs), {}));
    ASSERT_TRUE(run.end(SIGKILL));
    ASSERT_EQ(run.process().exitStatus(), QProcess::CrashExit);
    const QByteArray recorded = readAll(run.recording());
    const QByteArray saved = readAll(savedAs);
    ASSERT_GT(saved.size(), 0);
    ASSERT_GT(recorded.size(), saved.size()) << "nothing was logged during the save";
    ASSERT_TRUE(recorded.startsWith(saved));

    DocumentController& next = launch();
    ASSERT_EQ(next.documents().size(), 1u);
    expectOfferedBack(next, next.documents().front(), recorded);
    EXPECT_EQ(readAll(savedAs), saved);
}

// A new recording saved four times, each save failing at another step (the new file cannot be
// made, the copy runs out of room, the disk refuses the sync, the complete copy cannot be put in
// place): none of them may mark the recording saved. Killed then, the next start offers the whole
// recording back, and no file stands at any of the names.
TEST_F(Recovery, ARunKilledAfterItsSavesFailedAtEveryStepOffersTheWholeRecordingBack) {
    const QString folder = dir.filePath(QStringLiteral("failed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    RecordingRun run;
    ASSERT_TRUE(run.start(runEnvironment(QStringLiteral("CORVANE_RUN_FAILED_SAVES"), folder), {}));
    ASSERT_TRUE(run.end(SIGKILL));
    ASSERT_EQ(run.process().exitStatus(), QProcess::CrashExit);
    const QByteArray recorded = readAll(run.recording());
    ASSERT_GT(recorded.size(), 0);
    QStringList left;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next();
    EXPECT_EQ(left, QStringList{});

    DocumentController& next = launch();
    ASSERT_EQ(next.documents().size(), 1u);
    expectOfferedBack(next, next.documents().front(), recorded);
}

// The run is ended while a window asks whether to save: the question goes away, every window
// closes, and the recording that was not saved stays for the next start.
TEST_F(WindowTest, EndingTheRunWhileASaveQuestionIsUpClosesEveryWindowAndKeepsTheRecording) {
    const QString saved = dir.filePath(QStringLiteral("saved.vyr"));
    writeFile(saved, "a saved log");
    DocumentController controller; // the real questions
    openWindowsThrough(controller);
    CorvaneDocument* edited = controller.newDocument();
    CorvaneDocument* clean = controller.openDocument(saved);
    ASSERT_TRUE(clean);
    scheduler.runPending();
    const QString editedFile = edited->value().backing->temporaryPath();
    const QString cleanFile = clean->value().backing->temporaryPath();
    ASSERT_TRUE(QFileInfo::exists(cleanFile));
    // The new window started without logging: its recording's removal, on a thread of its own,
    // ends before the core's samples are written (as logging switched on waits for it).
    FileRelease::waitUntilRemoved(editedFile);
    writeFile(editedFile, "logged samples");
    edited->updateChangeCount();
    QPointer<QWidget> editedWindow = controller.windowFor(edited);
    QPointer<QWidget> cleanWindow = controller.windowFor(clean);

    bool questionSeen = false;
    MessageBoxWatch watch([&](QMessageBox&) {
        questionSeen = true;
        watch.stop();
        controller.closeAllWindowsKeepingRecordings();
    });
    // Should the question stay, the test answers it rather than wait for ever.
    bool questionStayed = false;
    QTimer::singleShot(5000, &watch, [&] {
        watch.stop();
        if (QMessageBox* box = shownMessageBox()) {
            questionStayed = true;
            box->reject();
        }
    });
    editedWindow->close();
    EXPECT_TRUE(questionSeen);
    EXPECT_FALSE(questionStayed);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(editedWindow && editedWindow->isVisible());
    EXPECT_FALSE(cleanWindow && cleanWindow->isVisible());
    EXPECT_EQ(readAll(editedFile), QByteArray("logged samples"));
    FileRelease::waitUntilRemoved(cleanFile); // on a thread of its own
    EXPECT_FALSE(QFileInfo::exists(cleanFile)) << "the copy of the saved log stayed";
    EXPECT_EQ(readAll(saved), QByteArray("a saved log"));
    closeWindows();
}

// Each signal that asks a run to end reaches the application as a request, not as the end of
// the process; once handled, the same signal again would end it as the system does.
TEST(TerminationRequests, EachEndingSignalBecomesARequest) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TerminationRequests requests;
        QSignalSpy spy(&requests, &TerminationRequests::requested);
        ASSERT_EQ(::raise(signal), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }, 5000)) << signal;
        EXPECT_EQ(spy.front().front().toInt(), signal);
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
}
