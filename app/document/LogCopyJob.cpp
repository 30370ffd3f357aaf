#include "app/document/LogCopyJob.h"

#include "app/document/FileRelease.h"
#include "core/BackgroundWork.h"

#include <QCoreApplication>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include <unistd.h>

// What the job and its thread share; it stays as long as either needs it.
struct LogCopyJob::Shared {
    enum Phase { copying, stopped, stepping };

    int sourceFd;
    std::int64_t size;
    Work work;
    // The removals given before the copy began: those of the names it makes (see run()).
    std::uint64_t removalsBefore = 0;
    std::atomic<std::int64_t> copied{0};
    std::atomic<std::int64_t> announced{0};
    std::atomic<bool> stopAsked{false};
    // Whether the gate still lets a step through; a step begun outruns a stop.
    std::atomic<int> phase{copying};

    std::mutex lock;
    std::condition_variable ended;
    LogCopyJob* job = nullptr; // the job to announce to; null once it went
    bool done = false;
    LogFileCopy::Result result;

    // Calls `call` on the job's thread (the main thread) as its own event, unless the job went.
    template <typename Call> void announce(Call call) {
        std::lock_guard hold(lock);
        if (job)
            QMetaObject::invokeMethod(job, [target = job, call] { call(*target); },
                                      Qt::QueuedConnection);
    }

    void run() {
        // About a hundred progress announcements over the whole copy, not one per piece.
        const std::int64_t step = std::max<std::int64_t>(size / 100, 1);
        const LogFileCopy::Progress progress = [this, step](std::int64_t n) {
            copied = n;
            if (n - announced >= step) {
                announced = n;
                announce([n](LogCopyJob& job) { emit job.progressed(n, job.size()); });
            }
            return !stopAsked;
        };
        const LogFileCopy::Gate gate = [this](const std::function<void()>& takeStep) {
            int expected = copying;
            if (!phase.compare_exchange_strong(expected, stepping))
                return false;
            takeStep();
            return true;
        };
        // A removal of a name the copy makes (its file, its mark), given while it runs, waits
        // for its end; the copy waits only for the removals given before it, or neither would
        // ever end.
        LogFileCopy::Result outcome;
        {
            const FileRelease::WaitsOnlyForRemovalsUpTo earlierOnly(removalsBefore);
            outcome = work(sourceFd, progress, gate);
        }
        ::close(sourceFd);
        sourceFd = -1;
        // What the work holds (a document's backing among it) belongs to the main thread.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [spent = std::move(work)] {}, Qt::QueuedConnection);
        work = nullptr;
        {
            std::lock_guard hold(lock);
            result = std::move(outcome);
            done = true;
        }
        ended.notify_all();
        announce([](LogCopyJob& job) { job.finish(); });
    }

    void waitUntilDone() {
        std::unique_lock hold(lock);
        ended.wait(hold, [this] { return done; });
    }
};

LogCopyJob::LogCopyJob(int sourceFd, std::int64_t size, Work work)
    : size_(size), shared_(std::make_shared<Shared>()) {
    shared_->sourceFd = sourceFd;
    shared_->size = size;
    shared_->work = std::move(work);
    shared_->job = this;
}

LogCopyJob::~LogCopyJob() {
    stop();
    {
        std::lock_guard hold(shared_->lock);
        shared_->job = nullptr;
    }
    if (!started_ && shared_->sourceFd >= 0)
        ::close(shared_->sourceFd);
}

void LogCopyJob::start() {
    if (started_)
        return;
    started_ = running_ = true;
    shared_->removalsBefore = FileRelease::removalsGiven();
    BackgroundWork::start([shared = shared_] { shared->run(); });
}

bool LogCopyJob::stop() {
    shared_->stopAsked = true;
    int expected = Shared::copying;
    return shared_->phase.compare_exchange_strong(expected, Shared::stopped) ||
           expected == Shared::stopped;
}

std::function<void()> LogCopyJob::endWaiter() const {
    if (!started_)
        return [] {};
    return [shared = shared_] { shared->waitUntilDone(); };
}

std::int64_t LogCopyJob::copied() const {
    return shared_->copied;
}

void LogCopyJob::waitUntilFinished() {
    if (started_)
        shared_->waitUntilDone();
    finish();
}

void LogCopyJob::finish() {
    if (!running_)
        return;
    running_ = false;
    {
        std::lock_guard hold(shared_->lock);
        result_ = shared_->result;
    }
    emit finished(result_.ok);
}

void LogCopyJob::endNow() {
    stop();
    if (!running_)
        return;
    running_ = false;
    result_ = LogFileCopy::Result{false, qt_error_string(ECANCELED), copied()};
    emit finished(false);
}
