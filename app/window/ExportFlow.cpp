#include "app/window/ExportFlow.h"

#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentPrompts.h"
#include "app/document/ExportNaming.h"
#include "app/document/FolderAccess.h"
#include "app/document/LogCopyJob.h"
#include "app/document/PanelFolder.h"
#include "app/document/SavePanel.h"
#include "app/window/DocumentWindow.h"
#include "session/BridgeClient.h"
#include "widgets/WindowHold.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {
const QString csvFilter = QStringLiteral("CSV (*.csv)");
const QString hdf5Filter = QStringLiteral("HDF5 (*.h5 *.hdf5)");

ExportFormat formatOfFilter(const QString& filter) {
    return filter == hdf5Filter ? ExportFormat::hdf5 : ExportFormat::csv;
}

} // namespace

ExportFlow::ExportFlow(DocumentWindow& window) : QObject(&window), window_(window) {
    confirmOverwrite = [this](const QString& path) {
        QMessageBox box(window_.dialogParent());
        box.setIcon(QMessageBox::Warning);
        box.setTextFormat(Qt::PlainText);
        box.setText(QStringLiteral("\"%1\" already exists. Do you want to replace it?")
                        .arg(QFileInfo(path).fileName()));
        box.setInformativeText(QStringLiteral("The export is written under this name because "
                                              "its extension matches the chosen format."));
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Replace"));
        box.setDefaultButton(QMessageBox::Cancel);
        return WindowHold::exec(box) == QMessageBox::Yes;
    };
    tellNothingToExport = [this] { DocumentPrompts::tellNothingToExport(window_.dialogParent()); };
}

bool ExportFlow::hasSomethingToExport() {
    const VyrLogBacking& backing = *window_.document().value().backing;
    const QString reason = backing.unavailableReason();
    if (!reason.isEmpty()) {
        handleExportFailure(reason);
        return false;
    }
    if (!backing.holdsData()) {
        if (tellNothingToExport)
            tellNothingToExport();
        return false;
    }
    return true;
}

QString ExportFlow::exportDefaultFilename() const {
    return ExportNaming::exportDefaultFilename(window_.filePath(), lastExportFormat_,
                                               window_.document().displayName());
}

void ExportFlow::showPanel() {
    if (panel_) {
        panel_->raise();
        return;
    }
    // A save's panel holds the window: the Export panel opens once the save has ended, and the
    // save's panel says so meanwhile.
    if (DocumentController* controller = window_.controller();
        controller && controller->isSaving(&window_.document())) {
        if (!waitsForSave_)
            waitsForSave_ = controller->runOnceSaved(
                &window_.document(), QStringLiteral("Export opens once the save has ended."),
                [self = QPointer<ExportFlow>(this)] {
                    if (!self)
                        return;
                    self->waitsForSave_ = false;
                    self->showPanel();
                });
        return;
    }
    if (!hasSomethingToExport())
        return;
    const QString folder = window_.filePath().isEmpty()
                               ? PanelFolder::start()
                               : QFileInfo(window_.filePath()).absolutePath();
    auto* dialog = new SavePanel(
        &window_, QStringLiteral("Export"), QDir(folder).filePath(exportDefaultFilename()),
        QStringLiteral("An export name cannot contain a quotation mark (\")."));
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({csvFilter, hdf5Filter});
    dialog->selectNameFilter(lastExportFormat_ == ExportFormat::hdf5 ? hdf5Filter : csvFilter);
    // A name typed without an extension takes the chosen type's, as a platform panel adds it.
    dialog->setDefaultSuffix(ExportFormats::ownExtension(lastExportFormat_));
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& chosen) {
        dialog->setDefaultSuffix(ExportFormats::ownExtension(formatOfFilter(chosen)));
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The platform panel would add its own extension; the format rules decide it here.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { panelChoseFile(path); });
    panel_ = dialog;
    dialog->open();
}

void ExportFlow::panelChoseFile(const QString& chosenPath) {
    if (chosenPath.isEmpty())
        return;
    // The core reads the temporary copy: an export chosen while it is still being made begins
    // once the copy's end arrives, and no window waits for it meanwhile.
    if (LogCopyJob* copy = window_.document().value().backing->copyJob();
        copy && copy->isRunning()) {
        connect(
            copy, &LogCopyJob::finished, this, [this, chosenPath] { panelChoseFile(chosenPath); },
            Qt::SingleShotConnection);
        return;
    }
    if (!hasSomethingToExport())
        return;
    // A folder that takes no file fails the panel. Nothing is written at the chosen name:
    // only a finished export appears there (or replaces what was there), so a failed or
    // interrupted one leaves no empty file behind.
    const QString reason = FolderAccess::whyNoFileCanBeMadeIn(QFileInfo(chosenPath).absolutePath());
    if (!reason.isEmpty()) {
        handleExportFailure(QStringLiteral("Could not write \"%1\": %2")
                                .arg(QFileInfo(chosenPath).fileName(), reason));
        return;
    }
    handleExportDestination(chosenPath);
}

void ExportFlow::handleExportFailure(const QString& description) {
    window_.bridge().showWindowFailure(QStringLiteral("Export failed: ") + description);
}

void ExportFlow::handleExportDestination(const QString& chosenPath) {
    if (chosenPath.isEmpty())
        return;
    const ExportFormat format = ExportNaming::selectedExportFormat(chosenPath, lastExportFormat_);
    lastExportFormat_ = format;
    const QString destination = ExportFormats::normalizedPath(format, chosenPath);
    // The panel confirmed overwriting the chosen name only; a different name that already
    // exists is asked about here.
    if (destination != chosenPath && QFileInfo::exists(destination) && confirmOverwrite &&
        !confirmOverwrite(destination))
        return;
    window_.bridge().exportLog(window_.document().value().backing->temporaryPath(), destination,
                               format);
}
