#include "app/document/LogCopyJob.h"

#include <QThread>

#include <unistd.h>

LogCopyJob::LogCopyJob(int sourceFd, std::int64_t size, Work work)
    : sourceFd_(sourceFd), size_(size), work_(std::move(work)) {}

LogCopyJob::~LogCopyJob() {
    stop_ = true;
    if (thread_)
        thread_->wait();
    else if (sourceFd_ >= 0)
        ::close(sourceFd_);
}

void LogCopyJob::start() {
    if (thread_)
        return;
    running_ = true;
    thread_.reset(QThread::create([this] { run(); }));
    // QThread::finished comes from the copying thread; the context queues it to this one.
    connect(thread_.get(), &QThread::finished, this, &LogCopyJob::finish);
    thread_->start();
}

void LogCopyJob::run() {
    // About a hundred progress announcements over the whole copy, not one per piece.
    const std::int64_t step = std::max<std::int64_t>(size_ / 100, 1);
    const auto progress = [this, step](std::int64_t n) {
        copied_ = n;
        if (n - announced_ >= step) {
            announced_ = n;
            QMetaObject::invokeMethod(
                this, [this, n] { emit progressed(n, size_); }, Qt::QueuedConnection);
        }
        return !stop_;
    };
    result_ = work_(sourceFd_, progress);
    ::close(sourceFd_);
    sourceFd_ = -1;
}

void LogCopyJob::waitUntilFinished() {
    if (thread_)
        thread_->wait();
    finish();
}

void LogCopyJob::finish() {
    if (!running_)
        return;
    running_ = false;
    emit finished(result_.ok);
}
