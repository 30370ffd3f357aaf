#pragma once

#include "core/CorvaneConsole.h"
#include "core/PlotModel.h"
#include "core/api/corvane_core.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// ---- Events back to the session ---------------------------------------------------------

// Where the core's events end up: BridgeClient implements it. Called on the main thread.
class RuntimeEventSink {
public:
    virtual ~RuntimeEventSink() = default;
    virtual void handleRustEvent(std::uint32_t kind, QByteArray data) = 0;
};

// The session's stand-in for the callback: the session owns it (shared_ptr) and the runtime's
// callback box refers to it weakly. The session calls clear() in its destructor (main
// thread); events already posted then find no sink and are dropped.
class RuntimeEventSinkToken {
public:
    explicit RuntimeEventSinkToken(RuntimeEventSink* sink) : sink_(sink) {}
    RuntimeEventSink* sink() const { return sink_; } // main thread only
    void clear() { sink_ = nullptr; }                // main thread only

private:
    RuntimeEventSink* sink_;
};

// The callback context: its address is the context given to corvane_runtime_create.
struct RustRuntimeCallbackBox {
    std::weak_ptr<RuntimeEventSinkToken> owner;
};

// The C callback handed to the core. On any thread: drops the event for context 0 or a gone
// session, otherwise copies the bytes (NULL or length <= 0 give an empty buffer) and posts
// one queued call to the Qt main thread that delivers it to the sink, if still there.
extern "C" void corvaneRustEventCallback(std::uint32_t kind, const std::uint8_t* bytes,
                                         std::intptr_t length, std::uintptr_t context);

// ---- Errors -----------------------------------------------------------------------------

class RuntimeError : public std::exception {
public:
    enum class Case : std::uint8_t { libraryNotFound, loadFailed, symbolNotFound, createFailed };

    static RuntimeError libraryNotFound(const QString& name);
    static RuntimeError loadFailed(const QString& message);
    static RuntimeError symbolNotFound(const QString& symbol);
    static RuntimeError createFailed();

    Case errorCase() const { return case_; }
    const QString& detail() const { return detail_; }
    // The readable description, e.g. "Corvane Rust core is missing corvane_runtime_set_view".
    QString description() const;
    const char* what() const noexcept override { return text_.c_str(); }

private:
    RuntimeError(Case errorCase, QString detail);
    Case case_;
    QString detail_;
    std::string text_;
};

// ---- The session's view of the runtime --------------------------------------------------

// A setting argument: exactly one of five kinds; absent (std::nullopt) reads the setting.
using RpcArgument = std::variant<bool, QString, double, std::int64_t, std::uint64_t>;

// The eleven operations the session uses; RustRuntime is the only real implementation
// (tests substitute recording fakes).
class BridgeRuntime {
public:
    virtual ~BridgeRuntime() = default;
    virtual void listDevices(bool includeAllSerial) = 0;
    virtual void connect(const QString& url, const QString& route,
                         const std::optional<QString>& logPath) = 0;
    virtual void setLogging(bool enabled, const std::optional<QString>& logPath) = 0;
    virtual void openLog(const QString& path) = 0;
    virtual void exportLog(const QString& requestId, const QString& sourcePath,
                           const QString& outputPath, ExportFormat format) = 0;
    virtual void disconnect() = 0;
    virtual void setPlayback(double position) = 0;
    virtual void copyViewData(const QString& requestId, std::int64_t paneID,
                              std::optional<double> viewportEnd) = 0;
    virtual void setPlotPanes(const std::vector<PlotPaneSelection>& panes) = 0;
    virtual void setView(const ViewConfig& config) = 0; // bound, never called
    virtual void callRpc(const QString& requestId, const QString& route, const QString& name,
                         const std::optional<RpcArgument>& argument) = 0;
};

// ---- Binding ----------------------------------------------------------------------------

// The thirteen functions of the core library.
struct CoreLibraryFunctions {
    corvane_runtime_create_fn create = nullptr;
    corvane_runtime_destroy_fn destroy = nullptr;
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
};

// Places searched for the core library, first hit wins.
struct CoreLibrarySearchPlaces {
    QString environmentPath;      // CORVANE_CORE_PATH, empty when unset
    QString applicationDirectory; // the running program's directory
    QString buildTreeLibraryPath; // the build's own simulated core
};

