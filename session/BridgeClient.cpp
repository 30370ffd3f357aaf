#include "session/BridgeClient.h"

#include "core/CorvaneConsole.h"
#include "core/UserDefaults.h"
#include "session/BridgeEventProfiler.h"
#include "session/RememberedDeviceURLs.h"

#include <QUuid>

#include <QTimeZone>

#include <exception>

BridgeClient::BridgeClient(DeferredScheduler& scheduler, RuntimeFactory runtimeFactory,
                           ClipboardSink clipboard, QObject* parent)
    : QObject(parent), scheduler_(scheduler), runtimeFactory_(std::move(runtimeFactory)),
      clipboard_(std::move(clipboard)), sinkToken_(std::make_shared<RuntimeEventSinkToken>(this)),
      plotFrames_(new PlotFrameStore(this)) {
    if (!runtimeFactory_) {
        runtimeFactory_ = [](BridgeClient& owner) -> std::unique_ptr<BridgeRuntime> {
            return std::make_unique<RustRuntime>(owner.eventSinkToken());
        };
    }
    viewConfig_.windowSeconds = loadDefaultWindowSeconds();
    plotPanes_ = {PlotPaneSelection{0, viewConfig_, {}}};
    rememberedDeviceURLs_ = RememberedDeviceURLs::normalized(
        UserDefaults::shared().stringListValue(QStringLiteral("rememberedDeviceURLs"), {}));
    refreshAvailableDevices();
    logDeviceDiscovery(QStringLiteral("BridgeClient initialized rememberedURLs=") +
                       QString::number(rememberedDeviceURLs_.size()) +
                       QStringLiteral(" available=") + QString::number(availableDevices_.size()));
}

BridgeClient::~BridgeClient() {
    // Events still queued for this session find no sink and are dropped; deferred work
    // finds the session gone.
    sinkToken_->clear();
    *alive_ = false;
    for (const auto& [id, token] : pendingRPCReadbackWorkItems_)
        scheduler_.cancel(token);
    if (pendingStreamDisplayFlush_)
        scheduler_.cancel(*pendingStreamDisplayFlush_);
    if (pendingStreamDisplaySettle_)
        scheduler_.cancel(*pendingStreamDisplaySettle_);
    // The core's runtime is released on a thread of its own (RustRuntime): its events from now
    // on find no session and are dropped.
    runtime_.reset();
}

void BridgeClient::setClipboardSink(ClipboardSink sink) {
    clipboard_ = std::move(sink);
}

void BridgeClient::showWindowFailure(const QString& message) {
    setStatus(message);
    setStatusState(QStringLiteral("error"));
}

void BridgeClient::showWindowActivity(const QString& state, const QString& message) {
    setStatus(message);
    setStatusState(state);
}

void BridgeClient::setLogFileAlias(const QString& temporaryPath, const QString& userFileName) {
    aliasedLogPath_ = userFileName.isEmpty() ? QString() : temporaryPath;
    logAlias_ = userFileName;
    if (const std::optional<QString> text = statusNamingLog_)
        setStatusNamingLog(*text);
}

QString BridgeClient::userFacing(const QString& text) const {
    if (aliasedLogPath_.isEmpty())
        return text;
    QString result = text;
    result.replace(aliasedLogPath_, logAlias_);
    result.replace(RememberedDeviceURLs::lastPathComponent(aliasedLogPath_), logAlias_);
    return result;
}

DeferredScheduler::Token BridgeClient::scheduleGuarded(Clock delay, std::function<void()> work) {
    std::weak_ptr<bool> alive = alive_;
    return scheduler_.schedule(std::max(delay, Clock::zero()), [alive, work = std::move(work)]() {
        const auto flag = alive.lock();
        if (flag && *flag)
            work();
    });
}

QDateTime BridgeClient::wallNow() const {
    return QDateTime::fromMSecsSinceEpoch(qint64(scheduler_.wallSeconds() * 1000.0), Qt::UTC);
}

void BridgeClient::appendError(const QString& line) {
    QString text = line;
    if (text.toUtf8().size() > maxErrorLineBytes) {
        // Keep the start of an echoed line; outside input must not grow the list unbounded.
        QByteArray bytes = text.toUtf8().left(maxErrorLineBytes);
        text = QString::fromUtf8(bytes);
        if (text.endsWith(QChar::ReplacementCharacter))
            text.chop(1);
        text += QStringLiteral("… (") + QString::number(line.toUtf8().size()) +
                QStringLiteral(" bytes)");
    }
    errors_.append(text);
    if (errors_.size() > maxErrorLines)
        errors_.remove(0, errors_.size() - maxErrorLines);
    emit errorsChanged();
    emit stateChanged();
}

std::uint64_t BridgeClient::rpcValueRevision(const QString& rpcId) const {
    const auto it = rpcValueRevisions_.find(rpcId);
    return it == rpcValueRevisions_.end() ? 0 : it->second;
}

std::uint64_t BridgeClient::rpcReplyRevision(const QString& rpcId) const {
    const auto it = rpcReplyRevisions_.find(rpcId);
    return it == rpcReplyRevisions_.end() ? 0 : it->second;
}

