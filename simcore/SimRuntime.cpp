/*
 * The runtime behind a simulated device session: each API call copies its arguments into a closure
 * queued for one worker thread, which runs queued commands in order, fires delayed timers and,
 * while streaming, ticks about thirty times a second. Connecting to a catalog URL schedules a
 * staged series of status events that ends in streaming; each tick advances the live signals,
 * feeds an open log, and sends plot frames, the latest values, log progress and scripted log
 * messages, and it ends the session once samples stop arriving. Opening a saved log switches to
 * inspection, where playback seeks drive frames and values instead. Every stop bumps a generation
 * counter so that older timers never run. Events leave through one callback, which is silenced
 * during destruction, and exports run on their own threads and post their answers back through the
 * queue.
 */
#include "simcore/SimRuntime.h"

#include "simcore/LogScript.h"
#include "simcore/SerialPorts.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

namespace simcore {
namespace {

// Pacing of run's wait while streaming: 33 ms gives about 30 ticks a second, and tick sends stream
// values on every second tick.
constexpr auto tickInterval = std::chrono::milliseconds(33); // about 30 frames per second
// Seconds of elapsed streaming time between two log progress reports while a log is open.
constexpr double logProgressInterval = 0.5;
// A connected device that has delivered nothing for this long is taken as lost.
constexpr double silenceLimitSeconds = 2;
// Stream values of a saved log: the live pace, for a while after each playback move.
constexpr double playbackValuesInterval = 0.066;
// After each playback move the values repeat every 0.066 s for 10 s, about 150 sends, and then
// stop until the position moves again.
constexpr auto playbackValuesSettling = std::chrono::seconds(10);

// The widest pane window, or 0 with no panes; it becomes the live history's held span, so every
// pane can be filled.
double longestWindow(const std::vector<PaneConfig>& panes) {
    double seconds = 0;
    for (const auto& pane : panes)
        seconds = std::max(seconds, paneWindowSeconds(pane));
    return seconds;
}

// Only a whole string of decimal digits counts: "25" gives 25 ms, while "25ms", "+5", a negative
// number or an unset variable gives 0. On overflow from_chars stores nothing, so the delay stays
// 0.
std::chrono::milliseconds readDelayFromEnvironment() {
    const char* text = std::getenv("CORVANE_SIM_READ_DELAY_MS");
    long milliseconds = 0;
    if (text && *text) {
        const char* end = text + std::strlen(text);
        if (std::from_chars(text, end, milliseconds).ptr != end || milliseconds < 0)
            milliseconds = 0;
    }
    return std::chrono::milliseconds(milliseconds);
}

// Splits on '/' only: "logs/a.clog" gives "a.clog", and a path with no slash comes back whole.
std::string fileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// rfind starting at position 0 can only match at the very start, so this is a prefix test.
bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

} // namespace

// All members are initialized before the worker starts, because the thread is created last. The
// read check makes every log read wait readDelay_ and abort once the runtime is stopping.
SimRuntime::SimRuntime(CorvaneEventCallback callback, uintptr_t context)
    : callback_(callback), context_(context), readDelay_(readDelayFromEnvironment()),
      encoder_(encodingFromEnvironment()) {
    playback_.setReadCheck([this](size_t) { return mayRead(); });
    worker_ = std::thread([this] { run(); });
}

SimRuntime::~SimRuntime() {
    {
        // stopping_ is set under the mutex so that a worker waiting on wake_ sees it when its
        // predicate is checked.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Wakes any mayRead that is sleeping through its delay, on the worker or on an export thread,
    // so it returns false at once.
    stopped_.notify_all();
    // The worker stops at its next read of a log or between two commands; it never waits for
    // the end of a long one.
    worker_.join();
    // Background jobs only hand their results to the (now stopped) worker queue; they never
    // call back themselves, so joining them last keeps the no-callback-after-destroy rule. An
    // export stops at its next read and leaves no file.
    std::vector<Job> jobs;
    {
        // Jobs are taken under the lock. An export that finishes now finds enqueue refusing its
        // answer, because stopping_ is already set.
        std::lock_guard lock(jobsMutex_);
        jobs.swap(jobs_);
    }
    for (auto& job : jobs)
        job.thread.join();
}

// Commands are dropped once stopping. Clearing queuedSeek_ makes a later setPlayback queue a new
// seek behind this command instead of moving an earlier one.
void SimRuntime::enqueue(std::function<void()> command) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        queue_.push_back(std::move(command));
        queuedSeek_.reset(); // a later seek goes after this command
    }
    wake_.notify_one();
}

