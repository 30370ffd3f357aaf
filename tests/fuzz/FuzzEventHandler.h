// The event handler both event-decoder fuzz entries feed: it touches every record it
// receives so the decoded values are really built and read.
#pragma once

#include "core/RuntimeEvents.h"

#include <cstddef>

// Each override that receives something with a size or flag adds it to total through sink(), so
// the decoded values are actually read. Handlers for events without such content are empty.
class NullHandler final : public RuntimeEventHandler {
public:
    void handleStatusEvent(const StatusEvent& e) override { sink(e.state.size()); }
    void handleErrorEvent(const ErrorEvent& e) override { sink(e.message.size()); }
    void handleDebugEvent(const DebugEvent& e) override { sink(e.message.size()); }
    void handleDeviceList(const DeviceListEvent& e) override { sink(e.devices.size()); }
    // Goes into every device and rpc and formats each present value with editableText(), which
    // walks the whole decoded JSON value.
    void handleMetadataDevices(const MetadataEvent& e) override {
        for (const DeviceInfo& device : e.devices)
            for (const RpcInfo& rpc : device.rpcs)
                if (rpc.value)
                    sink(rpc.value->editableText().size());
    }
    void handlePlaybackEvent(const PlaybackEvent&) override {}
    void handleLogProgressEvent(const LogProgressEvent&) override {}
    void handleStreamValuesEvent(const StreamValuesEvent& e, const RuntimeEventReceipt&) override {
        sink(e.values.size());
    }
    void handleViewDataEvent(const ViewDataEvent&) override {}
    void handleExportResult(const ExportResultEvent&) override {}
    void handleLogMessage(const VyrLogMessageEvent&) override {}
    void handleRpcResult(const RpcResultEvent& e) override {
        if (e.value)
            sink(e.value->editableText().size());
    }
    void handleRpcInvalidated(const RpcInvalidatedEvent&) override {}
    // The bool adds 0 or 1.
    void handleDeviceEvent(const DeviceEventEvent& e) override { sink(e.invalidatesRpcs()); }
    void handleActiveColumns(const std::set<ColumnKey>& c) override { sink(c.size()); }
    void handleBinaryPlotFrame(const QByteArray&) override {}
    void handleDecodeFailure(const QString& line) override { sink(line.size()); }
    // total accumulates across every call for the life of the handler; the class never resets it.
    std::size_t total = 0;

private:
    void sink(std::size_t n) { total += n; }
};