std::optional<QString> BridgeClient::rpcReplyError(const QString& rpcId) const {
    const auto it = rpcReplyErrors_.find(rpcId);
    return it == rpcReplyErrors_.end() ? std::nullopt : std::optional(it->second);
}

std::optional<DeferredScheduler::Duration>
BridgeClient::rpcAwaitingReplySince(const QString& rpcId) const {
    const auto it = rpcAwaitingReplySince_.find(rpcId);
    return it == rpcAwaitingReplySince_.end() ? std::nullopt : std::optional(it->second);
}

// ---- Start ----------------------------------------------------------------------------

void BridgeClient::startIfNeeded() {
    if (runtime_) {
        logDeviceDiscovery(QStringLiteral("startIfNeeded reused existing runtime"));
        return;
    }
    logDeviceDiscovery(QStringLiteral("startIfNeeded creating Rust runtime"));
    setLinkStatusState(QStringLiteral("starting"));
    setStatus(QStringLiteral("Starting Corvane runtime"));
    QString failure;
    try {
        std::unique_ptr<BridgeRuntime> created = runtimeFactory_(*this);
        if (created) {
            runtime_ = std::move(created);
            logDeviceDiscovery(QStringLiteral("Rust runtime created"));
            return;
        }
        failure = QStringLiteral("Corvane runtime is unavailable");
    } catch (const RuntimeError& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    logDeviceDiscovery(QStringLiteral("Rust runtime failed: ") + failure);
    appendError(QStringLiteral("Failed to load Corvane Rust core: ") + failure);
    setStatus(failure);
    setLinkStatusState(QStringLiteral("error"));
}

// ---- Event intake ---------------------------------------------------------------------

void BridgeClient::handleRustEvent(std::uint32_t kind, QByteArray data) {
    dispatchRuntimeEvent(kind, data, eventGate_);
}

void BridgeClient::handleDecodeFailure(const QString& line) {
    appendError(line);
}

bool BridgeClient::isEventProfilingEnabled() const {
    return BridgeEventProfiler::enabled();
}

void BridgeClient::handleStatusEvent(const StatusEvent& event) {
    if (CorvaneConsole::isDebugEnabled())
        CorvaneConsole::writeLine(QStringLiteral("[Corvane] rust status: "),
                                  event.state + QStringLiteral(": ") + event.message);
    setLinkStatusState(event.state);
    setStatusNamingLog(event.message);
    updateConnectionStatus(event);
    // The core's word on the link: a device answering again is reachable again.
    if (event.state == u"disconnected")
        setDeviceLinkClosed(true);
    else if (event.state == u"connected" || event.state == u"discovering" ||
             event.state == u"metadata" || event.state == u"streaming" || event.state == u"logging")
        setDeviceLinkClosed(false);
    if (event.state == u"inspection" || event.state == u"loading") {
        setIsInspectionMode(true);
        setIsPlotPaused(true);
    }
    if (event.state == u"logging") {
        lastLogRevisionMark_ = scheduler_.now();
        setLogRevision(logRevision_ + 1);
    }
    // Streaming right after logging, unasked: the core stopped logging on its own.
    const bool endedByCore = coreIsLogging_ && event.state == u"streaming";
    coreIsLogging_ = event.state == u"logging";
    if (coreIsLogging_)
        logStartAwaited_ = false;
    logStopReasonDue_ = endedByCore; // the failure that follows says why, and only that
    if (endedByCore)
        emit loggingEndedByCore();
}

void BridgeClient::handleErrorEvent(const ErrorEvent& event) {
    CorvaneConsole::writeLine(QStringLiteral("[Corvane] rust error: "), event.message);
    // The core starts a log it was asked for as soon as it streams: a failure then, before it
    // said "logging", is that log's (a file it could not write). Nothing is being logged.
    const bool logDidNotStart = logStartAwaited_ && linkStatusState_ == u"streaming";
    if (logDidNotStart)
        logStartAwaited_ = false;
    const bool aboutTheLog = logDidNotStart || std::exchange(logStopReasonDue_, false);
    const QString message = userFacing(event.message);
    markConnectionFailed(message);
    appendError(message);
    setStatusNamingLog(event.message);
    setLinkStatusState(QStringLiteral("error"));
    // The core ends a link by a failure alone, no "disconnected" following (a device that
    // stopped sending, an attempt that failed): what it still shows of the devices is what they
    // confirmed, and nothing is sent to them until the link is up again. A failure of the log
    // it was asked to write leaves the devices streaming.
    if (!aboutTheLog)
        setDeviceLinkClosed(true);
    if (logDidNotStart)
        emit loggingEndedByCore();
}

void BridgeClient::handleRpcInvalidated(const RpcInvalidatedEvent&) {
    setRpcCacheNeedsReload(true);
}

void BridgeClient::handleDeviceEvent(const DeviceEventEvent& event) {
    if (event.invalidatesRpcs())
        setRpcCacheNeedsReload(true);
}

void BridgeClient::handleActiveColumns(const std::set<ColumnKey>& columns) {
    setActiveColumns(columns);
}

void BridgeClient::handleLogMessage(const VyrLogMessageEvent& event) {
    appendLogMessage(event.route, event.timestampSeconds, event.message);
}

QString BridgeClient::newRequestID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
