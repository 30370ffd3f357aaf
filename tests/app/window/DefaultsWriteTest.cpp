// Choices the window keeps in the user defaults take effect while the defaults file waits for
// the disk (here: another writer holds it), and reach the file once it is free again.
#include "app/appearance/WindowPreferences.h"
#include "app/document/PanelFolder.h"
#include "tests/app/support/WindowTestSupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QtTest/QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Holds the defaults file's lock, as another process writing it would, until released or,
// should the window wait for the file, until a generous time has passed (so that such a window
// fails the test rather than hanging it).
class HeldDefaultsFile {
public:
    explicit HeldDefaultsFile(const QString& path) {
        std::unique_lock hold(mutex_);
        thread_ = std::thread([this, lockPath = path + QStringLiteral(".lock")] {
            QLockFile lock(lockPath);
            const bool locked = lock.lock();
            std::unique_lock inner(mutex_);
            locked_ = locked;
            held_ = true;
            changed_.notify_all();
            gaveUp_ =
                !changed_.wait_for(inner, std::chrono::seconds(10), [this] { return releasing_; });
            held_ = false;
        });
        changed_.wait(hold, [this] { return held_; });
    }
    ~HeldDefaultsFile() { release(); }

    bool locked() {
        std::lock_guard hold(mutex_);
        return locked_;
    }
    // Still held: nobody waited for it to be released.
    bool stillHeld() {
        std::lock_guard hold(mutex_);
        return held_ && !gaveUp_;
    }
    void release() {
        {
            std::lock_guard hold(mutex_);
            releasing_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool locked_ = false;
    bool held_ = false;
    bool releasing_ = false;
    bool gaveUp_ = false;
    std::thread thread_;
};

QJsonObject fileContents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// View > Show Toolbar by its key: the toolbar goes and the item is unchecked at once, and the
// choice is in the file once the file is free.
TEST_F(WindowTest, ViewItemTakesEffectWhileTheDefaultsFileIsBusy) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    QApplication::setActiveWindow(w);
    QAction* item = menuAction(*w, QStringLiteral("Show Toolbar"));
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->isChecked());
    auto* toolbar = w->findChild<QToolBar*>();
    ASSERT_TRUE(toolbar);
    ASSERT_TRUE(toolbar->isVisible());
    const QString file = UserDefaults::shared().filePath();
    UserDefaults::shared().sync();

    HeldDefaultsFile busy(file);
    ASSERT_TRUE(busy.locked());
    QTest::keyClick(w, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(busy.stillHeld()) << "the window waited for the defaults file";
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(
        WindowPreferences::boolValue(UserDefaults::shared(), WindowPreferences::showToolbar));

    busy.release();
    UserDefaults::shared().sync();
    const QJsonValue stored = fileContents(file).value(WindowPreferences::showToolbar);
    ASSERT_TRUE(stored.isBool());
    EXPECT_FALSE(stored.toBool());
}

// Save As through the save panel: the log is saved, and the folder chosen, which the next panel
// starts in, is remembered without the window waiting for the defaults file.
TEST_F(WindowTest, SaveAsEndsWhileTheDefaultsFileIsBusy) {
    DocumentController controller;
    openWindowsThrough(controller);
    CorvaneDocument* document = controller.newDocument();
    scheduler.runPending();
    auto* window = static_cast<DocumentWindow*>(controller.windowFor(document));
    QAction* saveAs = menuAction(*window, QStringLiteral("Save As..."));
    ASSERT_TRUE(saveAs);
    QDir folder(dir.path());
    ASSERT_TRUE(folder.mkdir(QStringLiteral("logs")));
    const QString chosen = folder.filePath(QStringLiteral("logs/run.vyr"));
    const QString file = UserDefaults::shared().filePath();
    UserDefaults::shared().sync();

    HeldDefaultsFile busy(file);
    ASSERT_TRUE(busy.locked());
    bool accepted = false;
    QTimer::singleShot(0, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!panel)
            return;
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = panel->findChild<QDialogButtonBox*>();
        QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        if (name && save) {
            panel->setDirectory(QFileInfo(chosen).absolutePath());
            name->setFocus();
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, QFileInfo(chosen).fileName());
            QTest::mouseClick(save, Qt::LeftButton);
        }
        accepted = !panel->isVisible();
        if (!accepted)
            panel->reject();
    });
    saveAs->trigger();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(busy.stillHeld()) << "the window waited for the defaults file";
    EXPECT_TRUE(accepted);
    EXPECT_EQ(document->filePath(), QFileInfo(chosen).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(chosen));
    EXPECT_EQ(PanelFolder::start(), QFileInfo(chosen).absolutePath());

    busy.release();
    UserDefaults::shared().sync();
    EXPECT_EQ(fileContents(file).value(PanelFolder::lastFolderKey).toString(),
              QFileInfo(chosen).absolutePath());
    closeWindows();
}
