/*
 * Runs automatic capture as a chain of one-shot scheduler tasks. loopStep triggers the setting.
 * waitStep polls the reply counter every poll interval until the counter changes or the switch
 * reads off. afterReply then schedules the next loopStep after the limited delay. pending_ holds
 * the token of the one scheduled task: cancel revokes it, and a task clears it as it runs.
 */
#include "settings/CaptureAutoCapture.h"

#include <algorithm>
#include <cmath>

namespace CaptureAutoDelay {

double effectiveSeconds(double seconds) {
    if (!std::isfinite(seconds))
        return defaultSeconds;
    return std::clamp(seconds, 0.05, 10.0);
}

std::uint64_t nanoseconds(double seconds) {
    if (!std::isfinite(seconds))
        return 500'000'000ull;
    // Anything at or below the floor, negatives included, gives 50 ms; 0.5 gives 500'000'000 ns.
    if (seconds <= 0.05)
        return 50'000'000ull;
    return std::uint64_t(std::llround(std::min(seconds, 10.0) * 1'000'000'000.0));
}

} // namespace CaptureAutoDelay

CaptureAutoLoop::CaptureAutoLoop(Hooks hooks, DeferredScheduler& scheduler)
    : hooks_(std::move(hooks)), scheduler_(scheduler) {}

CaptureAutoLoop::~CaptureAutoLoop() {
    cancel();
}

void CaptureAutoLoop::start() {
    // Cancelling first means a restart never leaves two chains running.
    cancel();
    if (!hooks_.isEnabled())
        return;
    running_ = true;
    loopStep();
}

void CaptureAutoLoop::cancel() {
    if (pending_ != 0)
        scheduler_.cancel(pending_);
    pending_ = 0;
    running_ = false;
}

void CaptureAutoLoop::stop() {
    pending_ = 0;
    running_ = false;
}

void CaptureAutoLoop::scheduleNext(DeferredScheduler::Duration delay, std::function<void()> work) {
    pending_ = scheduler_.schedule(delay, [this, work = std::move(work)]() {
        // Cleared before work runs, because work normally schedules again and stores a fresh
        // token.
        pending_ = 0;
        work();
    });
}

void CaptureAutoLoop::loopStep() {
    if (!running_ || !hooks_.isEnabled())
        return stop();
    if (!hooks_.lookup())
        return stop();
    // The counter is read before the trigger, so any reply counted after the trigger makes it
    // differ from previous.
    const std::uint64_t previous = hooks_.replyCount();
    if (const auto rpc = hooks_.lookup())
        hooks_.trigger(*rpc);
    waitStep(previous);
}

void CaptureAutoLoop::waitStep(std::uint64_t previous) {
    if (!running_)
        return;
    // An off switch also ends the wait; afterReply then stops the loop.
    if (!hooks_.isEnabled() || hooks_.replyCount() != previous)
        return afterReply();
    scheduleNext(pollInterval, [this, previous]() { waitStep(previous); });
}

void CaptureAutoLoop::afterReply() {
    if (!running_ || !hooks_.isEnabled())
        return stop();
    const double delay = CaptureAutoDelay::effectiveSeconds(hooks_.delaySeconds());
    const auto pause = std::chrono::nanoseconds(CaptureAutoDelay::nanoseconds(delay));
    scheduleNext(pause, [this]() { loopStep(); });
}
