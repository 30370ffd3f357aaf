/*
 * Spaces sends through the scheduler: lastSentAt_ records the scheduler's time of each send, at
 * once or held, and heldToken_ names the one pending send, zero when none.
 */
#include "settings/SliderSendLimiter.h"

SliderSendLimiter::SliderSendLimiter(DeferredScheduler& scheduler) : scheduler_(scheduler) {}

SliderSendLimiter::~SliderSendLimiter() {
    cancelHeldSend();
}

void SliderSendLimiter::cancelHeldSend() {
    if (heldToken_ != 0)
        scheduler_.cancel(heldToken_);
    heldToken_ = 0;
}

void SliderSendLimiter::sendNow(const Send& send) {
    cancelHeldSend();
    lastSentAt_ = scheduler_.now();
    send();
}

void SliderSendLimiter::submit(Send send, bool force, DeferredScheduler::Duration interval) {
    if (force || !lastSentAt_) {
        sendNow(send);
        return;
    }
    const auto elapsed = scheduler_.now() - *lastSentAt_;
    if (interval <= elapsed) {
        sendNow(send);
        return;
    }
    cancelHeldSend();
    // The held send replaces any earlier one, yet counts from the last send. Example: interval 100
    // ms with 30 ms elapsed fires 70 ms later.
    heldToken_ = scheduler_.schedule(interval - elapsed, [this, send = std::move(send)]() {
        heldToken_ = 0;
        lastSentAt_ = scheduler_.now();
        send();
    });
}
