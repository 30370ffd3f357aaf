#pragma once

#include "app/document/LogFileCopy.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class QThread;

// One copy of a large log, on a thread of its own so no window waits for it: into a temporary
// file (opening a log) or into the file a save replaces its document with. Progress and the
// end are announced on the thread that made the job.
class LogCopyJob final : public QObject {
    Q_OBJECT
public:
    // Takes sourceFd (closed when the copy ends); size is what the source holds.
    LogCopyJob(int sourceFd, QString destinationPath, std::int64_t size);
    // Saves: takes sourceFd likewise and writes it into destinationFd, which stays open and the
    // caller's (LogFileCopy::saveInto).
    LogCopyJob(int sourceFd, int destinationFd, std::int64_t size);
    // Stops a copy still running and waits for its thread; nothing of it stays on disk.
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
    QString destinationPath_;
    int destinationFd_ = -1;
    std::int64_t size_;
    std::atomic<std::int64_t> copied_{0};
    std::atomic<std::int64_t> announced_{0};
    std::atomic<bool> stop_{false};
    bool running_ = false;
    LogFileCopy::Result result_;
    std::unique_ptr<QThread> thread_;
};
