#pragma once

#include "core/DeferredScheduler.h"

#include <functional>
#include <optional>

// Spaces a slider row's sends: the first move after a quiet period goes out at once; moves
// within the interval replace one held send, due one interval after the last send (the
// deadline never moves later with newer moves); a forced send cancels the held one and goes
// out at once. Dropping the limiter cancels a held send.
class SliderSendLimiter {
public:
    using Send = std::function<void()>;
    explicit SliderSendLimiter(DeferredScheduler& scheduler = DeferredScheduler::main());
    ~SliderSendLimiter();
    SliderSendLimiter(const SliderSendLimiter&) = delete;
    SliderSendLimiter& operator=(const SliderSendLimiter&) = delete;

    void submit(Send send, bool force, DeferredScheduler::Duration interval);
    void cancelHeldSend();
    bool hasHeldSend() const { return heldToken_ != 0; }

private:
    void sendNow(const Send& send);

    DeferredScheduler& scheduler_;
    std::optional<DeferredScheduler::Duration> lastSentAt_; // none: the distant past
    DeferredScheduler::Token heldToken_ = 0;
};
