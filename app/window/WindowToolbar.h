#pragma once

#include "app/window/ToolbarState.h"

#include <QToolBar>

class DocumentWindow;
class QAction;
class RailKeys;
class ToggleToolButton;

// The window toolbar: Add Graph, Pause/Resume, Log Data, Connect, Settings, then Log.
// Icon-only buttons whose titles, icons, help texts and enabled states follow the session
// and the window (ToolbarState). One stop of the window's Tab round, as a plot's rail is: Tab
// reaches its button last used, the arrows walk its shown and enabled buttons.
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
    // The button that takes Tab; none while the toolbar is hidden or has no enabled button.
    QWidget* tabStop() const;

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
    RailKeys* keys_;
    QString pauseIcon_;
    bool logDataOn_ = false;
};
