#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class DocumentWindow;
class LogCopyJob;
class ProgressPanel;

// While a large saved log is still being copied for its window: the status tells how far the
// copy is, and a progress panel shows over the window when it takes longer than a moment.
// When the copy ends, done runs (the window then opens the copy or shows why it could not).
class LogCopyProgress final : public QObject {
    Q_OBJECT
public:
    // How long a copy runs before the panel shows.
    static constexpr int panelDelayMilliseconds = 500;

    LogCopyProgress(DocumentWindow& window, LogCopyJob& job, std::function<void()> done);
    ~LogCopyProgress() override;

    ProgressPanel* panel() const;

private:
    void showStatus(std::int64_t copied, std::int64_t size);
    void showPanel();

    DocumentWindow& window_;
    QPointer<LogCopyJob> job_;
    std::function<void()> done_;
    QPointer<ProgressPanel> panel_;
    bool ended_ = false;
};
