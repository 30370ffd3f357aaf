#pragma once

#include <QFileDialog>

// A file panel (Open, Save, Export) that never waits on the disk for what it remembers (the
// folders' history, the places of its sidebar, its view and column widths) nor for the files it
// lists. Qt's panel reads and writes what it remembers in Qt's settings file on the main thread,
// and a write locks the file and puts it on the disk twice: behind a large save's writeback,
// seconds. Here the first panel of a run reads the file as Qt's panels do; from then on what the
// last panel remembered passes from panel to panel in memory, and into the same file, in Qt's
// own keys, on a thread of its own.
class FilePanel : public QFileDialog {
    Q_OBJECT
public:
    FilePanel(QWidget* parent, const QString& caption, const QString& directory);
    ~FilePanel() override;

    // Blocks until what the panels remembered so far is in the file (tests).
    static void waitUntilRemembered();
};
