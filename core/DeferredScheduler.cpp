/*
 * Provides two schedulers. QtMainScheduler runs each piece of work on its own single-shot Qt
 * timer, parented to a context object and kept under a token so cancel can stop it.
 * ManualScheduler keeps work in a map ordered by due time, then token, and runs it only when
 * advance moves its own clock, which lets the benchmarks step time by hand.
 */
#include "core/DeferredScheduler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QTimer>

DeferredScheduler& DeferredScheduler::main() {
    // The shared scheduler is a static QtMainScheduler, created on the first call.
    static QtMainScheduler scheduler;
    return scheduler;
}

QtMainScheduler::QtMainScheduler() : context_(std::make_unique<QObject>()) {}

QtMainScheduler::~QtMainScheduler() = default;

DeferredScheduler::Duration QtMainScheduler::now() const {
    return std::chrono::steady_clock::now().time_since_epoch();
}

double QtMainScheduler::wallSeconds() const {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

DeferredScheduler::Token QtMainScheduler::schedule(Duration delay, std::function<void()> work) {
    const Token token = nextToken_++;
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // Rounds up to whole milliseconds and clamps negatives to 0. For example, 1.2 ms becomes 2 ms
    // and -5 ms becomes 0.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
    timer->setInterval(int(std::max<std::int64_t>(0, ms)));
    timers_.emplace(token, timer);
    QObject::connect(timer, &QTimer::timeout, context_.get(),
                     [this, token, timer, work = std::move(work)]() {
                         // The entry is removed and the timer queued for deletion before the work
                         // runs. Work that schedules or cancels therefore finds no entry for this
                         // token.
                         timers_.erase(token);
                         timer->deleteLater();
                         work();
                     });
    // A QTimer must be started from its own thread, so a call from any other thread queues the
    // start to the context's thread.
    if (context_->thread() != QThread::currentThread())
        QMetaObject::invokeMethod(timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
    else
        timer->start();
    return token;
}

void QtMainScheduler::cancel(Token token) {
    if (auto it = timers_.find(token); it != timers_.end()) {
        // Stopped before deleteLater, so a timeout that is still pending does not fire.
        static_cast<QTimer*>(it->second)->stop();
        it->second->deleteLater();
        timers_.erase(it);
    }
}

double ManualScheduler::wallSeconds() const {
    // Wall time is wallOrigin plus the manual clock, so it moves only through advance.
    return wallOrigin + std::chrono::duration<double>(now_).count();
}

DeferredScheduler::Token ManualScheduler::schedule(Duration delay, std::function<void()> work) {
    const Token token = nextToken_++;
    // A negative delay counts as due now. Among equal due times, the token puts work in scheduling
    // order.
    work_.emplace(std::make_pair(now_ + std::max(delay, Duration::zero()), token), std::move(work));
    return token;
}

void ManualScheduler::cancel(Token token) {
    // The map is keyed by time, so cancelling scans for the token. An unknown or already-run token
    // does nothing.
    for (auto it = work_.begin(); it != work_.end(); ++it) {
        if (it->first.second == token) {
            work_.erase(it);
            return;
        }
    }
}

void ManualScheduler::advance(Duration by) {
    const Duration target = now_ + std::max(by, Duration::zero());
    // Work due by the target runs earliest first, including work added by the work that runs. For
    // example, advancing by 0.2 s from 0 with work at 0.1 s and 0.3 s runs the first with now_ at
    // 0.1, keeps the second, and ends at 0.2.
    while (!work_.empty() && work_.begin()->first.first <= target) {
        // Extracted before running, so the work can schedule or cancel without leaving a stale
        // iterator.
        auto node = work_.extract(work_.begin());
        now_ = std::max(now_, node.key().first);
        node.mapped()();
    }
    now_ = target;
}

void ManualScheduler::advanceSeconds(double seconds) {
    // Converts the seconds to Duration, dropping any remainder finer than one tick.
    advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)));
}
