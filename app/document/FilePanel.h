#pragma once

#include "widgets/WindowHold.h"

#include <QFileDialog>

#include <optional>

class QLabel;

// A file panel (Open, Save, Export) that never waits on the disk for what it remembers (the
// folders' history, the places of its sidebar, its view and column widths) nor for the files it
// lists. Qt's panel reads and writes what it remembers in Qt's settings file on the main thread,
// and a write locks the file and puts it on the disk twice: behind a large save's writeback,
// seconds. Here the first panel of a run reads the file as Qt's panels do; from then on what the
// last panel remembered passes from panel to panel in memory, and into the same file, in Qt's
// own keys, on a thread of its own.
// While it is up it holds the window it is over (WindowHold), which its answer is for: whatever
// would end that window meanwhile waits for the panel, which says so under its fields. It is
// always the application's own panel, the one with room for that line.
class FilePanel : public QFileDialog {
    Q_OBJECT
public:
    FilePanel(QWidget* parent, const QString& caption, const QString& directory);
    ~FilePanel() override;

    int exec() override;
    // A last line under the panel's fields: what waits for the panel to be closed. Empty hides it.
    void setNote(const QString& note);
    QString note() const;

    // Blocks until what the panels remembered so far is in the file (tests).
    static void waitUntilRemembered();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* note_ = nullptr;
    std::optional<WindowHold> hold_; // while shown
};
