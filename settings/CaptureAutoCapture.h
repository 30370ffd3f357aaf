#pragma once

#include "core/DeferredScheduler.h"
#include "core/RpcModel.h"

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Pause rules of automatic capture.
namespace CaptureAutoDelay {
inline constexpr const char* defaultsKey = "view.captureAutoDelaySeconds";
inline constexpr double defaultSeconds = 0.5;
// NaN/infinite reads 0.5; otherwise limited to 0.05...10.
double effectiveSeconds(double seconds);
// NaN/infinite gives 500 ms; at most 0.05 gives 50 ms; else min(value, 10) s, rounded.
std::uint64_t nanoseconds(double seconds);
} // namespace CaptureAutoDelay

// The identity of a pane's automatic-capture task: a new key restarts the task.
struct CaptureAutoTaskKey {
    QString rpcID;
    bool isEnabled = false;
    double delaySeconds = CaptureAutoDelay::defaultSeconds;
    friend bool operator==(const CaptureAutoTaskKey&, const CaptureAutoTaskKey&) = default;
};

inline size_t qHash(const CaptureAutoTaskKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.rpcID, key.isEnabled,
                      key.delaySeconds == 0 ? 0.0 : key.delaySeconds);
}

// The automatic-capture loop of one pane: trigger, wait until the setting's reply counter
// moves (polled every 20 ms), pause for the delay, and again; it stops when cancelled, when
// the switch reads off, or when the setting is gone. Runs on the scheduler's main queue.
class CaptureAutoLoop {
public:
    struct Hooks {
        std::function<bool()> isEnabled;                // read afresh at every check
        std::function<std::optional<RpcInfo>()> lookup; // the setting, when it exists
        std::function<std::uint64_t()> replyCount;      // 0 when the id has no entry
        std::function<void(const RpcInfo&)> trigger;
        std::function<double()> delaySeconds; // the stored user default
    };
    static constexpr DeferredScheduler::Duration pollInterval = std::chrono::milliseconds(20);

    CaptureAutoLoop(Hooks hooks, DeferredScheduler& scheduler = DeferredScheduler::main());
    ~CaptureAutoLoop();
    CaptureAutoLoop(const CaptureAutoLoop&) = delete;
    CaptureAutoLoop& operator=(const CaptureAutoLoop&) = delete;

    // Starts the task: when the switch is on, the loop begins with an immediate trigger.
    void start();
    void cancel();
    bool isRunning() const { return running_; }

private:
    void loopStep();
    void waitStep(std::uint64_t previous);
    void afterReply();
    void scheduleNext(DeferredScheduler::Duration delay, std::function<void()> work);
    void stop();

    Hooks hooks_;
    DeferredScheduler& scheduler_;
    DeferredScheduler::Token pending_ = 0;
    bool running_ = false;
};
