#pragma once

#include "core/ConnectionModel.h"
#include "core/DeferredScheduler.h"
#include "core/DeviceModel.h"
#include "core/PlotColumnDragPayload.h"
#include "core/PlotModel.h"
#include "core/RpcModel.h"
#include "core/RuntimeEvents.h"
#include "core/RustRuntime.h"
#include "session/ConnectionEventGate.h"
#include "session/PlotFrameStore.h"
#include "session/SettingCallOrder.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// The session of one document window: owns the core runtime (from the first operation that
// needs it), holds every piece of state the window, picker, sidebars, settings, sliders,
// capture pane and log pane show, and is the only object that talks to the core library.
//
// Main thread only. Every published property has a getter and a change signal that is
// emitted after each assignment (also when the value did not change; callers that want
// fewer redraws compare first). stateChanged() follows every published change. The plot
// frames live in plotFrames(), observed by the plot hosts alone.
class BridgeClient final : public QObject, public RuntimeEventHandler, public RuntimeEventSink {
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusState READ statusState NOTIFY statusStateChanged)
    Q_PROPERTY(QStringList errors READ errors NOTIFY errorsChanged)
    Q_PROPERTY(QStringList rememberedDeviceURLs READ rememberedDeviceURLs NOTIFY
                   rememberedDeviceURLsChanged)
    Q_PROPERTY(bool isPlotPaused READ isPlotPaused NOTIFY isPlotPausedChanged)
    Q_PROPERTY(bool isInspectionMode READ isInspectionMode NOTIFY isInspectionModeChanged)
    Q_PROPERTY(quint64 logRevision READ logRevision NOTIFY logRevisionChanged)
    Q_PROPERTY(double playbackStart READ playbackStart NOTIFY playbackStartChanged)
    Q_PROPERTY(double playbackEnd READ playbackEnd NOTIFY playbackEndChanged)
    Q_PROPERTY(double playbackPosition READ playbackPosition NOTIFY playbackPositionChanged)
    Q_PROPERTY(quint64 logBytes READ logBytes NOTIFY logBytesChanged)
    Q_PROPERTY(quint64 logPackets READ logPackets NOTIFY logPacketsChanged)
    Q_PROPERTY(quint64 logSerializeErrors READ logSerializeErrors NOTIFY logSerializeErrorsChanged)
    Q_PROPERTY(bool rpcCacheNeedsReload READ rpcCacheNeedsReload NOTIFY rpcCacheNeedsReloadChanged)
    Q_PROPERTY(
        quint64 rpcValueChangeToken READ rpcValueChangeToken NOTIFY rpcValueChangeTokenChanged)
    Q_PROPERTY(
        quint64 rpcReplyChangeToken READ rpcReplyChangeToken NOTIFY rpcReplyChangeTokenChanged)
    Q_PROPERTY(QString deviceDiscoverySummary READ deviceDiscoverySummary NOTIFY
                   deviceDiscoverySummaryChanged)

