#pragma once

#include "core/ColumnKey.h"
#include "core/DeviceModel.h"
#include "core/PlotModel.h"
#include "core/RpcModel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

// One value record per core event. JSON event lines and typed binary events decode into
// these same records and feed the same RuntimeEventHandler, so each handler is written once.

struct EventKind {
    QString type;
};

struct DeviceListEvent {
    std::vector<AvailableDevice> devices;
    friend bool operator==(const DeviceListEvent&, const DeviceListEvent&) = default;
};

struct MetadataEvent {
    std::vector<DeviceInfo> devices;
    friend bool operator==(const MetadataEvent&, const MetadataEvent&) = default;
};

struct PlaybackEvent {
    double start = 0;
    double end = 0;
    double position = 0;
    std::optional<double> recordingStart;
    std::optional<double> timeReferenceStart;
    friend bool operator==(const PlaybackEvent&, const PlaybackEvent&) = default;
};

struct LogProgressEvent {
    std::uint64_t packets = 0;
    std::uint64_t bytes = 0;
    std::optional<std::uint64_t> fileBytes;
    std::optional<double> startSeconds;
    std::optional<double> elapsedSeconds;
    std::optional<double> timeReferenceStart;
    std::optional<std::uint64_t> serializeErrors;
    friend bool operator==(const LogProgressEvent&, const LogProgressEvent&) = default;
};

struct StreamValueEvent {
    ColumnKey key;
    double value = 0;
    friend bool operator==(const StreamValueEvent&, const StreamValueEvent&) = default;
};

struct StreamValuesEvent {
    std::vector<StreamValueEvent> values;
    friend bool operator==(const StreamValuesEvent&, const StreamValuesEvent&) = default;
};

struct ViewDataEvent {
    QString requestId;
    bool ok = false;
    std::optional<QString> text;
    std::optional<std::int64_t> rows;
    std::optional<QString> error;
    friend bool operator==(const ViewDataEvent&, const ViewDataEvent&) = default;
};

struct ExportResultEvent {
    QString requestId;
    bool ok = false;
    std::optional<QString> outputPath;
    std::optional<ExportFormat> format;
    std::optional<std::int64_t> rows;
    std::optional<std::uint64_t> bytes;
    std::optional<QString> error;
    friend bool operator==(const ExportResultEvent&, const ExportResultEvent&) = default;
};

struct StatusEvent {
    QString state;
    QString message;
    friend bool operator==(const StatusEvent&, const StatusEvent&) = default;
};

struct ErrorEvent {
    QString message;
    friend bool operator==(const ErrorEvent&, const ErrorEvent&) = default;
};

struct DebugEvent {
    QString message;
    friend bool operator==(const DebugEvent&, const DebugEvent&) = default;
};

struct VyrLogMessageEvent {
    QString route;
    double timestampSeconds = 0;
    QString message;
    friend bool operator==(const VyrLogMessageEvent&, const VyrLogMessageEvent&) = default;
};

struct RpcResultEvent {
    QString requestId;
    bool ok = false;
    std::optional<QString> route;
    std::optional<QString> name;
    std::optional<JSONValue> value; // a JSON null counts as absent; a typed tag 0 is null
    std::optional<QString> error;
    friend bool operator==(const RpcResultEvent&, const RpcResultEvent&) = default;
};

struct RpcInvalidatedEvent {
    QString route;
    std::optional<QString> name;
    // A 16-bit id in JSON lines (a larger number fails the line); the typed form carries 64 bits.
    std::optional<std::uint64_t> rpcId;
    friend bool operator==(const RpcInvalidatedEvent&, const RpcInvalidatedEvent&) = default;
};

struct DeviceEventEvent {
    QString route;
    QString event;
    // The one device event the session acts on: it asks for a reload of the settings.
    bool invalidatesRpcs() const { return event.startsWith(QLatin1StringView("RpcInvalidated(")); }
    friend bool operator==(const DeviceEventEvent&, const DeviceEventEvent&) = default;
};

// What the decoder knows about a stream-values event beyond its record, for the event
// profiler: the monotonic start (nanoseconds, runtimeEventClockNanoseconds()) taken before
// decoding when the handler's profiler is enabled, and the event's size in bytes.
struct RuntimeEventReceipt {
    std::optional<std::int64_t> profileStartNanos;
    std::int64_t byteCount = 0;
};

// The monotonic clock the decoders read for the profiler's start times.
std::int64_t runtimeEventClockNanoseconds();

// The session's side of event intake, called on the main thread only. BridgeClient
// implements it; dispatchRuntimeEvent routes each event kind here.
class RuntimeEventHandler {
public:
    virtual ~RuntimeEventHandler() = default;

    virtual void handleStatusEvent(const StatusEvent& event) = 0;
    virtual void handleErrorEvent(const ErrorEvent& event) = 0;
    // Default: "[Corvane] rust debug: " + message on standard error while debugging is on.
    virtual void handleDebugEvent(const DebugEvent& event);
    virtual void handleDeviceList(const DeviceListEvent& event) = 0;
    virtual void handleMetadataDevices(const MetadataEvent& event) = 0;
    virtual void handlePlaybackEvent(const PlaybackEvent& event) = 0;
    virtual void handleLogProgressEvent(const LogProgressEvent& event) = 0;
    // The session first hands the receipt to its event profiler ("streamValues.receive").
    virtual void handleStreamValuesEvent(const StreamValuesEvent& event,
                                         const RuntimeEventReceipt& receipt) = 0;
    virtual void handleViewDataEvent(const ViewDataEvent& event) = 0;
    virtual void handleExportResult(const ExportResultEvent& event) = 0;
    // appendLogMessage(route:timestampSeconds:message:)
    virtual void handleLogMessage(const VyrLogMessageEvent& event) = 0;
    virtual void handleRpcResult(const RpcResultEvent& event) = 0;
    // Sets rpcCacheNeedsReload; the record's fields are not used.
    virtual void handleRpcInvalidated(const RpcInvalidatedEvent& event) = 0;
    // Sets rpcCacheNeedsReload when event.invalidatesRpcs().
    virtual void handleDeviceEvent(const DeviceEventEvent& event) = 0;
    // Typed events only: the core's set of active columns (duplicates collapsed).
    virtual void handleActiveColumns(const std::set<ColumnKey>& columns) = 0;
    // Kind 1: a binary plot frame, decoded by the session.
    virtual void handleBinaryPlotFrame(const QByteArray& frame) = 0;
    // One line for the session's errors list: a failed decode, an unknown kind or typed code.
    virtual void handleDecodeFailure(const QString& line) = 0;
    // Whether the event profiler wants start times (read before each stream-values decode).
    virtual bool isEventProfilingEnabled() const { return false; }
};

// Routes one event by kind: 0 JSON line, 1 binary plot frame, 2 typed event; any other kind
// gives handleDecodeFailure("Unknown Rust event kind " + kind). Never throws.
void dispatchRuntimeEvent(std::uint32_t kind, const QByteArray& data, RuntimeEventHandler& handler);