// Returns false once the runtime is stopping. With a configured delay it first sleeps up to that
// delay, but destruction wakes it early.
bool SimRuntime::mayRead() {
    if (readDelay_.count() > 0) {
        std::unique_lock lock(mutex_);
        stopped_.wait_for(lock, readDelay_, [this] { return stopping_.load(); });
    }
    return !stopping_;
}

// Each pass waits for a command, for stopping, for the next tick while streaming, or for the
// earliest timer. It then runs the commands outside the lock, so API calls never block on them.
void SimRuntime::run() {
    for (;;) {
        std::vector<std::function<void()>> commands;
        {
            std::unique_lock lock(mutex_);
            // With no tick and no timer pending, the deadline stays at max and the wait is
            // untimed.
            auto deadline = Clock::time_point::max();
            if (mode_ == Mode::Streaming)
                deadline = nextTick_;
            if (!timers_.empty())
                deadline = std::min(deadline, timers_.begin()->first);
            auto ready = [&] { return stopping_ || !queue_.empty(); };
            if (deadline == Clock::time_point::max())
                wake_.wait(lock, ready);
            else
                wake_.wait_until(lock, deadline, ready);
            if (stopping_)
                break;
            // The whole queue is taken at once. The queued seek is now among these commands, so
            // its handle is dropped and the next setPlayback queues a fresh one.
            commands.swap(queue_);
            queuedSeek_.reset();
        }
        // A throwing command or tick becomes an error event, and the loop carries on; the
        // remaining commands of that batch are skipped.
        try {
            for (auto& command : commands) {
                if (stopping_)
                    break;
                command();
            }
            if (stopping_)
                break;
            runDueTimers();
            if (mode_ == Mode::Streaming && Clock::now() >= nextTick_) {
                tick();
                nextTick_ += tickInterval;
                // If a tick ran late, say 100 ms behind, the next one is set 33 ms from now rather
                // than firing three ticks back to back.
                if (nextTick_ < Clock::now())
                    nextTick_ = Clock::now() + tickInterval; // fell behind: do not catch up
            }
        } catch (const std::exception& e) {
            emit(encoder_.error(std::string("Simulated core failure: ") + e.what()));
        }
    }
    // Shutting down: close a log cleanly, but say nothing more.
    silent_ = true;
    stopActivity(false);
}

// Due entries are taken from the front. Each one is moved out and erased before its work runs, so
// the work may schedule new timers, as repeatPlaybackValues does. Work stamped with an older
// generation is dropped.
void SimRuntime::runDueTimers() {
    const auto now = Clock::now();
    while (!timers_.empty() && timers_.begin()->first <= now) {
        Timer timer = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        if (timer.generation == generation_)
            timer.work();
    }
}

// Fractional seconds are converted to the clock's duration. Each timer is stamped with the current
// generation, so a later stopActivity discards it.
void SimRuntime::schedule(double delaySeconds, std::function<void()> work) {
    const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(delaySeconds));
    timers_.emplace(due, Timer{generation_, std::move(work)});
}

void SimRuntime::emit(const Event& event) {
    // While the runtime is destroyed nobody listens any more: work cut short says nothing.
    if (callback_ && !silent_ && !stopping_)
        callback_(event.kind, event.bytes.data(), static_cast<intptr_t>(event.bytes.size()),
                  context_);
}

void SimRuntime::emitFrame(std::vector<uint8_t> bytes) {
    emit(Event{1, std::move(bytes)});
}

// Measured from streamStart_, so it means something only after startStreaming.
double SimRuntime::elapsedSeconds() const {
    return std::chrono::duration<double>(Clock::now() - streamStart_).count();
}

// With fallsSilentAfter_ = 1, an elapsed 3.4 gives 1. No samples then arrive after the first
// second, and about two seconds later tick ends the session as silent.
double SimRuntime::deliveredUntil(double elapsed) const {
    // A device that falls silent delivers no samples past its moment.
    return fallsSilentAfter_ > 0 ? std::min(elapsed, fallsSilentAfter_) : elapsed;
}

// ---- API side: copy the arguments and hand them to the worker.

