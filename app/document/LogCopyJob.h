#pragma once

#include "app/document/LogFileCopy.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QThread;

// One copy of a large log, on a thread of its own so no window waits for it: into a temporary
// file (opening a log, or going back to a document's file) or into the file a save replaces its
// document with. Everything the copy does with files happens on that thread, the finishing
// touches included (putting the file in place, marking what was saved). Progress and the end are
// announced on the thread that made the job.
class LogCopyJob final : public QObject {
    Q_OBJECT
public:
    // The copy, run on the job's thread: it copies from source (open at its start) and tells
    // progress the bytes copied so far (false from progress: stop).
    using Work = std::function<LogFileCopy::Result(int source, const LogFileCopy::Progress&)>;

    // Takes sourceFd (closed when the copy ends, or with the job when it never started); size is
    // what the source holds.
    LogCopyJob(int sourceFd, std::int64_t size, Work work);
    // Stops a copy still running and waits for its thread; what the work leaves of a copy it did
    // not finish is its own to clear up.
    ~LogCopyJob() override;

    void start();
    bool isRunning() const { return running_; }
    // Blocks until the copy ended and announces its end if that has not happened yet.
    void waitUntilFinished();
    void stop() { stop_ = true; }

    std::int64_t size() const { return size_; }
    std::int64_t copied() const { return copied_; }
    // Valid once finished.
    const LogFileCopy::Result& result() const { return result_; }

signals:
    void progressed(std::int64_t copied, std::int64_t size);
    void finished(bool ok);

private:
    void run();
    void finish();

    int sourceFd_;
    std::int64_t size_;
    Work work_;
    std::atomic<std::int64_t> copied_{0};
    std::atomic<std::int64_t> announced_{0};
    std::atomic<bool> stop_{false};
    bool running_ = false;
    LogFileCopy::Result result_;
    std::unique_ptr<QThread> thread_;
};
