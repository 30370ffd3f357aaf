/*
 * Reports the progress of a saved log's copy for its window. Each progress signal from the job
 * updates the window's status text and any panel already shown. After panelDelayMilliseconds a
 * non-modal progress panel appears, but only if the copy has not finished by then. When the copy
 * finishes, the panel is dismissed and the done callback runs.
 */
#include "app/window/LogCopyProgress.h"

#include "app/document/LogCopyJob.h"
#include "app/document/ProgressPanel.h"
#include "app/window/DocumentWindow.h"
#include "core/DeferredScheduler.h"
#include "session/BridgeClient.h"

#include <chrono>

namespace {

// Integer percent, capped at 100; a size of zero or less counts as complete. For example, 50 of
// 200 bytes gives 25.
int percent(std::int64_t copied, std::int64_t size) {
    return size > 0 ? int(std::min<std::int64_t>(100, copied * 100 / size)) : 100;
}

} // namespace

LogCopyProgress::LogCopyProgress(DocumentWindow& window, LogCopyJob& job,
                                 std::function<void()> done)
    : QObject(&window), window_(window), job_(&job), done_(std::move(done)) {
    showStatus(job.copied(), job.size());
    connect(&job, &LogCopyJob::progressed, this, &LogCopyProgress::showStatus);
    connect(&job, &LogCopyJob::finished, this, [this] {
        ended_ = true;
        ProgressPanel::dismiss(panel_);
        if (done_)
            done_();
    });
    // The delayed call may run after this object is gone, so it checks the guarded pointer before
    // touching members.
    QPointer<LogCopyProgress> self(this);
    window.scheduler().schedule(std::chrono::milliseconds(panelDelayMilliseconds), [self] {
        if (self && !self->ended_)
            self->showPanel();
    });
}

LogCopyProgress::~LogCopyProgress() {
    delete panel_;
}

ProgressPanel* LogCopyProgress::panel() const {
    return panel_;
}

void LogCopyProgress::showStatus(std::int64_t copied, std::int64_t size) {
    const QString name = window_.document().displayName();
    window_.bridge().showWindowActivity(QStringLiteral("loading"),
                                        QStringLiteral("Opening ") + name + QStringLiteral(" (") +
                                            QString::number(percent(copied, size)) +
                                            QStringLiteral("%)"));
    if (panel_)
        panel_->setPercent(percent(copied, size));
}

void LogCopyProgress::showPanel() {
    // Shows at most one panel, and none without a job.
    if (panel_ || !job_)
        return;
    const QString name = window_.document().displayName();
    auto* panel = new ProgressPanel(
        &window_, name, QStringLiteral("Opening \"") + name + QStringLiteral("\"…"), Qt::NonModal);
    panel->setPercent(percent(job_->copied(), job_->size()));
    panel_ = panel;
    panel->show();
}
