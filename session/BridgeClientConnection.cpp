// Connecting, the connection progress and the device metadata.
#include "session/BridgeClient.h"

#include "core/CorvaneConsole.h"

namespace {

using Phase = ConnectionProgress::Phase;

// Only these four phases count as an attempt in progress. Streaming, idle, failed and cancelled do
// not. So cancelConnection does nothing once the core reports streaming, and
// clearConnectionProgress is allowed to reset the progress from then on.
bool isActivePhase(Phase phase) {
    return phase == Phase::connecting || phase == Phase::connected || phase == Phase::discovering ||
           phase == Phase::metadata;
}

// An RPC counts as a capture if either its base argument type is "capture" or its name ends in
// ".capture". Captures are left out of the readable count.
bool isCapture(const RpcInfo& info) {
    return info.baseArgType() == u"capture" || info.name.endsWith(QLatin1StringView(".capture"));
}

} // namespace

bool BridgeClient::isConnectionActive() const {
    return isActivePhase(connectionProgress_.phase);
}

// The store is written only when it holds an end, so an already clear store is left untouched.
void BridgeClient::clearPlotStoreViewportEnd() {
    if (plotFrames_->latestViewportEnd())
        plotFrames_->setLatestViewportEnd(std::nullopt);
}

// Resets the client for a new attempt before the runtime is told to connect. The previous devices
// are forgotten and the progress is started before any of the clearing steps, so that events from
// this attempt find a fresh state. With no runtime, the attempt fails at once. The failure message
// is the current status text if there is one, and a fixed message otherwise.
void BridgeClient::connectTo(const AvailableDevice& device, const std::optional<QString>& logPath) {
    emit connectionReset();
    startIfNeeded();
    logDeviceDiscovery(QStringLiteral("connect selected url=") + device.url +
                       QStringLiteral(" kind=") + device.kind + QStringLiteral(" label=") +
                       device.label);
    // The attempt takes the current counter value and the counter moves on. For example, if the
    // counter is 7, this attempt is 7 and the next one is 8. The unsigned counter wraps to 0 after
    // its maximum.
    const std::uint64_t attemptID = nextConnectionAttemptID_;
    nextConnectionAttemptID_ += 1; // wraps
    connectionRPCReadbackRequestIDs_.clear();
    // What the previous connection's settings answered says nothing about the new one's.
    rpcReplyErrors_.clear();
    rpcAwaitingReplySince_.clear();
    emit rpcCallStateChanged();
    forgetPreviousDevices();
    setConnectionProgress(ConnectionProgress::started(attemptID, device));
    setIsInspectionMode(false);
    setRpcCacheNeedsReload(false);
    publish(logMessages_, std::vector<LogMessage>{}, &BridgeClient::logMessagesChanged);
    clearRPCReadbackState();
    clearStreamDisplayValues();
    clearPlotStoreViewportEnd();
    updateLogFileSize(logPath);
    resetLogTiming();
    setLivePlotStartSeconds(std::nullopt);
    publish(logPackets_, quint64(0), &BridgeClient::logPacketsChanged);
    publish(logSerializeErrors_, quint64(0), &BridgeClient::logSerializeErrorsChanged);
    resetPlotPanes();
    clearPlotOutput();
    setIsPlotPaused(false);
    if (runtime_) {
        setDeviceLinkClosed(false);
        eventGate_.expectConnect();
        // A log start is awaited only when a log path was given with this connect.
        logStartAwaited_ = logPath.has_value();
        runtime_->connect(device.url, QStringLiteral("/"), logPath);
        // Checking again keeps setPlotPanes from running if runtime_ is no longer set after
        // connect() returns.
        if (runtime_)
            runtime_->setPlotPanes(plotPanes_);
        return;
    }
    markConnectionFailed(!status_.isEmpty() ? status_
                                            : QStringLiteral("Corvane runtime is unavailable"));
}

void BridgeClient::forgetPreviousDevices() {
    // The devices, their settings and what was written to them are the previous connection's:
    // until the new one's metadata arrives the window shows none (and keeps no layout of them).
    // What is still shown of them meanwhile is what the device confirmed.
    showConfirmedValues();
    // No write request from the previous connection can be matched to a reply or to a written
    // value after this.
    latestWriteRequestIDByRPCID_.clear();
    writeRPCIDByRequestID_.clear();
    writtenValueByRequestID_.clear();
    settingCallOrder_.connectionEnded();
    // A second connect while the first still waits keeps the devices of the one before.
    if (!awaitingDevices_)
        previousDevices_ = devices_;
    // This stays true until handleMetadataDevices clears it. While it is true, a further connect
    // leaves previousDevices_ as it is.
    awaitingDevices_ = true;
    // The device list is replaced only when it holds something.
    if (!devices_.empty())
        setDevices({});
}

