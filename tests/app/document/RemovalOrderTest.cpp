// A name a document's file goes by is taken away on a thread of its own, while a copy may still
// be about to give its file that name, or logging about to make a new recording under it. The
// removal goes first or after, never in between: a window closed, or logging switched on again,
// at the moment that happens leaves neither a stray copy nor a recording without its file.
#include "tests/app/support/WindowTestSupport.h"

#include "app/document/FileRelease.h"
#include "app/window/WindowToolbar.h"
#include "core/BackgroundWork.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogProgress.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tests/support/UserSteps.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// Only so that a fault cannot hang the test: every hold below is let go by the test's steps.
constexpr auto holdBound = 30s;

// What the holds share with the threads they hold, which may outlive the hold's owner.
struct Holds {
    std::mutex lock;
    std::condition_variable changed;
    QString naming;          // the name a held copy is giving its file
    QString removed;         // the name whose removals are held
    bool removalCame = false; // a removal of the held copy's name is about to wait for it
    bool awaited = false;     // a thread waits for the held removals
    bool letGo = false;

    void wake() { changed.notify_all(); }
};

bool onMainThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Holds the copy of a log (on its own thread) at the moment it gives its file the name, until a
// removal of that name given since is about to wait for what has to go before it: a removal that
// went first would leave the copy standing.
class CopyHeldAtItsName {
public:
    CopyHeldAtItsName() : holds_(std::make_shared<Holds>()) {
        FileRelease::Observer observer;
        observer.removing = [holds = holds_](const QString& path) {
            std::lock_guard hold(holds->lock);
            if (!holds->naming.isEmpty() && path == holds->naming) {
                holds->removalCame = true;
                holds->wake();
            }
        };
        // The copy names its file once the removals of that name given before it have ended.
        observer.waiting = [holds = holds_](const QString& path) {
            static thread_local bool nested = false;
            if (nested || onMainThread() || !path.endsWith(QStringLiteral(".vyr")))
                return;
            {
                std::lock_guard hold(holds->lock);
                if (!holds->naming.isEmpty())
                    return;
            }
            // Those removals (of the file the copy replaces) end here already, as the copy waits
            // for them: a removal of the name that comes after is one given since.
            nested = true;
            FileRelease::waitUntilRemoved(path);
            nested = false;
            std::unique_lock hold(holds->lock);
            holds->naming = path;
            holds->wake();
            holds->changed.wait_for(hold, holdBound,
                                    [&] { return holds->removalCame || holds->letGo; });
        };
        FileRelease::setObserverForTesting(std::move(observer));
    }
    ~CopyHeldAtItsName() {
        {
            std::lock_guard hold(holds_->lock);
            holds_->letGo = true;
        }
        holds_->wake();
        FileRelease::setObserverForTesting({});
    }

    // The name the held copy is giving its file; empty until a copy got there.
    QString naming() const {
        std::lock_guard hold(holds_->lock);
        return holds_->naming;
    }

private:
    std::shared_ptr<Holds> holds_;
};

// Holds every removal of `path` on its thread before it takes the name, until a thread waits for
// it or the test lets it go: what makes a new file under the name without waiting loses it.
class RemovalsHeldUntilAwaited {
public:
    explicit RemovalsHeldUntilAwaited(const QString& path) : holds_(std::make_shared<Holds>()) {
        holds_->removed = path;
        FileRelease::Observer observer;
        observer.removing = [holds = holds_](const QString& removing) {
            std::unique_lock hold(holds->lock);
            if (removing == holds->removed)
                holds->changed.wait_for(hold, holdBound,
                                        [&] { return holds->awaited || holds->letGo; });
        };
        observer.waiting = [holds = holds_](const QString& awaited) {
            std::lock_guard hold(holds->lock);
            if (awaited == holds->removed) {
                holds->awaited = true;
                holds->wake();
            }
        };
        FileRelease::setObserverForTesting(std::move(observer));
    }
    ~RemovalsHeldUntilAwaited() {
        letGo();
        FileRelease::setObserverForTesting({});
    }

    void letGo() {
        {
            std::lock_guard hold(holds_->lock);
            holds_->letGo = true;
        }
        holds_->wake();
    }

private:
    std::shared_ptr<Holds> holds_;
};

