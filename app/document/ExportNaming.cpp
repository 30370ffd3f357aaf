/*
 * Derives the export panel's suggested file name and picks a format from the path the user chose.
 * exportDefaultFilename builds on exportBaseName and adds ".h5" or ".csv" according to the last
 * format used. selectedExportFormat reads the chosen path's suffix and falls back to that last
 * format.
 */
#include "app/document/ExportNaming.h"

#include <QFileInfo>

namespace ExportNaming {

QString exportBaseName(const QString& documentFilePath, const QString& untitledName) {
    QString base;
    if (documentFilePath.isEmpty()) {
        base = untitledName;
    } else {
        // The last path component without its (last) extension.
        const QString name = QFileInfo(documentFilePath).fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // With dot > 0, a name that only starts with a dot stays whole: ".plot" stays ".plot",
        // while "run.tar.gz" gives "run.tar".
        base = dot > 0 ? name.left(dot) : name;
    }
    return base.isEmpty() ? QStringLiteral("Corvane Export") : base;
}

QString exportDefaultFilename(const QString& documentFilePath, ExportFormat lastExportFormat,
                              const QString& untitledName) {
    return exportBaseName(documentFilePath, untitledName) + (lastExportFormat == ExportFormat::hdf5
                                                                 ? QStringLiteral(".h5")
                                                                 : QStringLiteral(".csv"));
}

ExportFormat selectedExportFormat(const QString& chosenPath, ExportFormat lastExportFormat) {
    const QString suffix = QFileInfo(chosenPath).suffix().toLower();
    if (!suffix.isEmpty()) {
        // Only csv and hdf5 are tried, csv first; a suffix that neither accepts falls back to the
        // last format.
        for (ExportFormat format : {ExportFormat::csv, ExportFormat::hdf5})
            if (ExportFormats::acceptedExtensions(format).contains(suffix))
                return format;
    }
    return lastExportFormat;
}

} // namespace ExportNaming