public:
    // Makes the core runtime for a session; throws (RuntimeError or any std::exception, whose
    // what() is the readable description) when the core library cannot be loaded. Tests
    // inject a fake runtime that records calls.
    using RuntimeFactory = std::function<std::unique_ptr<BridgeRuntime>(BridgeClient& owner)>;
    // Receives the text of a view-data copy (the application puts it on the clipboard).
    using ClipboardSink = std::function<void(const QString& text)>;

    // Position of a column in a device list: device, stream, column indexes.
    struct ColumnPosition {
        std::size_t device = 0;
        std::size_t stream = 0;
        std::size_t column = 0;
        friend bool operator==(const ColumnPosition&, const ColumnPosition&) = default;
    };

    // The default factory loads the core library (RustRuntime); the default clipboard sink
    // drops the text (the application wires its clipboard).
    explicit BridgeClient(DeferredScheduler& scheduler = DeferredScheduler::main(),
                          RuntimeFactory runtimeFactory = {}, ClipboardSink clipboard = {},
                          QObject* parent = nullptr);
    ~BridgeClient() override;

    void setClipboardSink(ClipboardSink sink);

    // A failure the window met itself (its export panel): `status` becomes the message and
    // `statusState` "error", as for the session's own failures.
    void showWindowFailure(const QString& message);
    // Work of the window's own (copying a log before it opens): shown like the session's.
    void showWindowActivity(const QString& state, const QString& message);
    // A text typed into one of the window's own number fields (a slider's Min or Max, a
    // preference) that could not be taken: said as a setting's refused text is, "<name> was not
    // set: <reason>", until a value of the field named by `key` is taken.
    void showFieldNotSet(const QString& key, const QString& name, const QString& reason);
    void clearFieldNotSet(const QString& key);
    // The log the core reads and writes is the document's temporary copy of the user's file:
    // texts that name the copy (its path or file name) name userFileName instead. An empty
    // name shows the copy's own name.
    void setLogFileAlias(const QString& temporaryPath, const QString& userFileName);

    // ---- Session state and start ----
    // Creates the core runtime when there is none; a failed load is recorded, never thrown.
    void startIfNeeded();
    // The core runtime, absent until the first successful startIfNeeded(), never replaced.
    BridgeRuntime* runtime() const { return runtime_.get(); }
    PlotFrameStore& plotFrames() { return *plotFrames_; }
    const PlotFrameStore& plotFrames() const { return *plotFrames_; }
    DeferredScheduler& scheduler() const { return scheduler_; }

    // Published properties (plain reads).
    const std::vector<AvailableDevice>& availableDevices() const { return availableDevices_; }
    QStringList rememberedDeviceURLs() const { return rememberedDeviceURLs_; }
    const std::vector<DeviceInfo>& devices() const { return devices_; }
    const std::set<ColumnKey>& activeColumns() const { return activeColumns_; }
    const std::vector<PlotPaneSelection>& plotPanes() const { return plotPanes_; }
    const ViewConfig& viewConfig() const { return viewConfig_; }
    bool isPlotPaused() const { return isPlotPaused_; }
    QString status() const { return status_; }
    QString statusState() const { return statusState_; }
    // The state of the link to the device: the state words of starting the core, of its status
    // and error events and of a canceled connection. What happens beside the link (an export, a
    // copy of a plot's data, a value the device did not take, the window's own work on a file)
    // shows in statusState and leaves this as it was.
    QString linkStatusState() const { return linkStatusState_; }
    QStringList errors() const { return errors_; }
    const std::vector<LogMessage>& logMessages() const { return logMessages_; }
    quint64 logRevision() const { return logRevision_; }
    bool isInspectionMode() const { return isInspectionMode_; }
    double playbackStart() const { return playbackStart_; }
    double playbackEnd() const { return playbackEnd_; }
    double playbackPosition() const { return playbackPosition_; }
    quint64 logBytes() const { return logBytes_; }
    std::optional<double> logStartSeconds() const { return logStartSeconds_; }
    std::optional<double> logElapsedSeconds() const { return logElapsedSeconds_; }
    std::optional<double> logTimeReferenceStartSeconds() const {
        return logTimeReferenceStartSeconds_;
    }
    std::optional<double> livePlotStartSeconds() const { return livePlotStartSeconds_; }
    quint64 logPackets() const { return logPackets_; }
    quint64 logSerializeErrors() const { return logSerializeErrors_; }
    bool rpcCacheNeedsReload() const { return rpcCacheNeedsReload_; }
    quint64 rpcValueChangeToken() const { return rpcValueChangeToken_; }
    quint64 rpcReplyChangeToken() const { return rpcReplyChangeToken_; }
    QString deviceDiscoverySummary() const { return deviceDiscoverySummary_; }
    const ConnectionProgress& connectionProgress() const { return connectionProgress_; }
    // Per-setting revisions (0 when the setting has none yet).
    std::uint64_t rpcValueRevision(const QString& rpcId) const;
    std::uint64_t rpcReplyRevision(const QString& rpcId) const;
    const std::map<QString, std::uint64_t>& rpcValueRevisions() const { return rpcValueRevisions_; }
    const std::map<QString, std::uint64_t>& rpcReplyRevisions() const { return rpcReplyRevisions_; }
    // The error of the setting's latest reply when that reply failed; none after a successful
    // one, and none before any reply of the current connection.
    std::optional<QString> rpcReplyError(const QString& rpcId) const;
    // When the oldest call to the setting that no reply has answered yet was sent (scheduler
    // time); none while every call is answered. Any reply for the setting answers them all.
    std::optional<DeferredScheduler::Duration> rpcAwaitingReplySince(const QString& rpcId) const;

    // ---- Event intake ----
    // Every core event enters here on the main thread: 0 JSON line, 1 plot frame, 2 typed.
    void handleRustEvent(std::uint32_t kind, QByteArray data) override;
    // What a RustRuntime made for this session posts its events to (held weakly there).
    std::weak_ptr<RuntimeEventSinkToken> eventSinkToken() const { return sinkToken_; }

    // ---- Device discovery and remembered device URLs ----
    // Without an argument, the "view.showAllSerialPorts" user default decides.
    void listDevices(std::optional<bool> includeAllSerial = std::nullopt);
    std::optional<AvailableDevice> addRememberedDeviceURL(const QString& text);
    void updateRememberedDeviceURL(const QString& url, const QString& newText);
    void removeRememberedDeviceURL(const QString& url);

    // ---- Connection, progress and device metadata ----
    // connect(to:logURL:): logPath is the file to log into while connected, if any.
    void connectTo(const AvailableDevice& device, const std::optional<QString>& logPath = {});
    void cancelConnection();
    // disconnect(): named apart from QObject::disconnect.
    void disconnectDevice();
    void clearConnectionProgress();

    // ---- Plot panes and view configuration ----
    std::optional<std::int64_t> addPlotPane();
    std::optional<std::int64_t> addPlotPane(const std::vector<ColumnKey>& columns);
    void removePlotPane(std::int64_t paneId);
    void movePlotPane(std::int64_t paneId, std::int64_t offset);
    std::vector<std::int64_t> replacePlotPanes(const std::vector<PlotPaneRestoreRequest>& panes);
    void resetPlotPanes();
    void removeAllPlotPanes();
    void setColumns(const std::vector<ColumnKey>& columns, std::int64_t paneId, bool enabled);
    void toggleColumnsInLowestPlot(const std::vector<ColumnKey>& columns);
    // A drop of dragged columns (from sourcePaneId, if any) onto the target pane.
    void dropPlotColumns(const std::vector<ColumnKey>& keys,
                         std::optional<std::int64_t> sourcePaneId, std::int64_t targetPaneId);
    void dropPlotColumns(const PlotColumnDragPayload& payload, std::int64_t targetPaneId) {
        dropPlotColumns(payload.keys, payload.sourcePaneID, targetPaneId);
    }
    bool areColumns(const std::vector<ColumnKey>& columns, std::int64_t paneId) const;
    void setViewMode(PlotMode mode, std::int64_t paneId);
    void setFFTLogX(bool on, std::int64_t paneId);
    void setFFTLogY(bool on, std::int64_t paneId);
    void setDecimationMethod(DecimationMethod method);
    void setResolutionMultiplier(std::int64_t multiplier);
    void setDetrend(DetrendMethod method);
    void setFFTLogX(bool on);
    void setFFTLogY(bool on);
    void setWindowSeconds(double seconds);
    void setPlotWidthPixels(double width);
    void panTimeseriesViewport(double seconds);
    void zoomTimeseriesWindow(double factor, double anchorFraction);
    PlotMode plotMode(const PlotPaneSelection& pane) const;
    ViewConfig viewConfig(std::int64_t paneId) const;
    std::optional<double> plotTimeOriginSeconds() const;
    double maximumWindowSeconds() const;
    static std::optional<ColumnPosition> findColumnIndex(const ColumnKey& key,
                                                         const std::vector<DeviceInfo>& devices);
    static std::optional<ColumnPosition> resolveColumnIndex(const ColumnKey& key,
                                                            const std::vector<DeviceInfo>& devices);

    // ---- Plot frames ----
    void setPlotPaused(bool paused);
    // Label and units of a series: "<device> <stream>.<column>" from the metadata, else
    // "<route> stream <id> column <index>" with empty units.
    std::pair<QString, QString> plotMetadata(const ColumnKey& key) const;

    // ---- Setting calls, value cache and readback ----
    std::optional<RpcInfo> rpc(const QString& route, const QString& name) const;
    std::optional<RpcInfo> rpc(const QString& rpcId) const;
    // The setting as the window shows it: the connected devices' one, or, while a connect waits
    // for its devices (or has failed), as the devices of the connection before confirmed it.
    std::optional<RpcInfo> rpcOrLastConfirmed(const QString& rpcId) const;
    // Whether a call to the setting can reach a device: its device is listed by the connection
    // now open. Every control that sends to a device follows this one rule (it is disabled or
    // says why while false), and callRpc sends nothing while it is false.
    bool canReachSetting(const QString& rpcId) const;
    // The link to the devices was closed: by a disconnect, a canceled attempt, the core's
    // "disconnected", a failure of the core other than of its log (a device that stopped
    // sending, a failed attempt) or the opening of a log, until the next connect or the core's
    // word that the link is up.
    bool isDeviceLinkClosed() const { return deviceLinkClosed_; }
    // A connect emptied the device list and the new connection's metadata has not come yet:
    // the list says nothing yet about which settings the devices offer.
    bool isAwaitingDevices() const { return awaitingDevices_; }
    // Sends a write (when the text parses for the setting's type) or a read/run; returns
    // the request id.
    QString callRpc(const RpcInfo& info, const std::optional<QString>& argumentText,
                    bool optimisticallyUpdate);
    std::optional<JSONValue> rpcValue(const RpcInfo& info, const QString& text) const;
    // Shows a value at once (coalesced per setting, applied on the next main-queue turn).
    void enqueueRPCPreviewValue(const QString& route, const QString& name, const JSONValue& value);
    void loadReadableRPCs();
    // A new request id: upper-case UUID text.
    static QString newRequestID();
    static bool isAction(const RpcInfo& info);

    // ---- Logging, playback, export, view data and log messages ----
    void setLogging(bool enabled, const std::optional<QString>& logPath = {});
    void openLogFile(const QString& path);
    // Inspection mode with plots paused, as openLogFile() begins: a window of a saved log is
    // in it from its start, also while the log is still being copied for the core.
    void beginInspection();
    void exportLog(const QString& sourcePath, const QString& destinationPath, ExportFormat format);
    // Exports the core has not answered yet: request id to the destination's path.
    const std::map<QString, QString>& runningExports() const { return runningExports_; }
    void setPlaybackPosition(double seconds);
    // Closed range [lower, upper] of the playback scrubber.
    std::pair<double, double> playbackSliderRange() const;
    void copyViewData(std::int64_t paneId);
    std::optional<LogMessage> latestLogMessage() const;
    void trimLogMessages(std::int64_t limit);
    // The log pane's Clear: the views may empty the list.
    void clearLogMessages();
    // The window clears the reload offer when logging starts; the settings panel after a reload.
    void setRpcCacheNeedsReload(bool value) {
        publish(rpcCacheNeedsReload_, value, &BridgeClient::rpcCacheNeedsReloadChanged);
    }
    void appendLogMessage(const QString& route, double timestampSeconds, const QString& message);

    // ---- Event handlers (RuntimeEventHandler; fed by both event encodings) ----
    void handleStatusEvent(const StatusEvent& event) override;
    void handleErrorEvent(const ErrorEvent& event) override;
    void handleDeviceList(const DeviceListEvent& event) override;
    void handleMetadataDevices(const MetadataEvent& event) override;
    void handlePlaybackEvent(const PlaybackEvent& event) override;
    void handleLogProgressEvent(const LogProgressEvent& event) override;
    void handleStreamValuesEvent(const StreamValuesEvent& event,
                                 const RuntimeEventReceipt& receipt) override;
    void handleViewDataEvent(const ViewDataEvent& event) override;
    void handleExportResult(const ExportResultEvent& event) override;
    void handleLogMessage(const VyrLogMessageEvent& event) override;
    void handleRpcResult(const RpcResultEvent& event) override;
    void handleRpcInvalidated(const RpcInvalidatedEvent& event) override;
    void handleDeviceEvent(const DeviceEventEvent& event) override;
    void handleActiveColumns(const std::set<ColumnKey>& columns) override;
    void handleBinaryPlotFrame(const QByteArray& frame) override;
    void handleDecodeFailure(const QString& line) override;
    bool isEventProfilingEnabled() const override;

    // Limits of the errors list and of one echoed line in it.
    static constexpr qsizetype maxErrorLines = 500;
    static constexpr qsizetype maxErrorLineBytes = 2048;

