// Where File > Save, Save As, Open and Export start, through the real panels: with fresh
// settings in the user's documents folder, never the folder the program was started from (a
// newcomer's logs would land in the source checkout); once a file was chosen in a folder, every
// one of the four starts there.
#include "tests/app/support/WindowTestSupport.h"

#include "app/document/FilePanel.h"
#include "tests/support/FileBytes.h"
#include "tests/support/UserSteps.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QToolButton>

#include <functional>

namespace {

// A home of its own with a documents folder, and a current folder elsewhere (the checkout the
// program was started from); both are given back after.
class NewcomerFolders {
public:
    NewcomerFolders() : oldHome_(qgetenv("HOME")), oldCurrent_(QDir::currentPath()) {
        qputenv("HOME", QFile::encodeName(root_.filePath(QStringLiteral("home"))));
        QDir().mkpath(checkout());
        QDir::setCurrent(checkout());
    }
    ~NewcomerFolders() {
        QDir::setCurrent(oldCurrent_);
        qputenv("HOME", oldHome_);
    }
    QString home() const { return root_.filePath(QStringLiteral("home")); }
    QString checkout() const { return root_.filePath(QStringLiteral("checkout")); }
    QString folder(const QString& name) const {
        const QString path = root_.filePath(name);
        QDir().mkpath(path);
        return path;
    }

private:
    QTemporaryDir root_;
    QByteArray oldHome_;
    QString oldCurrent_;
};

QString sameFolder(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

class PanelStartFolderTest : public WindowTest {
protected:
    RealWindowParts parts;
    DocumentController controller;
    NewcomerFolders folders;

    void SetUp() override {
        WindowTest::SetUp();
        DocumentController::Prompts prompts;
        prompts.askSaveChanges = [](CorvaneDocument*, QWidget*) {
            return DocumentController::SaveAnswer::discard;
        };
        controller.setPrompts(prompts);
        openWindowsThrough(controller);
        commands.setTargetWindowProvider([this] { return controller.commandTargetWindow(); });
    }
    void TearDown() override {
        closeWindows(); // before the controller
        WindowTest::TearDown();
    }

    DocumentWindow* openUntitledWithData() { return WindowTest::openUntitledWithData(controller); }

    static QFileDialog* shownPanel() {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        return panel && panel->isVisible() ? panel : nullptr;
    }

    // Gives the command of the window's File menu; once its panel shows, notes the folder it
    // starts in and hands it to `answer`, which chooses a file or cancels. Empty when no panel
    // showed.
    QString startFolderOf(DocumentWindow& w, const QString& command,
                          const std::function<void(QFileDialog&)>& answer) {
        QAction* action = menuAction(w, command);
        EXPECT_NE(action, nullptr) << command.toStdString();
        if (!action)
            return {};
        QString started;
        UserSteps steps;
        steps.then([&] {
            action->trigger();
            scheduler.runPending();
        });
        steps.when([] { return shownPanel() != nullptr; }, command.toStdString() + "'s panel",
                   [&] {
                       QFileDialog* panel = shownPanel();
                       if (!panel)
                           return;
                       started = panel->directory().absolutePath();
                       answer(*panel);
                       // No panel stays behind to hold the test in its loop.
                       if (panel->isVisible())
                           panel->reject();
                   });
        EXPECT_TRUE(steps.run()) << command.toStdString();
        scheduler.runPending();
        return started;
    }

    static void cancel(QFileDialog& panel) { panel.reject(); }

    // Writes the file's whole path into the panel's name field and presses its Save or Open.
    static std::function<void(QFileDialog&)> choose(const QString& file) {
        return [file](QFileDialog& panel) {
            auto* name = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = panel.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_NE(name, nullptr);
            ASSERT_NE(buttons, nullptr);
            name->setFocus();
            name->setText(file);
            QPushButton* accept = buttons->button(panel.acceptMode() == QFileDialog::AcceptSave
                                                      ? QDialogButtonBox::Save
                                                      : QDialogButtonBox::Open);
            ASSERT_NE(accept, nullptr);
            QTest::mouseClick(accept, Qt::LeftButton);
        };
    }

    // Save, Save As, Open and Export of a new untitled window all start in `folder`.
    void expectEveryPanelStartsIn(const QString& folder) {
        for (const char* command : {"Save", "Save As...", "Open...", "Export..."}) {
            SCOPED_TRACE(command);
            DocumentWindow* w = openUntitledWithData();
            const QString started = startFolderOf(*w, QString::fromUtf8(command), cancel);
            EXPECT_EQ(sameFolder(started), sameFolder(folder));
            EXPECT_NE(sameFolder(started), sameFolder(folders.checkout()));
            w->close();
        }
    }
};

} // namespace

TEST_F(PanelStartFolderTest, PanelsStartInTheDocumentsFolderThenWhereAFileWasLastChosen) {
    // Fresh settings: the documents folder, not the folder the program was started in.
    ASSERT_FALSE(UserDefaults::shared().contains(QStringLiteral("files.lastFolder")));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(documents.startsWith(folders.home())) << documents.toStdString();
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_EQ(sameFolder(QDir::currentPath()), sameFolder(folders.checkout()));
    expectEveryPanelStartsIn(documents);

    // A log saved into another folder with Save As: every panel starts there next.
    const QString runs = folders.folder(QStringLiteral("runs"));
    DocumentWindow* saved = openUntitledWithData();
    const QString savedFile = QDir(runs).filePath(QStringLiteral("first.vyr"));
    EXPECT_EQ(sameFolder(startFolderOf(*saved, QStringLiteral("Save As..."), choose(savedFile))),
              sameFolder(documents));
    ASSERT_TRUE(processEventsUntil([&] { return !controller.isSaving(&saved->document()); }));
    ASSERT_EQ(saved->document().filePath(), savedFile);
    saved->close();
    expectEveryPanelStartsIn(runs);

    // A log opened from a third folder: every panel starts there next.
    const QString archive = folders.folder(QStringLiteral("archive"));
    const QString openedFile = QDir(archive).filePath(QStringLiteral("older.vyr"));
    QFile::copy(savedFile, openedFile);
    DocumentWindow* opener = openUntitledWithData();
    EXPECT_EQ(sameFolder(startFolderOf(*opener, QStringLiteral("Open..."), choose(openedFile))),
              sameFolder(runs));
    std::vector<CorvaneDocument*> opened;
    for (CorvaneDocument* document : controller.documents())
        if (document->filePath() == openedFile)
            opened.push_back(document);
    ASSERT_EQ(opened.size(), 1u);
    opener->close();
    expectEveryPanelStartsIn(archive);
}

// What a panel remembers (here its list view, chosen with its button) reaches the next panel, and
// Qt's settings file under Qt's own keys, where the panels of the next run and of other programs
// read it; the panel itself no longer writes that file on closing, a thread does it for it.
TEST_F(PanelStartFolderTest, WhatAPanelRemembersReachesTheNextPanelAndQtsSettingsFile) {
    const QString runs = folders.folder(QStringLiteral("runs"));
    DocumentWindow* w = openUntitledWithData();
    startFolderOf(*w, QStringLiteral("Save As..."), [&](QFileDialog& panel) {
        auto* list = panel.findChild<QToolButton*>(QStringLiteral("listModeButton"));
        ASSERT_NE(list, nullptr);
        QTest::mouseClick(list, Qt::LeftButton);
        ASSERT_EQ(panel.viewMode(), QFileDialog::List);
        choose(QDir(runs).filePath(QStringLiteral("kept.vyr")))(panel);
    });
    ASSERT_TRUE(processEventsUntil([&] { return !controller.isSaving(&w->document()); }));
    QFileDialog::ViewMode next = QFileDialog::Detail;
    startFolderOf(*w, QStringLiteral("Export..."), [&](QFileDialog& panel) {
        next = panel.viewMode();
        panel.reject();
    });
    EXPECT_EQ(next, QFileDialog::List);

    FilePanel::waitUntilRemembered();
    QSettings qt(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                     .filePath(QStringLiteral("QtProject.conf")),
                 QSettings::IniFormat);
    qt.beginGroup(QStringLiteral("FileDialog"));
    EXPECT_EQ(qt.value(QStringLiteral("viewMode")).toString(), QStringLiteral("List"));
    EXPECT_EQ(qt.childKeys(),
              (QStringList{QStringLiteral("history"), QStringLiteral("lastVisited"),
                           QStringLiteral("qtVersion"), QStringLiteral("shortcuts"),
                           QStringLiteral("sidebarWidth"), QStringLiteral("treeViewHeader"),
                           QStringLiteral("viewMode")}));
    EXPECT_EQ(QUrl(qt.value(QStringLiteral("lastVisited")).toString()).toLocalFile(),
              QDir(runs).absolutePath());
    w->close();
}
