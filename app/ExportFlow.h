#pragma once

#include "core/PlotModel.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class DocumentWindow;
class QFileDialog;

// "Export...": a window-modal save panel with CSV and HDF5 filters and the default name;
// the chosen file's extension picks the format, the destination is normalised to it, and
// the session has the core export the document's temporary log there.
class ExportFlow final : public QObject {
    Q_OBJECT
public:
    explicit ExportFlow(DocumentWindow& window);

    ExportFormat lastExportFormat() const { return lastExportFormat_; }
    QString exportDefaultFilename() const;
    // Opens the panel (window-modal; returns at once).
    void showPanel();
    QFileDialog* panel() const { return panel_; }

    // The path the panel gives back (empty: cancelled, nothing happens).
    void handleExportDestination(const QString& chosenPath);

    // Asked when the normalised name reaches an existing file the panel never confirmed;
    // tests replace it.
    std::function<bool(const QString& path)> confirmOverwrite;

private:
    DocumentWindow& window_;
    ExportFormat lastExportFormat_ = ExportFormat::csv;
    QPointer<QFileDialog> panel_;
};