signals:
    void availableDevicesChanged();
    void rememberedDeviceURLsChanged();
    void devicesChanged();
    void activeColumnsChanged();
    void plotPanesChanged();
    void viewConfigChanged();
    void isPlotPausedChanged();
    void statusChanged();
    void statusStateChanged();
    void errorsChanged();
    void logMessagesChanged();
    void logRevisionChanged();
    void isInspectionModeChanged();
    void playbackStartChanged();
    void playbackEndChanged();
    void playbackPositionChanged();
    void logBytesChanged();
    void logStartSecondsChanged();
    void logElapsedSecondsChanged();
    void logTimeReferenceStartSecondsChanged();
    void livePlotStartSecondsChanged();
    void logPacketsChanged();
    void logSerializeErrorsChanged();
    // An export began or ended: runningExports() reads otherwise.
    void runningExportsChanged();
    void rpcCacheNeedsReloadChanged();
    void rpcValueChangeTokenChanged();
    void rpcReplyChangeTokenChanged();
    // A call was sent, or a reply arrived: rpcReplyError and rpcAwaitingReplySince may differ.
    void rpcCallStateChanged();
    void deviceDiscoverySummaryChanged();
    void connectionProgressChanged();
    // isDeviceLinkClosed changed, and with it canReachSetting of every setting.
    void deviceLinkClosedChanged();
    // connect and disconnect are about to drop the previous connection's panes; what the
    // window shows until the next metadata is no layout of the devices it still lists.
    void connectionReset();
    // Follows every published change above.
    void stateChanged();
    // The core ended logging by itself (a write failed), or could not start the log it was
    // asked for, while the stream goes on; the log file keeps what reached it and the counters
    // keep their last values.
    void loggingEndedByCore();

