/*
 * Implements every RuntimeEventHandler callback by appending the event it receives to one list of
 * variant alternatives, so a test can feed input to the event decoders and then check exactly
 * which handlers ran and in what order. Decode failures, stream-value receipts and the profiling
 * switch are kept apart from that list.
 */
#pragma once

#include "core/RuntimeEvents.h"

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

// Records every handler call of the event decoders, in order.
class RecordingEventHandler : public RuntimeEventHandler {
public:
    using Call =
        std::variant<StatusEvent, ErrorEvent, DebugEvent, DeviceListEvent, MetadataEvent,
                     PlaybackEvent, LogProgressEvent, StreamValuesEvent, ViewDataEvent,
                     ExportResultEvent, VyrLogMessageEvent, RpcResultEvent, RpcInvalidatedEvent,
                     DeviceEventEvent, std::set<ColumnKey>, QByteArray>;

    // Every handled event, copied into the variant, in call order; decode failures never appear
    // here.
    std::vector<Call> calls;
    QStringList failures;
    // One receipt per stream-values call, in the same order as those calls, so receipts[i] belongs
    // to the i-th stream-values entry in calls.
    std::vector<RuntimeEventReceipt> receipts;
    bool profiling = false;

    // Returns the single recorded event only when exactly one call happened and it holds type T;
    // any other count or type yields nullptr, so one check covers both.
    template <typename T> const T* only() const {
        return calls.size() == 1 ? std::get_if<T>(&calls.front()) : nullptr;
    }

    void handleStatusEvent(const StatusEvent& e) override { calls.emplace_back(e); }
    void handleErrorEvent(const ErrorEvent& e) override { calls.emplace_back(e); }
    void handleDebugEvent(const DebugEvent& e) override { calls.emplace_back(e); }
    void handleDeviceList(const DeviceListEvent& e) override { calls.emplace_back(e); }
    void handleMetadataDevices(const MetadataEvent& e) override { calls.emplace_back(e); }
    void handlePlaybackEvent(const PlaybackEvent& e) override { calls.emplace_back(e); }
    void handleLogProgressEvent(const LogProgressEvent& e) override { calls.emplace_back(e); }
    void handleStreamValuesEvent(const StreamValuesEvent& e,
                                 const RuntimeEventReceipt& receipt) override {
        calls.emplace_back(e);
        receipts.push_back(receipt);
    }
    void handleViewDataEvent(const ViewDataEvent& e) override { calls.emplace_back(e); }
    void handleExportResult(const ExportResultEvent& e) override { calls.emplace_back(e); }
    void handleLogMessage(const VyrLogMessageEvent& e) override { calls.emplace_back(e); }
    void handleRpcResult(const RpcResultEvent& e) override { calls.emplace_back(e); }
    void handleRpcInvalidated(const RpcInvalidatedEvent& e) override { calls.emplace_back(e); }
    void handleDeviceEvent(const DeviceEventEvent& e) override { calls.emplace_back(e); }
    void handleActiveColumns(const std::set<ColumnKey>& c) override { calls.emplace_back(c); }
    void handleBinaryPlotFrame(const QByteArray& frame) override { calls.emplace_back(frame); }
    // Failure lines go to failures only, so a decode failure leaves calls unchanged.
    void handleDecodeFailure(const QString& line) override { failures << line; }
    // Tests set profiling directly to choose what the decoders see here.
    bool isEventProfilingEnabled() const override { return profiling; }
};
