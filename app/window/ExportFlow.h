#pragma once

#include "core/PlotModel.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class DocumentWindow;
class QFileDialog;

// "Export...": unless the document holds nothing to export (then the user is told, and no
// panel or file appears), a window-modal save panel with CSV and HDF5 filters and the default name;
// the chosen file's extension picks the format, the destination is normalised to it, and
// the session has the core export the document's temporary log there. Like a platform save
// panel, a name typed without an extension gets the chosen type's; a folder where no file can
// be made fails the panel in the window's status. The panel itself writes nothing: the chosen
// name gets the export only once it is complete, so a failed export leaves it as it was.
class ExportFlow final : public QObject {
    Q_OBJECT
public:
    explicit ExportFlow(DocumentWindow& window);

    ExportFormat lastExportFormat() const { return lastExportFormat_; }
    QString exportDefaultFilename() const;
    // Opens the panel (window-modal; returns at once); while the document is being saved, once
    // the save has ended.
    void showPanel();
    QFileDialog* panel() const { return panel_; }

    // The path the panel gives back (empty: cancelled, nothing happens).
    void handleExportDestination(const QString& chosenPath);
    // The panel could not give a destination: shown in the status, no export is started.
    void handleExportFailure(const QString& description);

    // Asked when the normalised name reaches an existing file the panel never confirmed;
    // tests replace it.
    std::function<bool(const QString& path)> confirmOverwrite;
    // Tells the user that the document holds no logged data to export; tests replace it.
    std::function<void()> tellNothingToExport;

private:
    void panelChoseFile(const QString& chosenPath);
    // False, after telling the user why, when the document's log cannot be exported.
    bool hasSomethingToExport();

    DocumentWindow& window_;
    ExportFormat lastExportFormat_ = ExportFormat::csv;
    bool waitsForSave_ = false; // the panel opens once the document's save ended
    QPointer<QFileDialog> panel_;
};
