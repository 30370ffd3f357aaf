// File > Export... through the real panel: the type chosen in the panel names the format of a
// file typed without an extension, the panel itself writes no file, and a name the panel
// cannot write fails in the status.
#include "tests/app/support/WindowTestSupport.h"

#include "app/window/DocumentContentView.h"
#include "app/window/ExportFlow.h"
#include "app/window/WindowStatusBar.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

class ExportPanelTest : public WindowTest {
protected:
    // Opens the panel from the File menu, picks the type and types the name, then presses
    // Save.
    void exportThroughPanel(DocumentWindow& window, bool chooseHdf5, const QString& typed) {
        QAction* exportAction = menuAction(window, QStringLiteral("Export..."));
        ASSERT_NE(exportAction, nullptr);
        exportAction->trigger();
        scheduler.runPending();
        QFileDialog* panel = window.exportFlow().panel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->isVisible());
        // The panel is the active window while the user works in it (its name field then
        // follows what is typed, not an earlier selection in its file list).
        panel->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel));

        auto* types = panel->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        ASSERT_EQ(types->count(), 2);
        types->setFocus();
        QTest::keyClick(types, chooseHdf5 ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(types->currentIndex(), chooseHdf5 ? 1 : 0);

        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        ASSERT_TRUE(name->hasFocus());
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, typed);

        auto* buttons = panel->findChild<QDialogButtonBox*>();
        QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        scheduler.runPending();
    }
};

TEST_F(ExportPanelTest, TheChosenTypeNamesTheFormat) {
    struct Case {
        bool chooseHdf5;
        const char* typed;
        const char* exported;
        ExportFormat format;
        const char* formatName;
    };
    const Case cases[] = {
        {true, "run", "run.h5", ExportFormat::hdf5, "HDF5"},
        {false, "run", "run.csv", ExportFormat::csv, "CSV"},
        {false, "data.hdf5", "data.hdf5", ExportFormat::hdf5, "HDF5"},
        {true, "data.CSV", "data.CSV", ExportFormat::csv, "CSV"},
        {false, "data.txt", "data.csv", ExportFormat::csv, "CSV"},
    };
    for (const Case& c : cases) {
        DocumentWindow* window = openSaved(QByteArray("log"), QStringLiteral("run.vyr"));
        RecordingRuntime& runtime = runtimeOf(runtimes.size() - 1);
        exportThroughPanel(*window, c.chooseHdf5, QString::fromUtf8(c.typed));
        ASSERT_EQ(runtime.exports.size(), 1u) << c.typed;
        EXPECT_EQ(runtime.exports[0].output, dir.filePath(QString::fromUtf8(c.exported)));
        EXPECT_EQ(runtime.exports[0].format, c.format) << c.typed;
        const QString source = window->document().value().backing->temporaryPath();
        EXPECT_EQ(runtime.exports[0].source, source);
        // The user's file, not the temporary copy the core reads.
        EXPECT_EQ(window->bridge().status(),
                  QStringLiteral("Exporting run.vyr as ") + QString::fromUtf8(c.formatName));
        EXPECT_EQ(window->bridge().statusState(), QStringLiteral("exporting"));
        // Nothing is written at the chosen name before the export is complete: an export that
        // fails or is killed leaves no empty file there.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString::fromUtf8(c.typed))));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString::fromUtf8(c.exported))));
    }
}

TEST_F(ExportPanelTest, ANameThePanelCannotWriteFailsInTheStatus) {
    DocumentWindow* window = openSaved(QByteArray("log"), QStringLiteral("run.vyr"));
    // No file can be made there, whoever runs the test.
    exportThroughPanel(*window, true, QStringLiteral("/proc/corvane-export"));
    EXPECT_TRUE(runtimeOf().exports.empty());
    EXPECT_TRUE(window->bridge().status().startsWith(
        QStringLiteral("Export failed: Could not write \"corvane-export.h5\": ")))
        << window->bridge().status().toStdString();
    EXPECT_EQ(window->bridge().statusState(), QStringLiteral("error"));
    // Fresh settings hide the status bar; the failure shows it.
    EXPECT_TRUE(window->content().statusBar().isVisibleTo(window));
    // The failed panel leaves the last format as it was.
    EXPECT_EQ(window->exportFlow().lastExportFormat(), ExportFormat::csv);
    EXPECT_EQ(window->exportFlow().exportDefaultFilename(), QStringLiteral("run.csv"));
}

// The panel would read a name with a quotation mark as a list of quoted names and export to
// one of them: such a name is refused with a message, the panel stays open, nothing is written.
TEST_F(ExportPanelTest, ANameWithAQuotationMarkIsRefused) {
    DocumentWindow* window = openSaved(QByteArray("log"), QStringLiteral("run.vyr"));
    exportThroughPanel(*window, false, QStringLiteral("run & tst \"q\".csv"));
    EXPECT_TRUE(runtimeOf().exports.empty());
    QFileDialog* panel = window->exportFlow().panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    auto* message = panel->findChild<QMessageBox*>();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().contains(QStringLiteral("quotation mark")))
        << message->text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("q.csv"))));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.csv")}), QStringList());
    message->close();
    panel->close();
}

} // namespace

// A log whose name holds a quotation mark: the panel offers the name without it, so that
// pressing Save exports instead of refusing the panel's own suggestion.
TEST_F(ExportPanelTest, TheSuggestedNameLeavesOutQuotationMarks) {
    DocumentWindow* window = openSaved(QByteArray("log"), QStringLiteral("run \"q\".vyr"));
    QAction* exportAction = menuAction(*window, QStringLiteral("Export..."));
    ASSERT_NE(exportAction, nullptr);
    exportAction->trigger();
    scheduler.runPending();
    QFileDialog* panel = window->exportFlow().panel();
    ASSERT_NE(panel, nullptr);
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("run q.csv"));
    auto* buttons = panel->findChild<QDialogButtonBox*>();
    QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    scheduler.runPending();
    ASSERT_EQ(runtimeOf().exports.size(), 1u);
    EXPECT_EQ(runtimeOf().exports[0].output, dir.filePath(QStringLiteral("run q.csv")));
}