private:
    using Clock = DeferredScheduler::Duration;

    struct PlotSnapshot {
        std::int64_t paneId = 0;
        PlotMode mode = PlotMode::timeseries;
        std::optional<double> viewportEnd;
        std::vector<PlotSeries> series;
    };
    struct RPCValueUpdate {
        QString route;
        QString name;
        JSONValue value;
    };
    struct StreamDisplayValue {
        double value = 0;  // smoothed: what the read-out shows
        Clock updatedAt{}; // when the last value arrived
        double sent = 0;   // the last value the device sent
        Clock sentSince{}; // since when it has sent that value
    };

    // Stores a published property, then announces it (every assignment, as the views expect).
    template <typename T, typename U>
    void publish(T& field, U&& value, void (BridgeClient::*signal)()) {
        field = std::forward<U>(value);
        emit(this->*signal)();
        emit stateChanged();
    }
    void setStatus(const QString& value) {
        statusNamingLog_.reset();
        publish(status_, value, &BridgeClient::statusChanged);
    }
    // A status that may name the document's log file: shown through userFacing(), and shown
    // again when the file gets another name (the document is saved under one).
    void setStatusNamingLog(QString text) {
        setStatus(userFacing(text));
        statusNamingLog_ = std::move(text);
    }
    void setStatusState(const QString& value) {
        publish(statusState_, value, &BridgeClient::statusStateChanged);
    }
    void setLinkStatusState(const QString& value) {
        linkStatusState_ = value;
        setStatusState(value);
    }
    // Appends one line (cut to maxErrorLineBytes) and keeps the newest maxErrorLines.
    void appendError(const QString& line);
    // text with the temporary log's path and name replaced by the user's file name.
    QString userFacing(const QString& text) const;
    void setLogRevision(quint64 value) {
        publish(logRevision_, value, &BridgeClient::logRevisionChanged);
    }
    void setConnectionProgress(const ConnectionProgress& value) {
        publish(connectionProgress_, value, &BridgeClient::connectionProgressChanged);
    }
    void setDevices(std::vector<DeviceInfo> value) {
        publish(devices_, std::move(value), &BridgeClient::devicesChanged);
    }
    void setIsPlotPaused(bool value) {
        publish(isPlotPaused_, value, &BridgeClient::isPlotPausedChanged);
    }
    void setIsInspectionMode(bool value) {
        publish(isInspectionMode_, value, &BridgeClient::isInspectionModeChanged);
    }
    void setPlotPanesValue(std::vector<PlotPaneSelection> value) {
        publish(plotPanes_, std::move(value), &BridgeClient::plotPanesChanged);
    }
    void setViewConfigValue(const ViewConfig& value) {
        publish(viewConfig_, value, &BridgeClient::viewConfigChanged);
    }
    void setActiveColumns(std::set<ColumnKey> value) {
        publish(activeColumns_, std::move(value), &BridgeClient::activeColumnsChanged);
    }
    void setLivePlotStartSeconds(std::optional<double> value) {
        publish(livePlotStartSeconds_, value, &BridgeClient::livePlotStartSecondsChanged);
    }

    // Discovery.
    void refreshAvailableDevices();
    void setRememberedDeviceURLs(const QStringList& urls);
    AvailableDevice rememberedRow(const QString& url) const;
    static bool loadShowAllSerialPorts();

    // Connection.
    void clearPlotStoreViewportEnd();
    void updateConnectionStatus(const StatusEvent& event);
    void markConnectionFailed(const QString& message);
    void markConnectionMetadataLoaded(const std::vector<DeviceInfo>& devices);
    void forgetPreviousDevices();
    void setDeviceLinkClosed(bool closed);
    void logStreamMetadataGaps() const;
    bool hasStreamMetadata() const;
    void markConnectionStreamValues(std::int64_t count);
    void markConnectionRPCReply(bool ok);
    bool isConnectionActive() const;
    QDateTime wallNow() const;

    // Panes.
    void updateRuntimePlotPanes();
    void sendPlotPanesDirectly();
    void enforcePlotLineLimit();
    void removeColumnsMissingFromDevices();
    void enableDefaultStreamSelection();
    void applyGlobalViewChange(const std::function<void(ViewConfig&)>& apply);
    static double loadDefaultWindowSeconds();
    static bool loadSuppressCommHubDefaultPlot();
    std::optional<std::size_t> paneIndex(std::int64_t paneId) const;

    // Frames.
    void applyPlotSnapshot(PlotSnapshot snapshot);
    // Whether a frame without data for this pane leaves it showing what it shows.
    bool keepsShownData(std::int64_t paneId);
    void updateLivePlotStartIfNeeded(PlotMode mode, std::optional<double> viewportEnd,
                                     const std::vector<PlotSeries>& series);
    void clearPlotOutput();
    void raiseLogRevisionForLiveFrame();

    // Settings.
    void applyRPCValues(const std::vector<RPCValueUpdate>& updates);
    // The value a write took, kept to fall back on while a newer write of the setting waits.
    void keepTakenWriteAsFallback(const QString& rpcId,
                                  const std::optional<SettingCallOrder::Call>& call,
                                  const std::optional<JSONValue>& answered,
                                  const std::optional<JSONValue>& written);
    bool isAnsweredBeforeNewestWrite(const QString& rpcId,
                                     const SettingCallOrder::Call& call) const;
    // Counts a reply for the setting; `error` is what a failed reply said.
    void bumpRPCReplyRevision(const QString& rpcId, const std::optional<QString>& error = {});
    void bumpRPCValueRevisions(const std::set<QString>& rpcIds);
    void scheduleRPCReadbackAfterWrite(const QString& rpcId);
    void performScheduledRPCReadback(const QString& rpcId, std::uint64_t generation);
    void clearRPCReadbackState();
    void flushRPCPreviewValues();
    void restoreDeviceValueAfterFailure(const QString& rpcId);
    // The link ended: what was shown early for writes the device never answered goes, and every
    // setting shows the value the device last confirmed.
    void showConfirmedValues();
    bool isLatestWrite(const QString& rpcId, const QString& requestId) const;
    // A value the device did not take (refused, or a text that reads as no value of the
    // setting's type) shows in the status as a failure until a write of that setting is taken.
    void showSettingNotSet(const QString& rpcId, const QString& name, const QString& reason);
    void showSettingFailure(const QString& rpcId, const QString& message);
    // A write still unanswered when its wait ran out: the setting shows what the device
    // confirmed, and the user is told "<name>: the device did not answer".
    void noAnswerToWrite(const RpcInfo& info, const QString& requestId);
    void clearSettingNotSet(const QString& rpcId);
    bool isReadbackCandidate(const std::optional<RpcInfo>& info) const;

    // Logging.
    void updateLogFileSize(const std::optional<QString>& path);
    void resetLogTiming();
    static std::int64_t preferredLogMessageLimit();
    void setLatestViewportEndIfDifferent(double position);

    // Stream values.
    void updateSmoothedStreamDisplayValue(double value, const ColumnKey& key, Clock now);
    void scheduleStreamDisplayFlush(Clock delay);
    void flushPendingStreamDisplayValues();
    void settleStreamDisplayValues();
    void publishLastSentStreamValues();
    std::int64_t flushStreamDisplayValues(Clock now);
    static bool updateColumnDisplayValue(double value, const ColumnKey& key,
                                         std::vector<DeviceInfo>& devices);
    void clearStreamDisplayValues();

    // Deferred work that runs only while this session exists.
    DeferredScheduler::Token scheduleGuarded(Clock delay, std::function<void()> work);

    DeferredScheduler& scheduler_;
    RuntimeFactory runtimeFactory_;
    ClipboardSink clipboard_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<RuntimeEventSinkToken> sinkToken_;
    // Every core event passes it: what an earlier connection sends after a new connect, or after
    // its Disconnect, is dropped.
    ConnectionEventGate eventGate_{*this};

    // Published state.
    std::vector<AvailableDevice> availableDevices_;
    QStringList rememberedDeviceURLs_;
    std::vector<DeviceInfo> devices_;
    // The devices a connect emptied devices_ of, with the values they confirmed: kept while it
    // waits for the new ones.
    std::vector<DeviceInfo> previousDevices_;
    std::set<ColumnKey> activeColumns_;
    std::vector<PlotPaneSelection> plotPanes_;
    PlotFrameStore* plotFrames_; // owned as a child
    ViewConfig viewConfig_;
    bool isPlotPaused_ = false;
    QString status_ = QStringLiteral("Idle");
    QString statusState_ = QStringLiteral("idle");
    QString linkStatusState_ = QStringLiteral("idle");
    QStringList errors_;
    QString aliasedLogPath_;
    QString logAlias_;
    std::map<QString, QString> runningExports_;
    std::optional<QString> statusNamingLog_;
    std::vector<LogMessage> logMessages_;
    quint64 logRevision_ = 0;
    bool isInspectionMode_ = false;
    bool deviceLinkClosed_ = false;
    bool awaitingDevices_ = false;
    bool reportedUnreachableCall_ = false; // said once per closed link
    double playbackStart_ = 0;
    double playbackEnd_ = 0;
    double playbackPosition_ = 0;
    quint64 logBytes_ = 0;
    std::optional<double> logStartSeconds_;
    std::optional<double> logElapsedSeconds_;
    std::optional<double> logTimeReferenceStartSeconds_;
    std::optional<double> livePlotStartSeconds_;
    quint64 logPackets_ = 0;
    quint64 logSerializeErrors_ = 0;
    bool rpcCacheNeedsReload_ = false;
    quint64 rpcValueChangeToken_ = 0;
    quint64 rpcReplyChangeToken_ = 0;
    QString deviceDiscoverySummary_;
    ConnectionProgress connectionProgress_;

    // Private state. Times are monotonic (scheduler_.now()); absent is the distant past.
    std::map<QString, std::uint64_t> rpcValueRevisions_;
    std::map<QString, std::uint64_t> rpcReplyRevisions_;
    std::map<QString, QString> rpcReplyErrors_;
    std::map<QString, Clock> rpcAwaitingReplySince_;
    std::unique_ptr<BridgeRuntime> runtime_;
    std::vector<AvailableDevice> discoveredDevices_;
    std::map<std::int64_t, PlotSnapshot> pendingPlotSnapshots_;
    std::optional<Clock> lastLogRevisionMark_;
    // The core's last status said "logging" and the session has not asked it to stop since.
    bool coreIsLogging_ = false;
    // The session asked the core to log (logging on, or a connect with a log file) and the core
    // has not said "logging" since: a failure while it streams means the log did not start.
    bool logStartAwaited_ = false;
    // The core has just said it stopped logging by itself: the failure it reports next is the
    // log's, not the link's.
    bool logStopReasonDue_ = false;
    std::int64_t nextPlotPaneID_ = 1;
    std::uint64_t nextPlotRevision_ = 1;
    std::map<QString, QString> latestWriteRequestIDByRPCID_;
    std::map<QString, QString> writeRPCIDByRequestID_;
    std::map<QString, Clock> lastRPCReadbackAtByRPCID_;
    std::map<QString, DeferredScheduler::Token> pendingRPCReadbackWorkItems_;
    std::map<QString, std::uint64_t> pendingRPCReadbackGenerations_;
    std::uint64_t nextRPCReadbackGeneration_ = 1;
    std::map<QString, RPCValueUpdate> pendingRPCPreviewValues_;
    bool isRPCPreviewFlushScheduled_ = false;
    // The value each setting held before the previews the device has not confirmed yet: put
    // back when the device refuses the newest write or a read of the setting fails, so a
    // refused value is never left showing.
    std::map<QString, RPCValueUpdate> deviceValuesBeforePreview_;
    // The value each write not yet answered sends: the value the device holds once it takes it.
    std::map<QString, JSONValue> writtenValueByRequestID_;
    // Which answer a setting's value may be taken from: the newest call's, of this connection.
    SettingCallOrder settingCallOrder_;
    struct SettingNotSet {
        QString rpcId;
        QString message;
        QString previousStatus;
        QString previousStatusState;
    };
    std::optional<SettingNotSet> settingNotSet_;
    std::map<ColumnKey, StreamDisplayValue> streamDisplayValues_;
    std::optional<Clock> lastStreamDisplayPublishAt_;
    std::optional<DeferredScheduler::Token> pendingStreamDisplayFlush_;
    std::optional<DeferredScheduler::Token> pendingStreamDisplaySettle_;
    bool shouldRetryAllSerialAfterStrictDiscovery_ = false;
    std::uint64_t nextConnectionAttemptID_ = 1;
    std::set<QString> connectionRPCReadbackRequestIDs_;
};
