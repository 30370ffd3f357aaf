// Loads the built simulated core with dlopen, as the application does, and collects its
// events (with the thread each came from) for the tests.
#pragma once

#include "core/api/corvane_core.h"

#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct ReceivedEvent {
    uint32_t kind = 0;
    std::vector<uint8_t> bytes;
    std::thread::id thread;

    QJsonObject json() const;   // kind 0 only; empty on a parse failure
    uint16_t typedCode() const; // kind 2 only
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

// A JSON status event with this state.
bool isStatus(const ReceivedEvent& e, const char* state);

// The fields of a version-2 binary plot frame.
struct DecodedFrame {
    uint8_t mode = 0;
    uint32_t paneId = 0;
    std::optional<double> viewportEnd;
    struct Series {
        std::string route;
        uint8_t streamId = 0;
        uint32_t columnIndex = 0;
        double sampleRate = 0;
        std::vector<std::pair<double, double>> points;
    };
    std::vector<Series> series;
};
// Empty when the bytes are not a well-formed version-2 frame.
std::optional<DecodedFrame> decodeFrame(const std::vector<uint8_t>& bytes);

// A minimal typed-event reader for the checks that do not need the full decoder.
class TypedReader {
public:
    explicit TypedReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    double f64();
    std::string string();
    bool atEnd() const { return pos_ == bytes_.size(); }
    bool failed() const { return failed_; }

private:
    bool need(size_t n);
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
    bool failed_ = false;
};

class SimCore {
public:
    // Loads $CORVANE_TEST_CORE (or the given library) and creates a runtime.
    explicit SimCore(const char* encoding = nullptr);
    ~SimCore();

    bool ok() const { return runtime_ != nullptr; }
    CorvaneRuntime* runtime() const { return runtime_; }
    void destroy();

    // Waits up to `timeout` for an event that satisfies `match`, looking at every event
    // received since the last markNow() (or since the start). Returns a copy.
    std::optional<ReceivedEvent>
    waitFor(const std::function<bool(const ReceivedEvent&)>& match,
            std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::optional<QJsonObject>
    waitForJson(const QString& type, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::optional<DecodedFrame>
    waitForFrame(uint32_t paneId, const std::function<bool(const DecodedFrame&)>& match = {},
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::vector<ReceivedEvent> snapshot();
    size_t eventCount();
    void markNow();
    void connectDemo(); // connects to sim://demo and waits for "streaming"

    // Convenience wrappers.
    void setPanes(const std::vector<uintptr_t>& ids, const std::vector<uint8_t>& modes,
                  const std::vector<double>& windows, const std::vector<uintptr_t>& widths,
                  const std::vector<uint8_t>& decimation, const std::vector<uint8_t>& detrend,
                  const std::vector<uintptr_t>& columnPanes, const std::vector<std::string>& routes,
                  const std::vector<uint8_t>& streams, const std::vector<uintptr_t>& columns);
    // A setting call answered in JSON: the rpcResult object with this request id.
    std::optional<QJsonObject> callRpc(const std::string& requestId, const std::string& route,
                                       const std::string& name, const CorvaneRpcArgument* arg);

    corvane_runtime_create_fn create = nullptr;
    corvane_runtime_destroy_fn destroyFn = nullptr;
    corvane_runtime_list_devices_fn listDevices = nullptr;
    corvane_runtime_connect_fn connect = nullptr;
    corvane_runtime_set_logging_fn setLogging = nullptr;
    corvane_runtime_open_log_fn openLog = nullptr;
    corvane_runtime_export_log_fn exportLog = nullptr;
    corvane_runtime_disconnect_fn disconnect = nullptr;
    corvane_runtime_set_playback_fn setPlayback = nullptr;
    corvane_runtime_copy_view_data_fn copyViewData = nullptr;
    corvane_runtime_set_plot_panes_fn setPlotPanes = nullptr;
    corvane_runtime_set_view_fn setView = nullptr;
    corvane_runtime_call_rpc_value_fn callRpcValue = nullptr;

    std::atomic<uint64_t>* callbackCount() { return &callbacks_; }

private:
    static void onEvent(uint32_t kind, const uint8_t* bytes, intptr_t length, uintptr_t context);

    void* library_ = nullptr;
    CorvaneRuntime* runtime_ = nullptr;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<ReceivedEvent> events_;
    size_t since_ = 0;
    std::atomic<uint64_t> callbacks_{0};
};

std::string coreLibraryPath();