void SimRuntime::listDevices(bool includeAll) {
    enqueue([this, includeAll] { doListDevices(includeAll); });
}

void SimRuntime::connect(std::string url, std::optional<std::string> logPath) {
    enqueue(
        [this, url = std::move(url), logPath = std::move(logPath)] { doConnect(url, logPath); });
}

void SimRuntime::setLogging(bool enabled, std::optional<std::string> logPath) {
    enqueue([this, enabled, logPath = std::move(logPath)] { doSetLogging(enabled, logPath); });
}

void SimRuntime::openLog(std::string path) {
    enqueue([this, path = std::move(path)] { doOpenLog(path); });
}

void SimRuntime::exportLog(std::string requestId, std::string source, std::string output,
                           uint8_t format) {
    // Exports can take a while: they run beside the worker and hand their answer back to it.
    std::lock_guard lock(jobsMutex_);
    // Finished threads are joined here under jobsMutex_, so jobs_ does not keep growing across
    // many exports.
    reapFinishedJobs();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The answer goes back through enqueue, so it is emitted on the worker thread like every other
    // event. If the runtime is already stopping, the answer is dropped.
    std::thread thread([this, done, requestId = std::move(requestId), source = std::move(source),
                        output = std::move(output), format] {
        ExportResultInfo result =
            simExportLog(requestId, source, output, format, [this](size_t) { return mayRead(); });
        enqueue([this, result = std::move(result)] { emit(encoder_.exportResult(result)); });
        // done is set only after the answer is queued, so a reaped job has always handed its
        // answer over.
        done->store(true);
    });
    jobs_.push_back(Job{std::move(thread), std::move(done)});
}

// The caller holds jobsMutex_. Only threads that have flagged done are joined, so each join
// returns promptly.
void SimRuntime::reapFinishedJobs() {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = jobs_.erase(it);
        } else {
            ++it;
        }
    }
}

void SimRuntime::disconnect() {
    enqueue([this] { stopActivity(true); });
}

void SimRuntime::setPlayback(double position) {
    // A scrubber moves faster than frames of a large log are read: a seek still queued takes
    // the newest position instead of queuing one more, so the plot follows the scrubber
    // rather than working through every position it passed.
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        // The position is shared as an atomic because the API thread stores it while the worker
        // reads it. For example, if seeks to 3, 4 and 5 arrive before the worker runs, one command
        // runs and seeks to 5.
        if (queuedSeek_) {
            queuedSeek_->store(position);
            return;
        }
        auto seek = std::make_shared<std::atomic<double>>(position);
        queue_.push_back([this, seek] { doSetPlayback(seek->load()); });
        queuedSeek_ = std::move(seek);
    }
    wake_.notify_one();
}

void SimRuntime::copyViewData(std::string requestId, uint64_t paneId,
                              std::optional<double> viewportEnd) {
    enqueue([this, requestId = std::move(requestId), paneId, viewportEnd] {
        doCopyViewData(requestId, paneId, viewportEnd);
    });
}

void SimRuntime::setPlotPanes(std::vector<PaneConfig> panes) {
    // The held span is updated before the frames are built, so a newly widened pane keeps enough
    // history; the new layout is drawn at once.
    enqueue([this, panes = std::move(panes)]() mutable {
        panes_ = std::move(panes);
        live_.setHeldSeconds(longestWindow(panes_));
        sendFrames();
    });
}

void SimRuntime::callRpc(std::string requestId, std::string route, std::string name,
                         std::optional<RpcArgument> argument) {
    enqueue([this, requestId = std::move(requestId), route = std::move(route),
             name = std::move(name),
             argument = std::move(argument)] { doCallRpc(requestId, route, name, argument); });
}

// ---- Worker side.

void SimRuntime::doListDevices(bool includeAll) {
    // Catalog entries come first and serial ports follow; the debug line counts the two groups
    // apart.
    std::vector<ListedDevice> list;
    for (const auto& entry : simCatalog()) {
        ListedDevice device{entry.url, entry.label, "simulated", entry.detail, {}};
        for (const auto& d : entry.devices)
            device.routes.push_back(ListedRoute{d.route, d.name});
        list.push_back(std::move(device));
    }
    const size_t simulated = list.size();
    for (auto& port : serialPorts(includeAll))
        list.push_back(std::move(port));
    emit(encoder_.debug("simulated core: " + std::to_string(simulated) + " simulated device(s), " +
                        std::to_string(list.size() - simulated) + " serial port(s)" +
                        (includeAll ? " (all)" : " (USB/ACM only)")));
    emit(encoder_.deviceList(list));
}

