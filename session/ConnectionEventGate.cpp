/*
 * Passes each event on to target_ or drops it. Status events are checked against awaited_, a queue
 * of starts still waiting for their answer, oldest first. Errors and log progress pass only while
 * nothing is awaited. Several handlers also require isCurrent(), and the rest always pass. Once
 * ended_ is set, only a "disconnected" status reaches the target.
 */
#include "session/ConnectionEventGate.h"

// A connect start is answered by "connecting"; every other Start by "loading" or "inspection".
bool ConnectionEventGate::answers(Start start, const QString& state) {
    if (start == Start::connect)
        return state == u"connecting";
    return state == u"loading" || state == u"inspection";
}

void ConnectionEventGate::handleStatusEvent(const StatusEvent& event) {
    // For example, with [connect, load] awaited, "connecting" pops connect but is dropped because
    // load is still waiting; a later "loading" pops load and is passed on.
    if (!awaited_.empty()) {
        if (!answers(awaited_.front(), event.state))
            return;
        awaited_.pop_front();
        // The answer to an older call while a newer one is still on its way is stale as well.
        if (!awaited_.empty())
            return;
    }
    // After a disconnect only the word that the link is down still tells the truth.
    if (ended_ && event.state != u"disconnected")
        return;
    target_.handleStatusEvent(event);
}

// Errors that arrive while a start is awaited are dropped.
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
    if (isCurrent())
        target_.handleMetadataDevices(event);
}

void ConnectionEventGate::handlePlaybackEvent(const PlaybackEvent& event) {
    if (isCurrent())
        target_.handlePlaybackEvent(event);
}

void ConnectionEventGate::handleLogProgressEvent(const LogProgressEvent& event) {
    if (awaited_.empty())
        target_.handleLogProgressEvent(event);
}

void ConnectionEventGate::handleStreamValuesEvent(const StreamValuesEvent& event,
                                                  const RuntimeEventReceipt& receipt) {
    if (isCurrent())
        target_.handleStreamValuesEvent(event, receipt);
}

void ConnectionEventGate::handleViewDataEvent(const ViewDataEvent& event) {
    target_.handleViewDataEvent(event);
}

void ConnectionEventGate::handleExportResult(const ExportResultEvent& event) {
    target_.handleExportResult(event);
}

void ConnectionEventGate::handleLogMessage(const VyrLogMessageEvent& event) {
    if (isCurrent())
        target_.handleLogMessage(event);
}

void ConnectionEventGate::handleRpcResult(const RpcResultEvent& event) {
    if (isCurrent())
        target_.handleRpcResult(event);
}

void ConnectionEventGate::handleRpcInvalidated(const RpcInvalidatedEvent& event) {
    if (isCurrent())
        target_.handleRpcInvalidated(event);
}

void ConnectionEventGate::handleDeviceEvent(const DeviceEventEvent& event) {
    if (isCurrent())
        target_.handleDeviceEvent(event);
}

void ConnectionEventGate::handleActiveColumns(const std::set<ColumnKey>& columns) {
    if (isCurrent())
        target_.handleActiveColumns(columns);
}

void ConnectionEventGate::handleBinaryPlotFrame(const QByteArray& frame) {
    if (isCurrent())
        target_.handleBinaryPlotFrame(frame);
}

// Decode failures, like debug, device-list, view-data and export events, are not gated.
void ConnectionEventGate::handleDecodeFailure(const QString& line) {
    target_.handleDecodeFailure(line);
}

bool ConnectionEventGate::isEventProfilingEnabled() const {
    return target_.isEventProfilingEnabled();
}
