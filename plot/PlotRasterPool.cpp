/*
 * Wraps Qt's global thread pool for drawing the plot's layer images: it caps the pool's threads
 * and runs jobs either in the background or while the caller waits.
 */
#include "plot/PlotRasterPool.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace PlotRasterPool {

void limitThreads() {
    constexpr int enough = 2;
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(std::min(pool->maxThreadCount(), enough));
}

void start(std::function<void()> job) {
    QThreadPool::globalInstance()->start(std::move(job));
}

void runAndWait(const std::function<void()>& job) {
    QThreadPool* pool = QThreadPool::globalInstance();
    // A pool thread runs the job inline, so it never blocks waiting on its own pool.
    if (pool->contains(QThread::currentThread())) {
        job();
        return;
    }
    // The semaphore lives on this stack frame; that is sound because acquire() waits for the job
    // to end before the function returns.
    QSemaphore done;
    if (!pool->tryStart([&] {
            job();
            done.release();
        })) {
        job();
        return;
    }
    done.acquire();
}

} // namespace PlotRasterPool