// Logging stops first, while live_ and devices_ still hold data, so the last rows reach the file.
// The status "disconnected" is sent only when announced and something was active.
void SimRuntime::stopActivity(bool announce) {
    const bool wasActive = mode_ != Mode::Idle;
    if (writer_.isOpen())
        stopLogging();
    ++generation_;
    timers_.clear();
    live_.clear();
    devices_.clear();
    playback_.close();
    playbackValues_.clear();
    playbackValuesScheduled_ = false; // its timer went with the others
    mode_ = Mode::Idle;
    if (announce && wasActive)
        emit(encoder_.status("disconnected", "Disconnected"));
}

void SimRuntime::doConnect(const std::string& url, const std::optional<std::string>& logPath) {
    // Ends any earlier session without saying so. The reset below keeps a serial or unknown URL
    // from inheriting an earlier silence limit.
    stopActivity(false);
    url_ = url;
    fallsSilentAfter_ = 0;
    pendingLogPath_ = logPath;
    mode_ = Mode::Connecting;
    emit(encoder_.status("connecting", "Connecting to " + url));
    emit(encoder_.debug("simulated core: connect " + url +
                        (logPath ? " logging to " + *logPath : std::string())));

    if (auto entry = simCatalogEntry(url)) {
        fallsSilentAfter_ = entry->fallsSilentAfter;
        // The devices stay outside devices_ until the metadata step at 0.36 s. Before then
        // doCallRpc still answers "Not connected to a device".
        auto devices = std::make_shared<std::vector<SimDevice>>(std::move(entry->devices));
        // The stages run at 0.12, 0.24, 0.36 and 0.48 s: linked, discovering, metadata, then
        // streaming.
        schedule(0.12, [this] { emit(encoder_.status("connected", "Sensor link established")); });
        schedule(0.24,
                 [this] { emit(encoder_.status("discovering", "Discovering device routes")); });
        schedule(0.36, [this, devices] {
            devices_ = std::move(*devices);
            emit(encoder_.status("metadata", "Reading metadata of " +
                                                 std::to_string(devices_.size()) + " device(s)"));
            emit(encoder_.metadata(url_, devices_));
        });
        schedule(0.48, [this] { startStreaming(); });
        return;
    }
    if (startsWith(url, "serial://")) {
        // The simulator speaks to no real hardware: the attempt ends with a clear error.
        const std::string node = serialDeviceNode(url);
        // After 0.15 s the attempt returns to Idle with an error. An empty node means the URL
        // named no known port.
        schedule(0.15, [this, url, node] {
            mode_ = Mode::Idle;
            if (node.empty())
                emit(encoder_.error("Serial port not found: " + url));
            else
                emit(encoder_.error("No simulated device answers on " + node +
                                    ": the simulated core cannot talk to serial hardware"));
        });
        return;
    }
    // Any other URL fails after 0.05 s.
    schedule(0.05, [this, url] {
        mode_ = Mode::Idle;
        emit(encoder_.error("Unknown device URL: " + url));
    });
}

// Every counter restarts here. nextTick_ equal to streamStart_ makes the first tick due at once,
// and the first scripted log messages wait until one second has passed.
void SimRuntime::startStreaming() {
    mode_ = Mode::Streaming;
    streamStart_ = Clock::now();
    // The wall-clock start, kept so that a log can record its absolute time reference.
    streamStartWallSeconds_ =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    nextTick_ = streamStart_;
    tickCount_ = 0;
    nextFramesAt_ = streamStart_;
    nextLogMessageAt_ = 1.0;
    logScriptStep_ = 0;
    lastSampleAt_ = 0;
    liveEnd_ = 0;
    valuesPending_ = false;
    live_.setHeldSeconds(longestWindow(panes_));
    live_.reset(&devices_);
    emit(encoder_.status("streaming", "Streaming " + std::to_string(devices_.size()) +
                                          " device(s) from " + url_));
    if (pendingLogPath_)
        startLogging(*pendingLogPath_);
}