// Every close tells settingCallOrder_ that the connection ended, even when the link was already
// closed. Only a real change shows the confirmed values, resets the unreachable-call report and
// emits the signals.
void BridgeClient::setDeviceLinkClosed(bool closed) {
    if (closed)
        settingCallOrder_.connectionEnded();
    if (closed == deviceLinkClosed_)
        return;
    // However the link ends (Disconnect, a cancelled attempt, the window closing, the core
    // losing the device), the settings show what the device confirmed.
    if (closed)
        showConfirmedValues();
    deviceLinkClosed_ = closed;
    reportedUnreachableCall_ = false;
    emit deviceLinkClosedChanged();
    emit stateChanged();
}

// Acts only during the four active phases. Unlike disconnectDevice, it emits no connectionReset
// and keeps the progress record.
void BridgeClient::cancelConnection() {
    if (!isConnectionActive())
        return;
    if (runtime_)
        runtime_->disconnect();
    eventGate_.connectionEnded();
    logStartAwaited_ = false; // the attempt's log will not start now
    setDeviceLinkClosed(true);
    clearRPCReadbackState();
    clearStreamDisplayValues();
    connectionRPCReadbackRequestIDs_.clear();
    setLivePlotStartSeconds(std::nullopt);
    // The copy keeps the attempt's device, counts and flags, and only the phase, message and time
    // change. This lets the window still show how far the attempt got.
    ConnectionProgress progress = connectionProgress_;
    progress.phase = Phase::cancelled;
    progress.message = QStringLiteral("Connection canceled");
    progress.updatedAt = wallNow();
    setConnectionProgress(progress);
    setLinkStatusState(QStringLiteral("disconnected"));
    setStatus(QStringLiteral("Connection canceled"));
}

// Works in any phase, unlike cancelConnection. The progress goes back to resting, and the plot
// panes, plot output and pause state are reset as connectTo does.
void BridgeClient::disconnectDevice() {
    emit connectionReset();
    if (runtime_)
        runtime_->disconnect();
    // What the connection sent before it ended is still on its way: none of it is drawn now.
    eventGate_.connectionEnded();
    logStartAwaited_ = false;
    setDeviceLinkClosed(true);
    setIsInspectionMode(false);
    setRpcCacheNeedsReload(false);
    clearRPCReadbackState();
    publishLastSentStreamValues(); // the rows stay: each shows what its column last sent
    clearStreamDisplayValues();
    connectionRPCReadbackRequestIDs_.clear();
    setConnectionProgress(ConnectionProgress::resting());
    clearPlotStoreViewportEnd();
    resetLogTiming();
    setLivePlotStartSeconds(std::nullopt);
    resetPlotPanes();
    clearPlotOutput();
    setIsPlotPaused(false);
}

// An attempt in progress keeps its progress; only a finished, failed or cancelled one is reset.
void BridgeClient::clearConnectionProgress() {
    if (isConnectionActive())
        return;
    connectionRPCReadbackRequestIDs_.clear();
    setConnectionProgress(ConnectionProgress::resting());
}

// Maps the core's state text to a phase. Every state except "connecting" and "disconnected" also
// marks the link as established. An unknown state text keeps the phase but still takes the message
// and time. "disconnected" turns only an active phase into cancelled. For example, a failed
// attempt stays failed, and a streaming one stays streaming.
void BridgeClient::updateConnectionStatus(const StatusEvent& event) {
    if (connectionProgress_.phase == Phase::idle)
        return;
    ConnectionProgress progress = connectionProgress_;
    progress.message = event.message;
    const QString& state = event.state;
    if (state == u"connecting") {
        progress.phase = Phase::connecting;
    } else if (state == u"connected") {
        progress.phase = Phase::connected;
        progress.didEstablishLink = true;
    } else if (state == u"discovering") {
        progress.phase = Phase::discovering;
        progress.didEstablishLink = true;
    } else if (state == u"metadata") {
        progress.phase = Phase::metadata;
        progress.didEstablishLink = true;
    } else if (state == u"streaming") {
        progress.phase = Phase::streaming;
        progress.didEstablishLink = true;
    } else if (state == u"disconnected") {
        if (isActivePhase(progress.phase))
            progress.phase = Phase::cancelled;
    }
    progress.updatedAt = wallNow();
    setConnectionProgress(progress);
}

// An idle progress is left as it is. The readback request IDs are cleared in every case.
void BridgeClient::markConnectionFailed(const QString& message) {
    if (connectionProgress_.phase != Phase::idle) {
        ConnectionProgress progress = connectionProgress_;
        progress.phase = Phase::failed;
        progress.message = message;
        progress.updatedAt = wallNow();
        setConnectionProgress(progress);
    }
    connectionRPCReadbackRequestIDs_.clear();
}

