#pragma once

#include "core/PlotModel.h"

#include <QString>

// Names and formats of the export panel.
namespace ExportNaming {

// The file name of the document without its extension; without a file, the document's title
// ("Untitled" unless it has another); "Corvane Export" when that is empty.
QString exportBaseName(const QString& documentFilePath,
                       const QString& untitledName = QStringLiteral("Untitled"));
// The panel's suggested name: the base name with "h5" after an HDF5 export, else "csv".
QString exportDefaultFilename(const QString& documentFilePath, ExportFormat lastExportFormat,
                              const QString& untitledName = QStringLiteral("Untitled"));
// The format the chosen file's extension names (any case), else the last one used.
ExportFormat selectedExportFormat(const QString& chosenPath, ExportFormat lastExportFormat);

} // namespace ExportNaming