void SimRuntime::tick() {
    const double elapsed = elapsedSeconds();
    // The frame end follows the clock even when no samples arrive, so plots keep scrolling.
    liveEnd_ = elapsed;
    bool logWriteFailed = false;
    const uint64_t samples = live_.advance(
        deliveredUntil(elapsed),
        [this, &logWriteFailed](const LiveSignals::History& h, uint64_t,
                                const std::vector<double>& rows, size_t count) {
            // After the first failed append in a tick, the remaining rows of that tick are not
            // offered to the writer.
            if (!writer_.isOpen() || logWriteFailed)
                return;
            if (!writer_.append(h.device->route, h.stream->streamId, rows.data(), count).empty()) {
                ++serializeErrors_;
                logWriteFailed = true;
            }
        });
    if (logWriteFailed)
        sendLogProgress(); // the last report, then logging ends with the failure
    if (samples > 0) {
        lastSampleAt_ = elapsed;
        valuesPending_ = true;
    } else if (!live_.histories().empty() && elapsed - lastSampleAt_ >= silenceLimitSeconds) {
        // The device went quiet: report it like any lost connection and end it (a log being
        // written is closed with what arrived). The error is the last word, so the window's
        // status keeps showing it rather than a plain "Disconnected".
        emit(encoder_.error("Device stopped sending: " + url_));
        stopActivity(false);
        return;
    }
    // Frames may take at most about half of the worker's time (long FFT windows are costly),
    // so setting answers and stream values keep their pace.
    if (Clock::now() >= nextFramesAt_) {
        const auto start = Clock::now();
        sendFrames();
        // The next frames wait as long as the last ones took: frames that take 20 ms are sent
        // again no earlier than 20 ms later, which caps them at about half the worker's time.
        nextFramesAt_ = Clock::now() + (Clock::now() - start);
    }
    if (tickCount_ % 2 == 0)
        sendStreamValues(); // about 15 per second
    if (writer_.isOpen() && elapsed >= nextLogProgressAt_) {
        nextLogProgressAt_ = elapsed + logProgressInterval;
        sendLogProgress();
    }
    sendScriptedLogMessages(elapsed);
    ++tickCount_;
}

// Sends the newest row of each history that has one, at index nextIndex - 1, and only when a tick
// has brought new samples since the last send.
void SimRuntime::sendStreamValues() {
    if (!valuesPending_)
        return; // nothing new from the device
    valuesPending_ = false;
    std::vector<StreamValue> values;
    for (const auto& h : live_.histories()) {
        if (h.nextIndex == 0)
            continue;
        for (size_t c = 0; c < h.columns(); ++c)
            values.push_back(StreamValue{h.device->route, h.stream->streamId,
                                         static_cast<int64_t>(c), h.value(c, h.nextIndex - 1)});
    }
    if (!values.empty())
        emit(encoder_.streamValues(values));
}

void SimRuntime::sendScriptedLogMessages(double elapsed) {
    if (elapsed < nextLogMessageAt_ || devices_.empty())
        return;
    nextLogMessageAt_ = elapsed + logScriptInterval;
    // The first device's route stands for the hub and the last one's for the sensor; with one
    // device both are the same route.
    const std::string& hub = devices_.front().route;
    const std::string& sensor = devices_.back().route;
    for (const auto& [route, message] : scriptedLogMessages(logScriptStep_++, hub, sensor))
        emit(encoder_.logMessage(route, elapsed, message));
}

// ---- Logging.

void SimRuntime::doSetLogging(bool enabled, const std::optional<std::string>& path) {
    // Disabling also drops the pending path, so a later connect does not start logging. A missing
    // path counts as disabling.
    if (!enabled || !path) {
        pendingLogPath_.reset();
        if (writer_.isOpen()) {
            stopLogging();
            if (mode_ == Mode::Streaming)
                emit(encoder_.status("streaming", "Logging stopped"));
        }
        return;
    }
    if (!simLogAvailable()) {
        emit(encoder_.error("Logging is not available"));
        return;
    }
    // The writer stays idle while a saved log is open. A log opened then would take devices_ from
    // playback.
    if (mode_ == Mode::Inspecting) {
        emit(encoder_.error("Cannot log while a saved log is open"));
        return;
    }
    if (writer_.isOpen())
        stopLogging();
    // When not streaming, the path waits for startStreaming of the next connection.
    pendingLogPath_ = path;
    if (mode_ == Mode::Streaming)
        startLogging(*path);
}

