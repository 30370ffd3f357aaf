#pragma once

#include "app/document/LogFileCopy.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// One copy of a large log, on a thread of its own so no window waits for it: into a temporary
// file (opening a log, or going back to a document's file) or into the file a save replaces its
// document with. Everything the copy does with files happens on that thread, the finishing
// touches included (putting the file in place, marking what was saved). Progress and the end are
// announced on the thread that made the job. Neither stopping the job nor letting it go waits
// for its thread: a stopped copy ends on its own (the program's end waits for it, see
// BackgroundWork), and a job that went announces nothing more.
class LogCopyJob final : public QObject {
    Q_OBJECT
public:
    // The copy, run on the job's thread: it copies from source (open at its start), tells
    // progress the bytes copied so far (false from progress: stop) and takes the step that
    // puts its copy under a name through the gate, which refuses it once the job was stopped.
    using Work = std::function<LogFileCopy::Result(int source, const LogFileCopy::Progress&,
                                                   const LogFileCopy::Gate&)>;

    // Takes sourceFd (closed when the copy ends, or with the job when it never started); size is
    // what the source holds.
    LogCopyJob(int sourceFd, std::int64_t size, Work work);
    // Stops a copy still running, without waiting for it; what the work leaves of a copy it did
    // not finish is its own to clear up.
    ~LogCopyJob() override;

    void start();
    bool isRunning() const { return running_; }
    // Blocks until the copy ended and announces its end if that has not happened yet.
    void waitUntilFinished();
    // Asks the copy to stop; from now on its gate refuses every step. False when that came too
    // late for the step under way or taken already: the copy gets its name all the same.
    bool stop();
    // Stops the copy and announces its end now, as a stopped copy's, without waiting for it.
    void endNow();
    // Blocks until the job's thread has ended; valid on any thread other than that one, also
    // once the job went (what removes a stopped copy's file waits with it).
    std::function<void()> endWaiter() const;

    std::int64_t size() const { return size_; }
    std::int64_t copied() const;
    // Valid once finished.
    const LogFileCopy::Result& result() const { return result_; }

signals:
    void progressed(std::int64_t copied, std::int64_t size);
    void finished(bool ok);

private:
    struct Shared;
    void finish();

    std::int64_t size_;
    std::shared_ptr<Shared> shared_;
    bool started_ = false;
    bool running_ = false;
    LogFileCopy::Result result_;
};
