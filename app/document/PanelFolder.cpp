/*
 * Chooses where file panels open and records each chosen file's folder under lastFolderKey, so the
 * next panel starts there.
 */
#include "app/document/PanelFolder.h"

#include "core/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace PanelFolder {

QString start() {
    const QString last = UserDefaults::shared().stringValue(lastFolderKey, QString());
    // A remembered folder that was deleted or became a file is skipped, falling back to documents,
    // then home.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString startPath(const QString& fileName) {
    return QDir(start()).filePath(fileName);
}

void remember(const QString& chosenFile) {
    if (chosenFile.isEmpty())
        return;
    UserDefaults::shared().setValue(lastFolderKey, QFileInfo(chosenFile).absolutePath());
}

} // namespace PanelFolder