void SimRuntime::startLogging(const std::string& path) {
    // The log starts at the last whole second; the rows since then are still held, so the
    // log's sample times equal the live ones.
    const double elapsed = elapsedSeconds();
    // For example, elapsed 7.6 gives logStartSeconds_ = 7. At a rate of 10 the replay below starts
    // from sample index 70, provided live_ still holds it.
    logStartSeconds_ = static_cast<uint32_t>(std::floor(std::max(0.0, elapsed)));
    serializeErrors_ = 0;
    std::string error = writer_.open(path, devices_, logStartSeconds_, logTimeReference());
    if (!error.empty()) {
        // After a failed open the path is dropped, so the next connection does not retry it.
        pendingLogPath_.reset();
        emit(encoder_.error("Could not start logging to " + fileName(path) + ": " + error));
        return;
    }
    std::vector<double> rows;
    for (const auto& h : live_.histories()) {
        size_t count = 0;
        live_.rowsSince(h, static_cast<uint64_t>(logStartSeconds_ * h.stream->rate), rows, count);
        if (count)
            writer_.append(h.device->route, h.stream->streamId, rows.data(), count);
    }
    // Progress is due on the very next tick.
    nextLogProgressAt_ = elapsed;
    emit(encoder_.status("logging", "Logging to " + fileName(path)));
}

void SimRuntime::stopLogging() {
    if (mode_ == Mode::Streaming) {
        // Rows delivered since the last tick are advanced into the file before it closes; this
        // runs only while streaming, because only then do live signals exist.
        live_.advance(deliveredUntil(elapsedSeconds()),
                      [this](const LiveSignals::History& h, uint64_t,
                             const std::vector<double>& rows, size_t count) {
                          writer_.append(h.device->route, h.stream->streamId, rows.data(), count);
                      });
    }
    sendLogProgress();
    writer_.close();
}

// Wall-clock time (seconds since 1970) of the log's first second; the log keeps it, so its
// playback tells the same.
double SimRuntime::logTimeReference() const {
    // For example, a wall start of 1000.3 s and logStartSeconds_ of 7 give 1007.3.
    return streamStartWallSeconds_ + logStartSeconds_;
}

void SimRuntime::sendLogProgress() {
    // The flush comes before the progress read, and a flush error is acted on only after the
    // progress event has gone out.
    const std::string error = writer_.flush();
    LogProgressInfo info = writer_.progress();
    info.startSeconds = logStartSeconds_;
    // Clamped so that a report right after start never shows negative time.
    info.elapsedSeconds = std::max(0.0, elapsedSeconds() - logStartSeconds_);
    info.serializeErrors = serializeErrors_;
    info.timeReferenceStart = logTimeReference();
    emit(encoder_.logProgress(info));
    if (!error.empty())
        endFailedLogging(error);
}

// A write failed (a full disk): the file keeps its whole packets and takes nothing more, so
// logging ends here; the session hears that it stopped, then why.
void SimRuntime::endFailedLogging(const std::string& error) {
    writer_.close();
    pendingLogPath_.reset();
    if (mode_ == Mode::Streaming)
        emit(encoder_.status("streaming", "Logging stopped"));
    emit(encoder_.error("Logging failed: " + error));
}

// ---- Playback.

void SimRuntime::doOpenLog(const std::string& path) {
    // Any session ends first. The mode is set before reading so the loading status belongs to
    // inspection, and a failed open falls back to Idle.
    stopActivity(false);
    pendingLogPath_.reset();
    mode_ = Mode::Inspecting;
    const std::string name = fileName(path);
    emit(encoder_.status("loading", "Loading " + name));
    std::string error = playback_.open(path);
    if (!error.empty()) {
        mode_ = Mode::Idle;
        emit(encoder_.error("Could not open log " + name + ": " + error));
        return;
    }
    url_ = "file://" + path;
    devices_ = playback_.devices();
    emit(encoder_.metadata(url_, devices_));
    const auto range = playback_.timeRange();
    // A log with no time range gives start, end and position all 0, and no recording start.
    playbackStart_ = range ? range->first : 0;
    playbackEnd_ = range ? range->second : 0;
    // The position starts at the end, so the first frames show the log's last window.
    playbackPosition_ = playbackEnd_;
    PlaybackInfo info;
    info.start = playbackStart_;
    info.end = playbackEnd_;
    info.position = playbackPosition_;
    if (range)
        info.recordingStart = playbackStart_;
    info.timeReferenceStart = playback_.timeReference();
    emit(encoder_.playback(info));
    emit(encoder_.status("inspection", "Inspecting " + name));
    // A log damaged or cut off on the way opens with what could be read; the user learns what
    // could not.
    if (const std::string damage = playback_.damageReport(); !damage.empty())
        emit(encoder_.error(damage));
    sendFrames();
    followPlaybackPosition();
}

