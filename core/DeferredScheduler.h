#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// Deferred main-queue work and the monotonic clock behind it. Everything timed (read-out
// throttles, readback spacing, delayed closes, polling) goes through this seam, so tests
// run those rules on virtual time with ManualScheduler instead of sleeping.
class DeferredScheduler {
public:
    using Duration = std::chrono::nanoseconds;
    using Token = std::uint64_t; // 0 is never a valid token

    virtual ~DeferredScheduler() = default;

    // Monotonic time since an arbitrary origin.
    virtual Duration now() const = 0;
    // Wall-clock time in seconds since 1970 (for time stamps shown to people).
    virtual double wallSeconds() const = 0;
    // Runs work on the main thread after at least delay; a zero delay means "next turn".
    virtual Token schedule(Duration delay, std::function<void()> work) = 0;
    // Cancels work that has not run yet; unknown or finished tokens are ignored.
    virtual void cancel(Token token) = 0;

    Token post(std::function<void()> work) { return schedule(Duration::zero(), std::move(work)); }
    double nowSeconds() const { return std::chrono::duration<double>(now()).count(); }

    // The process-wide scheduler on the Qt main thread.
    static DeferredScheduler& main();
};

// The real scheduler: Qt timers on the main thread, steady_clock for time.
class QtMainScheduler final : public DeferredScheduler {
public:
    QtMainScheduler();
    ~QtMainScheduler() override;
    Duration now() const override;
    double wallSeconds() const override;
    Token schedule(Duration delay, std::function<void()> work) override;
    void cancel(Token token) override;

private:
    std::unique_ptr<QObject> context_;
    std::map<Token, QObject*> timers_;
    Token nextToken_ = 1;
};

// Virtual time for tests: nothing runs until advance() or runPending() is called.
class ManualScheduler final : public DeferredScheduler {
public:
    Duration now() const override { return now_; }
    double wallSeconds() const override;
    Token schedule(Duration delay, std::function<void()> work) override;
    void cancel(Token token) override;

    // Moves time forward, running due work in deadline order (ties in scheduling order).
    void advance(Duration by);
    void advanceSeconds(double seconds);
    // Runs work that is due now (including work that due work posts for "now").
    void runPending() { advance(Duration::zero()); }
    std::size_t pendingCount() const { return work_.size(); }
    double wallOrigin = 1'700'000'000.0;

private:
    Duration now_{0};
    Token nextToken_ = 1;
    std::map<std::pair<Duration, Token>, std::function<void()>> work_;
};
