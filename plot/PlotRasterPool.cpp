#include "plot/PlotRasterPool.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace PlotRasterPool {

void start(std::function<void()> job) {
    QThreadPool::globalInstance()->start(std::move(job));
}

void runAndWait(const std::function<void()>& job) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        job();
        return;
    }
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