void SimRuntime::doSetPlayback(double position) {
    if (mode_ != Mode::Inspecting || std::isnan(position))
        return;
    // NaN was already rejected. The max keeps clamp's low bound at or below its high bound when
    // the end lies before the start. Example: range 2..10 and a position of 12 give 10.
    playbackPosition_ =
        std::clamp(position, playbackStart_, std::max(playbackStart_, playbackEnd_));
    sendFrames();
    followPlaybackPosition();
}

void SimRuntime::followPlaybackPosition() {
    // Read once per move; the repeats send the same values until the position moves again.
    playbackValues_ = playback_.valuesAt(playbackPosition_);
    playbackValuesUntil_ = Clock::now() + playbackValuesSettling;
    sendPlaybackValues();
    // The flag keeps a single repeat chain alive; further moves only refresh the values and the
    // deadline.
    if (!playbackValuesScheduled_) {
        playbackValuesScheduled_ = true;
        schedule(playbackValuesInterval, [this] { repeatPlaybackValues(); });
    }
}

void SimRuntime::repeatPlaybackValues() {
    // The chain ends on leaving inspection or once 10 s have passed without a move; clearing the
    // flag lets the next move start a new one.
    if (mode_ != Mode::Inspecting || Clock::now() >= playbackValuesUntil_) {
        playbackValuesScheduled_ = false;
        return;
    }
    sendPlaybackValues();
    schedule(playbackValuesInterval, [this] { repeatPlaybackValues(); });
}

void SimRuntime::sendPlaybackValues() {
    if (!playbackValues_.empty())
        emit(encoder_.streamValues(playbackValues_));
}

// ---- Plot frames and view data.

std::optional<double> SimRuntime::currentViewportEnd() const {
    // A frame ends where its data was last brought up to, not at the moment it is built: a
    // busy worker must not leave a gap at the frame's end.
    if (mode_ == Mode::Streaming)
        return liveEnd_;
    if (mode_ == Mode::Inspecting)
        return playbackPosition_;
    return std::nullopt;
}

// False when idle, and otherwise whatever the live or playback source reports for that column and
// span.
bool SimRuntime::columnWindow(const PaneColumn& column, double from, double to,
                              SeriesSamples& out) const {
    if (mode_ == Mode::Streaming)
        return live_.window(column, from, to, out);
    if (mode_ == Mode::Inspecting)
        return playback_.window(column, from, to, out);
    return false;
}

void SimRuntime::sendFrames() {
    const auto end = currentViewportEnd();
    // A frame goes out for every pane, even with no end, in which case it carries no samples.
    // Stopping aborts the rest of the frames mid-way.
    for (const auto& pane : panes_) {
        std::vector<SeriesSamples> samples;
        if (end) {
            // Example: end 12.5 and a 10 s window read 2.5 to 12.5.
            const double from = *end - paneWindowSeconds(pane);
            for (const auto& column : pane.columns) {
                if (stopping_)
                    return;
                SeriesSamples s;
                if (columnWindow(column, from, *end, s))
                    samples.push_back(std::move(s));
            }
        }
        emitFrame(encodePlotFrame(pane.id, pane.mode, end, panePoints(pane, std::move(samples))));
    }
}

// A known column reads "device stream.column" and fills its units. Otherwise the label is built
// from the raw route, stream and column numbers, with empty units.
std::string SimRuntime::seriesLabel(const PaneColumn& column, std::string* units) const {
    for (const auto& device : devices_) {
        if (device.route != column.route)
            continue;
        if (const SimStream* stream = device.stream(column.streamId)) {
            if (const SimColumn* c = stream->column(column.columnIndex)) {
                *units = c->units;
                return device.name + " " + stream->name + "." + c->name;
            }
        }
    }
    *units = "";
    return column.route + " stream " + std::to_string(column.streamId) + " column " +
           std::to_string(column.columnIndex);
}

