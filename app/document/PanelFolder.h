#pragma once

#include <QString>

// Where the Save, Save As, Export and Open panels start: the folder a file was last chosen
// in (kept in the user defaults), else the user's documents folder (home when there is
// none). Never the current directory: a log saved from a terminal would land in whatever
// folder the program was started from.
namespace PanelFolder {

inline const QString lastFolderKey = QStringLiteral("files.lastFolder");

QString start();
// `fileName` in the start folder.
QString startPath(const QString& fileName);
// A file chosen in a panel: the next panel starts in its folder.
void remember(const QString& chosenFile);

} // namespace PanelFolder
