#include "session/ConnectionEventGate.h"

bool ConnectionEventGate::answers(Start start, const QString& state) {
    if (start == Start::connect)
        return state == u"connecting";
    return state == u"loading" || state == u"inspection";
}

void ConnectionEventGate::handleStatusEvent(const StatusEvent& event) {
    if (awaited_.empty()) {
        target_.handleStatusEvent(event);
        return;
    }
    if (!answers(awaited_.front(), event.state))
        return;
    awaited_.pop_front();
    // The answer to an older call while a newer one is still on its way is stale as well.
    if (awaited_.empty())
        target_.handleStatusEvent(event);
}

void ConnectionEventGate::handleErrorEvent(const ErrorEvent& event) {
    if (awaited_.empty())
        target_.handleErrorEvent(event);
}

void ConnectionEventGate::handleDebugEvent(const DebugEvent& event) {
    target_.handleDebugEvent(event);
}

void ConnectionEventGate::handleDeviceList(const DeviceListEvent& event) {
    target_.handleDeviceList(event);
}

void ConnectionEventGate::handleMetadataDevices(const MetadataEvent& event) {
    if (awaited_.empty())
        target_.handleMetadataDevices(event);
}

void ConnectionEventGate::handlePlaybackEvent(const PlaybackEvent& event) {
    if (awaited_.empty())
        target_.handlePlaybackEvent(event);
}

void ConnectionEventGate::handleLogProgressEvent(const LogProgressEvent& event) {
    if (awaited_.empty())
        target_.handleLogProgressEvent(event);
}

void ConnectionEventGate::handleStreamValuesEvent(const StreamValuesEvent& event,
                                                  const RuntimeEventReceipt& receipt) {
    if (awaited_.empty())
        target_.handleStreamValuesEvent(event, receipt);
}

void ConnectionEventGate::handleViewDataEvent(const ViewDataEvent& event) {
    target_.handleViewDataEvent(event);
}

void ConnectionEventGate::handleExportResult(const ExportResultEvent& event) {
    target_.handleExportResult(event);
}

void ConnectionEventGate::handleLogMessage(const VyrLogMessageEvent& event) {
    if (awaited_.empty())
        target_.handleLogMessage(event);
}

void ConnectionEventGate::handleRpcResult(const RpcResultEvent& event) {
    if (awaited_.empty())
        target_.handleRpcResult(event);
}

void ConnectionEventGate::handleRpcInvalidated(const RpcInvalidatedEvent& event) {
    if (awaited_.empty())
        target_.handleRpcInvalidated(event);
}

void ConnectionEventGate::handleDeviceEvent(const DeviceEventEvent& event) {
    if (awaited_.empty())
        target_.handleDeviceEvent(event);
}

void ConnectionEventGate::handleActiveColumns(const std::set<ColumnKey>& columns) {
    if (awaited_.empty())
        target_.handleActiveColumns(columns);
}

void ConnectionEventGate::handleBinaryPlotFrame(const QByteArray& frame) {
    if (awaited_.empty())
        target_.handleBinaryPlotFrame(frame);
}

void ConnectionEventGate::handleDecodeFailure(const QString& line) {
    target_.handleDecodeFailure(line);
}

bool ConnectionEventGate::isEventProfilingEnabled() const {
    return target_.isEventProfilingEnabled();
}