void SimRuntime::doCopyViewData(const std::string& requestId, uint64_t paneId,
                                std::optional<double> viewportEnd) {
    auto pane = std::find_if(panes_.begin(), panes_.end(),
                             [&](const PaneConfig& p) { return p.id == paneId; });
    if (pane == panes_.end()) {
        emit(encoder_.viewData(requestId, false, std::nullopt, std::nullopt,
                               "Unknown plot pane " + std::to_string(paneId)));
        return;
    }
    // A caller-given end makes the copy match the frame on screen; otherwise the current end is
    // used. A NaN or infinite end is refused.
    const auto end = viewportEnd ? viewportEnd : currentViewportEnd();
    if (!end || !std::isfinite(*end)) {
        emit(encoder_.viewData(requestId, false, std::nullopt, std::nullopt, "No data to copy"));
        return;
    }
    std::vector<SeriesSamples> samples;
    for (const auto& column : pane->columns) {
        SeriesSamples s;
        if (columnWindow(column, *end - paneWindowSeconds(*pane), *end, s))
            samples.push_back(std::move(s));
        if (stopping_)
            return;
    }
    std::vector<ViewColumn> columns;
    for (const auto& s : samples) {
        ViewColumn c;
        c.label = seriesLabel(s.column, &c.units);
        // The pointer refers to an element of samples, which is not modified after this loop, so
        // it stays valid through simViewDataText.
        c.samples = &s;
        columns.push_back(std::move(c));
    }
    auto text = simViewDataText(columns);
    if (!text) {
        emit(encoder_.viewData(requestId, false, std::nullopt, std::nullopt,
                               "View data is not available"));
        return;
    }
    emit(encoder_.viewData(requestId, true, text->first, text->second, std::nullopt));
}

// ---- Settings.

void SimRuntime::doCallRpc(const std::string& requestId, const std::string& route,
                           const std::string& name, const std::optional<RpcArgument>& argument) {
    // rpcCallCount_ grows with every call, including calls that fail, and becomes the call number
    // below.
    ++rpcCallCount_;
    RpcResultInfo result;
    result.requestId = requestId;
    result.route = route;
    result.name = name;
    auto answerLater = [this](double delay, RpcResultInfo r) {
        schedule(delay, [this, r = std::move(r)] { emit(encoder_.rpcResult(r)); });
    };
    // Errors are answered after a short timer, not at once, so every answer arrives asynchronously
    // through schedule.
    if (devices_.empty() || mode_ == Mode::Inspecting) {
        result.error = "Not connected to a device";
        answerLater(0.02, std::move(result));
        return;
    }
    auto device = std::find_if(devices_.begin(), devices_.end(),
                               [&](const SimDevice& d) { return d.route == route; });
    if (device == devices_.end()) {
        result.error = "No device at route " + route;
        answerLater(0.03, std::move(result));
        return;
    }
    SimSetting* setting = device->setting(name);
    if (!setting) {
        result.error = "Unknown setting " + name;
        answerLater(0.03, std::move(result));
        return;
    }
    const std::string id = route + "#" + name;
    RpcContext context;
    // Before streaming begins, the setting sees 0 elapsed seconds.
    context.elapsedSeconds = mode_ == Mode::Streaming ? elapsedSeconds() : 0;
    context.callNumber = rpcCallCount_;
    // Counts are kept per "route#name": a read bumps the capture count and a write bumps the write
    // count. Three reads then a write give captureNumber 1, 2, 3 and then 3 with writeNumber 1.
    context.captureNumber = argument ? captureCounts_[id] : ++captureCounts_[id];
    context.writeNumber = argument ? ++writeCounts_[id] : writeCounts_[id];
    RpcAnswer answer = answerRpc(*setting, argument, context);
    result.ok = answer.ok;
    result.value = answer.value;
    result.error = answer.error;
    answerLater(answer.delaySeconds, std::move(result));
    // Follow-ups are due 20 ms after the answer, so the invalidation or device event arrives after
    // the result.
    const double followDelay = answer.delaySeconds + 0.02;
    if (answer.followUp == RpcAnswer::FollowUp::Invalidate)
        schedule(followDelay,
                 [this, route] { emit(encoder_.rpcInvalidated(route, std::nullopt)); });
    else if (answer.followUp == RpcAnswer::FollowUp::DeviceEvent)
        schedule(followDelay, [this, route, event = answer.deviceEvent] {
            emit(encoder_.deviceEvent(route, event));
        });
}

} // namespace simcore
