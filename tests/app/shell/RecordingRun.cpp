// A run of the application that records and is then ended from outside, for the recovery
// tests. Set up as the corvane program sets itself up, it opens the saved logs named on its
// command line, connects a new document to the simulated demo device through the device
// picker, switches Log Data on with the toolbar, prints "recording <path>" once the recording
// holds data, and runs until a signal ends it. With CORVANE_RUN_SAVE_AS set, it first saves the
// recording under that path, logs on, switches Log Data off with "Discard Logged Data" (the
// document holds the saved log again) and prints once that is done. With
// CORVANE_RUN_SAVE_WHILE_LOGGING set, it saves the recording under that path with a save that
// takes its time to end (its bytes written, the file not yet put on the disk) while the device
// logs on, disconnects the device before the save ends, and prints once it has ended. With
// CORVANE_RUN_FAILED_SAVES set to a folder, it disconnects the device and then saves the
// recording into that folder with Ctrl+S four times, each save failing at another step (the
// new file cannot be made, the copy runs out of room, the disk refuses the sync, the file
// cannot be put in place), and prints once each has failed as it should.
#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/document/LogFileCopy.h"
#include "app/shell/ApplicationSetup.h"
#include "app/shell/CorvaneAppDelegate.h"
#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/DocumentWindow.h"
#include "app/window/WindowToolbar.h"
#include "core/DeferredScheduler.h"
#include "session/BridgeClient.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerController.h"
#include "sidebar/DevicePickerRows.h"
#include "tests/support/UnwritableFolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

int fail(const char* why) {
    std::fprintf(stderr, "recording run: %s\n", why);
    return 2;
}

