#pragma once

#include "app/window/ToolbarState.h"

#include <QToolBar>

class DocumentWindow;
class QAction;
class ToggleToolButton;

// The window toolbar: Add Graph, Pause/Resume, Log Data, Connect, Settings, then Log.
// Icon-only buttons whose titles, icons, help texts and enabled states follow the session
// and the window (ToolbarState).
class WindowToolbar final : public QToolBar {
    Q_OBJECT
public:
    explicit WindowToolbar(DocumentWindow& window);
    void refresh();
    ToolbarInputs inputs() const;

    QAction* addGraphAction() const { return addGraph_; }
    QAction* pauseAction() const { return pause_; }
    QAction* logDataAction() const { return logData_; }
    QAction* connectAction() const { return connect_; }
    QAction* settingsAction() const { return settings_; }
    QAction* logAction() const { return log_; }
    ToggleToolButton* logButton() const { return logButton_; }

private:
    void applyLogDataIcon();

    DocumentWindow& window_;
    QAction* addGraph_;
    QAction* pause_;
    QAction* logData_;
    QAction* connect_;
    QAction* settings_;
    QAction* log_;
    ToggleToolButton* logButton_;
    QString pauseIcon_;
    bool logDataOn_ = false;
};