// devices_ must be set before the metadata counts and the column pruning read it. Devices that
// report no streams at all lose every plot pane. The readable RPCs are loaded last, from the new
// device list.
void BridgeClient::handleMetadataDevices(const MetadataEvent& event) {
    clearStreamDisplayValues();
    deviceValuesBeforePreview_.clear(); // the devices report their values afresh
    awaitingDevices_ = false;
    previousDevices_.clear();
    setDevices(event.devices);
    setRpcCacheNeedsReload(false);
    markConnectionMetadataLoaded(devices_);
    logStreamMetadataGaps();
    removeColumnsMissingFromDevices();
    if (hasStreamMetadata())
        enableDefaultStreamSelection();
    else
        removeAllPlotPanes();
    loadReadableRPCs();
}

// The counts are taken before the idle check, which leaves an idle progress unchanged. A setting
// is counted as readable only if it is readable, has metadata and is neither a capture nor an
// action. For example, a device with one readable setting that has metadata and one readable
// capture gives rpcCount 2 and readableRPCCount 1.
void BridgeClient::markConnectionMetadataLoaded(const std::vector<DeviceInfo>& devices) {
    std::int64_t streamCount = 0;
    std::int64_t columnCount = 0;
    std::int64_t rpcCount = 0;
    std::int64_t readableCount = 0;
    for (const DeviceInfo& device : devices) {
        streamCount += std::int64_t(device.streams.size());
        for (const StreamInfo& stream : device.streams)
            columnCount += std::int64_t(stream.columns.size());
        rpcCount += std::int64_t(device.rpcs.size());
        for (const RpcInfo& info : device.rpcs)
            if (info.readable && info.hasMetadata() && !isCapture(info) && !isAction(info))
                ++readableCount;
    }
    if (connectionProgress_.phase == Phase::idle)
        return;
    ConnectionProgress progress = connectionProgress_;
    progress.phase = Phase::metadata;
    progress.didEstablishLink = true;
    progress.didLoadMetadata = true;
    progress.deviceCount = std::int64_t(devices.size());
    progress.streamCount = streamCount;
    progress.streamColumnCount = columnCount;
    progress.rpcCount = rpcCount;
    progress.readableRPCCount = readableCount;
    progress.message = QStringLiteral("Loaded ") + QString::number(progress.deviceCount) +
                       QStringLiteral(" device(s), ") + QString::number(streamCount) +
                       QStringLiteral(" stream(s), ") + QString::number(rpcCount) +
                       QStringLiteral(" setting(s)");
    progress.updatedAt = wallNow();
    setConnectionProgress(progress);
}

// Finds streams that declare columns but arrived with no column entries, and writes them to the
// console only in debug mode.
void BridgeClient::logStreamMetadataGaps() const {
    QStringList gaps;
    for (const DeviceInfo& device : devices_) {
        for (const StreamInfo& stream : device.streams) {
            if (stream.nColumns > 0 && stream.columns.empty()) {
                // Devices without a name are listed by their route.
                const QString name = device.meta.name.isEmpty() ? device.route : device.meta.name;
                gaps << name + QStringLiteral(" route=") + device.route +
                            QStringLiteral(" stream=") + QString::number(stream.streamId) +
                            QStringLiteral(" expectedColumns=") + QString::number(stream.nColumns);
            }
        }
    }
    if (!gaps.isEmpty() && CorvaneConsole::isDebugEnabled())
        CorvaneConsole::writeLine(QStringLiteral("[Corvane] stream metadata incomplete: "),
                                  gaps.join(QStringLiteral("; ")));
}

// True when at least one device has a stream, even if that stream has no columns.
bool BridgeClient::hasStreamMetadata() const {
    for (const DeviceInfo& device : devices_)
        if (!device.streams.empty())
            return true;
    return false;
}

// Counts of zero or less are ignored. The count keeps adding up until the phase is streaming with
// values already received, and then stops changing. For example, 5 and then 3 values during the
// metadata phase give 8, and later batches while streaming leave it at 8.
void BridgeClient::markConnectionStreamValues(std::int64_t count) {
    if (count < 1 || connectionProgress_.phase == Phase::idle)
        return;
    if (connectionProgress_.didReceiveStreamValues && connectionProgress_.phase == Phase::streaming)
        return;
    ConnectionProgress progress = connectionProgress_;
    progress.didReceiveStreamValues = true;
    progress.streamValueCount += count;
    progress.updatedAt = wallNow();
    setConnectionProgress(progress);
}

// Each reply adds to the reply count, and a failed one adds to the failure count as well.
void BridgeClient::markConnectionRPCReply(bool ok) {
    if (connectionProgress_.phase == Phase::idle)
        return;
    ConnectionProgress progress = connectionProgress_;
    progress.didReceiveRPCReply = true;
    progress.rpcReplyCount += 1;
    if (!ok)
        progress.rpcFailureCount += 1;
    progress.updatedAt = wallNow();
    setConnectionProgress(progress);
}