inline constexpr const char* coreLibraryFileName = "libcorvane_core.so";

// The places of this process: the environment read afresh, the program's directory and the
// build tree's output fixed at build time.
CoreLibrarySearchPlaces currentCoreLibrarySearchPlaces();
// CORVANE_CORE_PATH when it names a readable file, then <app>/../lib/corvane/ and <app>/,
// then the build tree; throws RuntimeError::libraryNotFound("libcorvane_core.so").
QString findCoreLibrary(const CoreLibrarySearchPlaces& places);

// The set_plot_panes arguments for a pane list: pane arrays in list order, then per pane its
// columns in ColumnKey order. The route copies live as long as this object. Every array
// pointer is non-NULL, also for an empty list.
class PlotPaneArrays {
public:
    explicit PlotPaneArrays(const std::vector<PlotPaneSelection>& panes);
    PlotPaneArrays(const PlotPaneArrays&) = delete;
    PlotPaneArrays& operator=(const PlotPaneArrays&) = delete;

    void callWith(corvane_runtime_set_plot_panes_fn fn, CorvaneRuntime* runtime) const;

    std::vector<std::uintptr_t> paneIds;
    std::vector<std::uint8_t> modes;
    std::vector<double> windowSeconds;
    std::vector<std::uintptr_t> resolutionMultipliers;
    std::vector<std::uintptr_t> plotWidthPixels;
    std::vector<std::uint8_t> decimationMethods;
    std::vector<std::uint8_t> detrends;
    std::vector<std::uint8_t> fftLogX;
    std::vector<std::uint8_t> fftLogY;
    std::vector<std::uintptr_t> columnPaneIds;
    std::vector<QByteArray> columnRouteCopies;
    std::vector<const char*> columnRoutes;
    std::vector<std::uint8_t> columnStreamIds;
    std::vector<std::uintptr_t> columnIndexes;
};

// Builds the 40-byte argument record for the call's duration and hands its address (NULL
// for an absent argument) to body. Kinds: 1 bool, 2 string, 3 double, 4 i64, 5 u64.
void withRuntimeRpcArgument(const std::optional<RpcArgument>& argument,
                            const std::function<void(const CorvaneRpcArgument*)>& body);

// The binding of the core library for one session: loads the library, binds the thirteen
// functions, creates the core's runtime with the event callback and passes every call
// through. Exists only fully constructed; destruction hands the release to a thread of its
// own (BackgroundWork), which destroys the core's runtime, then closes the library. Main
// thread only (the callback and the release aside).
class RustRuntime final : public BridgeRuntime {
public:
    // Searches, loads, binds and creates; throws RuntimeError. A failure leaves nothing open.
    explicit RustRuntime(std::weak_ptr<RuntimeEventSinkToken> owner);
    // Binds given functions instead of a loaded library (tests record the C calls this way).
    RustRuntime(std::weak_ptr<RuntimeEventSinkToken> owner, const CoreLibraryFunctions& functions);
    ~RustRuntime() override;
    RustRuntime(const RustRuntime&) = delete;
    RustRuntime& operator=(const RustRuntime&) = delete;

    void listDevices(bool includeAllSerial) override;
    void connect(const QString& url, const QString& route,
                 const std::optional<QString>& logPath) override;
    void setLogging(bool enabled, const std::optional<QString>& logPath) override;
    void openLog(const QString& path) override;
    void exportLog(const QString& requestId, const QString& sourcePath, const QString& outputPath,
                   ExportFormat format) override;
    void disconnect() override;
    void setPlayback(double position) override;
    void copyViewData(const QString& requestId, std::int64_t paneID,
                      std::optional<double> viewportEnd) override;
    void setPlotPanes(const std::vector<PlotPaneSelection>& panes) override;
    void setView(const ViewConfig& config) override;
    void callRpc(const QString& requestId, const QString& route, const QString& name,
                 const std::optional<RpcArgument>& argument) override;

    // The path the library was loaded from (empty for bound functions).
    const QString& libraryPath() const { return libraryPath_; }

private:
    void createRuntime();
    void closeLibrary();

    void* library_ = nullptr;
    std::shared_ptr<RustRuntimeCallbackBox> callbackBox_;
    CorvaneRuntime* runtime_ = nullptr;
    bool didCloseLibrary_ = false;
    CoreLibraryFunctions fns_;
    QString libraryPath_;
};
