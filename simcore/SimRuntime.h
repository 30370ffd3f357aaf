// One simulated core runtime: the API calls enqueue commands; one worker thread runs them,
// drives time (connection steps, streaming ticks, delayed setting answers, log progress) and
// makes every callback. Destroying the runtime stops and joins its threads, so no callback
// happens after the destructor returns; work on a large log (opening, reading, exporting)
// stops at its next read, so the destructor returns promptly.
//
// CORVANE_SIM_READ_DELAY_MS simulates a slow disk: every read of a log waits that many
// milliseconds first.
#pragma once

#include "core/api/corvane_core.h"
#include "simcore/EventEncoder.h"
#include "simcore/LiveSignals.h"
#include "simcore/PlotFrames.h"
#include "simcore/SimLog.h"
#include "simcore/SimModel.h"
#include "simcore/SimSettings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace simcore {

class SimRuntime {
public:
    SimRuntime(CorvaneEventCallback callback, uintptr_t context);
    ~SimRuntime();
    SimRuntime(const SimRuntime&) = delete;
    SimRuntime& operator=(const SimRuntime&) = delete;

    void listDevices(bool includeAllSerial);
    void connect(std::string url, std::optional<std::string> logPath);
    void setLogging(bool enabled, std::optional<std::string> logPath);
    void openLog(std::string path);
    void exportLog(std::string requestId, std::string source, std::string output, uint8_t format);
    void disconnect();
    void setPlayback(double position);
    void copyViewData(std::string requestId, uint64_t paneId, std::optional<double> viewportEnd);
    void setPlotPanes(std::vector<PaneConfig> panes);
    void callRpc(std::string requestId, std::string route, std::string name,
                 std::optional<RpcArgument> argument);

private:
    using Clock = std::chrono::steady_clock;
    enum class Mode { Idle, Connecting, Streaming, Inspecting };

    void enqueue(std::function<void()> command);
    void run();
    // The logs' read check: false once the runtime is being destroyed.
    bool mayRead();
    void runDueTimers();
    void schedule(double delaySeconds, std::function<void()> work);
    void emit(const Event& event);
    void emitFrame(std::vector<uint8_t> bytes);

    // Worker-side operations.
    void doListDevices(bool includeAll);
    void doConnect(const std::string& url, const std::optional<std::string>& logPath);
    void startStreaming();
    void stopActivity(bool announce);
    void tick();
    void doSetLogging(bool enabled, const std::optional<std::string>& path);
    void startLogging(const std::string& path);
    void stopLogging();
    double logTimeReference() const;
    void sendLogProgress();
    void endFailedLogging(const std::string& error);
    void doOpenLog(const std::string& path);
    void doSetPlayback(double position);
    void followPlaybackPosition();
    void repeatPlaybackValues();
    void sendPlaybackValues();
    void doCopyViewData(const std::string& requestId, uint64_t paneId,
                        std::optional<double> viewportEnd);
    void doCallRpc(const std::string& requestId, const std::string& route, const std::string& name,
                   const std::optional<RpcArgument>& argument);
    void sendFrames();
    void sendStreamValues();
    void sendScriptedLogMessages(double elapsed);
    std::optional<double> currentViewportEnd() const;
    bool columnWindow(const PaneColumn& column, double from, double to, SeriesSamples& out) const;
    std::string seriesLabel(const PaneColumn& column, std::string* units) const;
    double elapsedSeconds() const;
    double deliveredUntil(double elapsed) const; // how far the device has sent samples

    CorvaneEventCallback callback_;
    uintptr_t context_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::function<void()>> queue_;
    // The newest position of a seek that is still queued, which later seeks move instead of
    // queuing their own; cleared when the queue is taken or another command queued after it.
    std::shared_ptr<std::atomic<double>> queuedSeek_;
    // Set when the runtime is being destroyed: the worker leaves its queue, and reads of a
    // log (in the worker and in export jobs) stop.
    std::atomic<bool> stopping_{false};
    std::condition_variable stopped_; // wakes reads waiting on the simulated disk
    std::chrono::milliseconds readDelay_{0};
    std::thread worker_;
    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void reapFinishedJobs(); // with jobsMutex_ held
    std::mutex jobsMutex_;
    std::vector<Job> jobs_;

    // Everything below belongs to the worker thread.
    EventEncoder encoder_;
    bool silent_ = false;
    struct Timer {
        uint64_t generation;
        std::function<void()> work;
    };
    std::multimap<Clock::time_point, Timer> timers_;
    uint64_t generation_ = 1; // bumped when a connection or playback ends: its timers lapse
    Mode mode_ = Mode::Idle;
    std::string url_;
    std::vector<SimDevice> devices_;
    LiveSignals live_;
    double fallsSilentAfter_ = 0; // the connected device's, from the catalog (0: never)
    double lastSampleAt_ = 0;     // streaming seconds when the device last delivered samples
    double liveEnd_ = 0;          // streaming seconds the live histories were last brought up to
    bool valuesPending_ = false;  // samples arrived since the last stream values event
    Clock::time_point streamStart_{};
    double streamStartWallSeconds_ = 0;
    Clock::time_point nextTick_{};
    Clock::time_point nextFramesAt_{};
    uint64_t tickCount_ = 0;
    std::vector<PaneConfig> panes_;
    std::optional<std::string> pendingLogPath_;
    SimLogWriter writer_;
    uint32_t logStartSeconds_ = 0;
    uint64_t serializeErrors_ = 0;
    double nextLogProgressAt_ = 0;
    SimLogPlayback playback_;
    double playbackStart_ = 0, playbackEnd_ = 0, playbackPosition_ = 0;
    // The values at the playback position are sent at the live pace for a while after each
    // move, as a device's stream would be.
    std::vector<StreamValue> playbackValues_;
    Clock::time_point playbackValuesUntil_{};
    bool playbackValuesScheduled_ = false;
    double nextLogMessageAt_ = 0;
    uint64_t logScriptStep_ = 0;
    uint64_t rpcCallCount_ = 0;
    std::map<std::string, uint64_t> captureCounts_;
    std::map<std::string, uint64_t> writeCounts_;
};

} // namespace simcore