// The files in the folder of path whose names begin with its file's name (the file, its mark).
QStringList filesNamedAfter(const QString& path) {
    const QFileInfo file(path);
    return QDir(file.absolutePath())
        .entryList({file.fileName() + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
}

class RemovalOrderTest : public WindowTest {
protected:
    void TearDown() override {
        closeWindows();
        WindowTest::TearDown();
    }

    QToolButton* logToggle(DocumentWindow& w) {
        return qobject_cast<QToolButton*>(
            w.windowToolbar().widgetForAction(w.windowToolbar().logDataAction()));
    }
    // Clicks the window's Log toggle, as the user does.
    void clickLogToggle(DocumentWindow& w) {
        QApplication::setActiveWindow(&w);
        QToolButton* toggle = logToggle(w);
        ASSERT_TRUE(toggle);
        QTest::mouseClick(toggle, Qt::LeftButton);
    }

    RealWindowParts parts;
};

} // namespace

// A large log's window closed (Ctrl+W) just as the copy the window inspects gives its file its
// name: the copy is removed once named, and nothing of it (neither the copy nor its mark) stays
// in the temporary folder.
TEST_F(RemovalOrderTest, AWindowClosedAsItsLogsCopyTakesItsNameLeavesNoCopyBehind) {
    CopyHeldAtItsName copy;
    const QString path = dir.filePath(QStringLiteral("big.vyr"));
    writeFile(path, QByteArray(300 * 1024, 'v'));
    QString error;
    auto value = VyrLogDocument::read(path, &error, /*backgroundFrom*/ 1024);
    ASSERT_TRUE(value) << error.toStdString();
    DocumentWindow* w = open(*value, path);
    const QString temp = w->document().value().backing->temporaryPath();
    ASSERT_TRUE(processEventsUntil([&] { return !copy.naming().isEmpty(); }))
        << "the log's copy never came to its name";
    ASSERT_EQ(copy.naming(), temp);

    QApplication::setActiveWindow(w);
    QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(w->isVisible());
    BackgroundWork::waitForAll(); // the copy's end, the removals: threads of their own
    EXPECT_FALSE(QFileInfo::exists(temp)) << "the copy took its name after its removal";
    EXPECT_EQ(filesNamedAfter(temp), QStringList{});
    EXPECT_EQ(readAll(path), QByteArray(300 * 1024, 'v'));
}

// A saved document logged on, then Log Data switched off ("Discard Logged Data"): the saved log,
// a large one, is copied back into the document's file. Log Data switched on again just as that
// copy gives its file the name: the new recording starts empty in a file of its own, instead of
// in the copy of the saved log that took the name after the removal meant for it.
TEST_F(RemovalOrderTest, LoggingOnAgainAsTheSavedLogsCopyTakesItsNameStartsAnEmptyRecording) {
    DocumentController controller;
    openWindowsThrough(controller);
    const QString target = dir.filePath(QStringLiteral("demo.vyr"));
    DocumentController::Prompts prompts;
    prompts.chooseSavePath = [&](QWidget*, const QString&) { return target; };
    controller.setPrompts(prompts);
    CorvaneDocument* document = controller.newDocument();
    scheduler.runPending();
    auto* w = static_cast<DocumentWindow*>(controller.windowFor(document));
    ASSERT_TRUE(w);
    w->setShowingDevicePicker(false);
    clickLogToggle(*w);
    ASSERT_TRUE(w->isDataLoggingEnabled());
    const QString recording = document->value().backing->temporaryPath();
    // Large enough for the copy back to run in the background.
    const QByteArray saved(VyrLogBacking::defaultBackgroundCopyBytes, 's');
    writeFile(recording, saved); // what the core logged
    w->bridge().handleLogProgressEvent(logProgress(1, quint64(saved.size())));
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return !controller.isSaving(document); }));
    ASSERT_EQ(readAll(target), saved);
    writeFile(recording, saved + "more"); // logged after the save
    w->bridge().handleLogProgressEvent(logProgress(2, quint64(saved.size()) + 4));
    ASSERT_TRUE(document->isModified());

    CopyHeldAtItsName copy;
    auto discard = answerNextMessageBox(QStringLiteral("Discard Logged Data"));
    clickLogToggle(*w);
    ASSERT_TRUE(discard->seen);
    ASSERT_FALSE(w->isDataLoggingEnabled());
    scheduler.runPending(); // the edited mark goes: nothing unsaved is left to ask about
    ASSERT_FALSE(document->isModified());
    ASSERT_TRUE(processEventsUntil([&] { return !copy.naming().isEmpty(); }))
        << "the saved log's copy never came to its name";
    ASSERT_EQ(copy.naming(), recording);

    clickLogToggle(*w);
    EXPECT_TRUE(w->isDataLoggingEnabled());
    BackgroundWork::waitForAll(); // the copy's end, the removals: threads of their own
    EXPECT_EQ(readAll(recording), QByteArray()) << "the recording starts in the saved log's copy";
    // Nothing beside it says it was saved: the copy's mark went with the copy.
    EXPECT_EQ(filesNamedAfter(recording), QStringList{QFileInfo(recording).fileName()});
    const RecordingRuntime& core = runtimeOf(runtimes.size() - 1);
    ASSERT_FALSE(core.loggingCalls.empty());
    EXPECT_EQ(core.loggingCalls.back(), std::make_pair(true, std::optional<QString>(recording)));
    EXPECT_EQ(readAll(target), saved);
}

// A new document: Log Data on, off (nothing logged yet, so nothing is asked) and at once on
// again, while the removal of the first recording's file is still under way: the new recording
// has its file once that removal ended, instead of the removal taking the file it was about to
// log into.
TEST_F(RemovalOrderTest, LoggingOnAgainAtOnceInANewDocumentKeepsTheNewRecordingsFile) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    const QString recording = w->document().value().backing->temporaryPath();
    FileRelease::waitUntilRemoved(recording); // the window started without logging
    clickLogToggle(*w);
    ASSERT_TRUE(w->isDataLoggingEnabled());
    ASSERT_TRUE(QFileInfo::exists(recording));

    RemovalsHeldUntilAwaited removals(recording);
    clickLogToggle(*w);
    ASSERT_FALSE(w->isDataLoggingEnabled());
    clickLogToggle(*w);
    EXPECT_TRUE(w->isDataLoggingEnabled());
    removals.letGo();
    FileRelease::waitUntilRemoved(recording);
    EXPECT_TRUE(QFileInfo::exists(recording)) << "the removal took the new recording's file";
    EXPECT_EQ(readAll(recording), QByteArray());
    const RecordingRuntime& core = runtimeOf();
    ASSERT_EQ(core.loggingCalls.size(), 3u);
    EXPECT_EQ(core.loggingCalls.back(), std::make_pair(true, std::optional<QString>(recording)));
}