// Saves the recording with Ctrl+S into folder, failing at each step of a save in turn; null when
// each failed as it should (said so, nothing left at the name, the recording still unsaved),
// else what went otherwise.
const char* saveFailingAtEachStep(DocumentController& documents, CorvaneDocument* recording,
                                  QWidget* window, const QString& folder) {
    const QString locked = QDir(folder).filePath(QStringLiteral("locked"));
    if (!QDir().mkpath(locked))
        return "no folder to lock";
    std::optional<UnwritableFolder> lock;
    struct Step {
        QString target;
        std::function<void()> fault;
    };
    const Step steps[] = {
        // The new file cannot be made: its folder is not there.
        {QDir(folder).filePath(QStringLiteral("missing/open.vyr")), [] {}},
        // The copy runs out of room.
        {QDir(folder).filePath(QStringLiteral("copy.vyr")),
         [] {
             LogFileCopy::setTransferForTesting([](int, int, const LogFileCopy::Progress&) {
                 return LogFileCopy::Result{false, qt_error_string(ENOSPC), 0};
             });
         }},
        // The disk refuses to put the copy on it.
        {QDir(folder).filePath(QStringLiteral("sync.vyr")),
         [] { LogFileCopy::setSyncForTesting([](int) { return EIO; }); }},
        // The complete copy cannot be put in place: its folder stops taking files meanwhile.
        {QDir(locked).filePath(QStringLiteral("commit.vyr")),
         [&lock, locked] {
             LogFileCopy::setTransferForTesting(
                 [&lock, locked](int source, int target, const LogFileCopy::Progress& progress) {
                     const LogFileCopy::Result copied =
                         LogFileCopy::transfer(source, target, progress);
                     lock.emplace(locked);
                     if (lock->lock().isEmpty())
                         return LogFileCopy::Result{false, QStringLiteral("no lock"), 0};
                     return copied;
                 });
         }},
    };
    for (const Step& step : steps) {
        QStringList told;
        DocumentController::Prompts prompts = documents.prompts();
        prompts.chooseSavePath = [&step](QWidget*, const QString&) { return step.target; };
        prompts.showError = [&told](QWidget*, const QString& title, const QString& text) {
            told << title + QLatin1Char(' ') + text;
        };
        documents.setPrompts(prompts);
        step.fault();
        QApplication::setActiveWindow(window);
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        const bool ended = QTest::qWaitFor([&] { return !documents.isSaving(recording); }, 30000);
        LogFileCopy::setTransferForTesting({});
        LogFileCopy::setSyncForTesting({});
        lock.reset();
        if (!ended)
            return "a save did not end";
        if (told.size() != 1 || told.front().contains(QStringLiteral("no lock")))
            return "a save did not fail as it should";
        if (!recording->isModified() || !recording->filePath().isEmpty())
            return "a failed save took the recording for saved";
        if (QFileInfo::exists(step.target))
            return "a failed save left a file";
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The names of the test programs, whose data folder the tests look into.
    QApplication::setOrganizationName(QStringLiteral("CorvaneTests"));
    QApplication::setApplicationName(QStringLiteral("CorvaneTests"));

    DocumentController documents;
    setUpDocumentWindows(documents);
    quitOnTerminationRequests(documents);
    CorvaneAppDelegate delegate(documents, DeferredScheduler::main());
    delegate.applicationDidFinishLaunching();
    if (!QTest::qWaitFor([&] { return documents.documents().size() == 1; }))
        return fail("no untitled document");
    CorvaneDocument* recording = documents.documents().front();
    for (const QString& path : QApplication::arguments().mid(1))
        if (!documents.openDocument(path))
            return fail("a saved log did not open");

    auto* window = qobject_cast<DocumentWindow*>(documents.windowFor(recording));
    auto* picker =
        window ? qobject_cast<DevicePicker*>(window->content().pickerLayer().card()) : nullptr;
    if (!picker)
        return fail("no device picker");
    const QString demo = QStringLiteral("sim://demo");
    if (!QTest::qWaitFor([&] { return picker->rowFor(demo) != nullptr; }))
        return fail("the demo device is not listed");
    QTest::mouseClick(picker->rowFor(demo), Qt::LeftButton);
    QTest::mouseClick(picker->connectButton(), Qt::LeftButton);
    BridgeClient& bridge = window->bridge();
    if (!QTest::qWaitFor([&] { return bridge.statusState() == u"streaming"; }, 30000))
        return fail("the demo device does not stream");

    window->windowToolbar().logDataAction()->trigger();
    const QString path = recording->value().backing->temporaryPath();
    if (!QTest::qWaitFor(
            [&] {
                return window->isWindowModified() && bridge.logPackets() > 40 &&
                       QFileInfo(path).size() > 0;
            },
            30000))
        return fail("nothing was recorded");
    if (const QString savedAs = qEnvironmentVariable("CORVANE_RUN_SAVE_AS"); !savedAs.isEmpty()) {
        DocumentController::Prompts prompts = documents.prompts();
        prompts.chooseSavePath = [savedAs](QWidget*, const QString&) { return savedAs; };
        documents.setPrompts(prompts);
        documents.saveDocumentAs(recording, window);
        if (!QTest::qWaitFor([&] { return !documents.isSaving(recording); }, 30000) ||
            recording->isModified())
            return fail("the recording was not saved");
        const qint64 savedSize = QFileInfo(savedAs).size();
        if (!QTest::qWaitFor([&] { return recording->isModified(); }, 30000))
            return fail("nothing was logged after the save");
        window->confirmDiscardLoggedData = [] { return true; };
        window->windowToolbar().logDataAction()->trigger();
        if (window->isDataLoggingEnabled() ||
            !QTest::qWaitFor(
                [&] {
                    return !recording->value().backing->isCopying() &&
                           QFileInfo(path).size() == savedSize && !recording->isModified();
                },
                30000))
            return fail("the document does not hold the saved log again");
    }
    if (const QString savedAs = qEnvironmentVariable("CORVANE_RUN_SAVE_WHILE_LOGGING");
        !savedAs.isEmpty()) {
        // The save's bytes are written, and it ends only once the device has logged more into
        // the recording (as while a slow disk takes them) and the test lets it.
        std::atomic<bool> grown = false, release = false;
        const QByteArray recordingFile = QFile::encodeName(path);
        LogFileCopy::setTransferForTesting(
            [&](int source, int target, const LogFileCopy::Progress& progress) {
                const LogFileCopy::Result result = LogFileCopy::transfer(source, target, progress);
                for (int i = 0; i < 3000 && !release; ++i) {
                    struct stat st {};
                    if (::stat(recordingFile.constData(), &st) == 0 && st.st_size > result.bytes)
                        grown = true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                return result;
            });
        DocumentController::Prompts prompts = documents.prompts();
        prompts.chooseSavePath = [savedAs](QWidget*, const QString&) { return savedAs; };
        documents.setPrompts(prompts);
        documents.setPanelSaveFrom(0); // the save goes on while the window works
        documents.saveDocumentAs(recording, window);
        if (!documents.isSaving(recording))
            return fail("the save did not wait");
        if (!QTest::qWaitFor([&] { return grown.load(); }, 30000))
            return fail("nothing was logged during the save");
        // Nothing changes the recording after this: the next start finds it as it is now.
        bridge.disconnectDevice();
        if (!QTest::qWaitFor([&] { return bridge.statusState() == u"disconnected"; }, 30000))
            return fail("the device did not disconnect");
        release = true;
        if (!QTest::qWaitFor([&] { return !documents.isSaving(recording); }, 30000))
            return fail("the save did not end");
        LogFileCopy::setTransferForTesting({});
        if (recording->filePath() != savedAs || !recording->isModified())
            return fail("the save did not end as a save with changes after it");
    }
    if (const QString folder = qEnvironmentVariable("CORVANE_RUN_FAILED_SAVES");
        !folder.isEmpty()) {
        // Nothing changes the recording after this: a saved mark, if one were written, would
        // still hold at the next start.
        bridge.disconnectDevice();
        if (!QTest::qWaitFor([&] { return bridge.statusState() == u"disconnected"; }, 30000))
            return fail("the device did not disconnect");
        if (const char* why = saveFailingAtEachStep(documents, recording, window, folder))
            return fail(why);
    }
    std::printf("recording %s\n", QFile::encodeName(path).constData());
    std::fflush(stdout);
    return QApplication::exec();
}
