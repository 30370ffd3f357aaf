// Logging, saved-log inspection and playback, export, view-data copies and device log lines.
#include "session/BridgeClient.h"

#include "core/CorvaneConsole.h"
#include "core/UserDefaults.h"
#include "session/RememberedDeviceURLs.h"

#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

// Only finite positive values count. Zero, negative values, NaN and infinity become nullopt.
std::optional<double> timeReference(std::optional<double> value) {
    if (value && std::isfinite(*value) && *value > 0)
        return value;
    return std::nullopt;
}

QString fileName(const QString& path) {
    return RememberedDeviceURLs::lastPathComponent(path);
}

// Whitespace, control characters and format characters such as zero-width marks are stripped.
bool isTrimmedAway(QChar c) {
    const QChar::Category category = c.category();
    return c.isSpace() || category == QChar::Other_Control || category == QChar::Other_Format;
}

// Only the two ends are stripped, and the characters inside are kept. For example, "\n  low
// battery \t" becomes "low battery", and a message of only such characters becomes empty.
QString trimmedMessage(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmedAway(text.at(start)))
        ++start;
    while (end > start && isTrimmedAway(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// The bounds for the number of kept device log lines, and the limit used when no usable value is
// stored.
constexpr std::int64_t minLogMessageLimit = 1;
constexpr std::int64_t maxLogMessageLimit = 100000;
constexpr std::int64_t defaultLogMessageLimit = 100;

} // namespace

void BridgeClient::resetLogTiming() {
    publish(logStartSeconds_, std::nullopt, &BridgeClient::logStartSecondsChanged);
    publish(logElapsedSeconds_, std::nullopt, &BridgeClient::logElapsedSecondsChanged);
    publish(logTimeReferenceStartSeconds_, std::nullopt,
            &BridgeClient::logTimeReferenceStartSecondsChanged);
}

// A missing path or a file that does not exist reports 0 bytes and clears the log timing. A size
// is never reported below 0.
void BridgeClient::updateLogFileSize(const std::optional<QString>& path) {
    const QFileInfo info(path.value_or(QString()));
    if (!path || !info.exists()) {
        publish(logBytes_, quint64(0), &BridgeClient::logBytesChanged);
        resetLogTiming();
        return;
    }
    publish(logBytes_, quint64(std::max<qint64>(0, info.size())), &BridgeClient::logBytesChanged);
}

// Starting needs both enabled and a path. Enabled without a path falls through to the stop branch.
// A log start is awaited only when a runtime exists to be told.
void BridgeClient::setLogging(bool enabled, const std::optional<QString>& logPath) {
    startIfNeeded();
    if (enabled && logPath) {
        updateLogFileSize(logPath);
        resetLogTiming();
        publish(logPackets_, quint64(0), &BridgeClient::logPacketsChanged);
        publish(logSerializeErrors_, quint64(0), &BridgeClient::logSerializeErrorsChanged);
        if (runtime_) {
            logStartAwaited_ = true;
            runtime_->setLogging(true, logPath);
        }
        return;
    }
    coreIsLogging_ = false; // what the core says next about logging is this stop
    logStartAwaited_ = false;
    if (runtime_)
        runtime_->setLogging(false, std::nullopt);
    publish(logBytes_, quint64(0), &BridgeClient::logBytesChanged);
    publish(logPackets_, quint64(0), &BridgeClient::logPacketsChanged);
    publish(logSerializeErrors_, quint64(0), &BridgeClient::logSerializeErrorsChanged);
    resetLogTiming();
}

// The file's own byte count is preferred over the event's bytes. Marking the revision time here
// makes raiseLogRevisionForLiveFrame wait its 500 ms from this event.
void BridgeClient::handleLogProgressEvent(const LogProgressEvent& event) {
    publish(logBytes_, quint64(event.fileBytes.value_or(event.bytes)),
            &BridgeClient::logBytesChanged);
    publish(logStartSeconds_, event.startSeconds, &BridgeClient::logStartSecondsChanged);
    publish(logElapsedSeconds_, event.elapsedSeconds, &BridgeClient::logElapsedSecondsChanged);
    publish(logTimeReferenceStartSeconds_, timeReference(event.timeReferenceStart),
            &BridgeClient::logTimeReferenceStartSecondsChanged);
    publish(logPackets_, quint64(event.packets), &BridgeClient::logPacketsChanged);
    publish(logSerializeErrors_, quint64(event.serializeErrors.value_or(0)),
            &BridgeClient::logSerializeErrorsChanged);
    lastLogRevisionMark_ = scheduler_.now();
    setLogRevision(logRevision_ + 1);
}

void BridgeClient::beginInspection() {
    setIsInspectionMode(true);
    setIsPlotPaused(true);
}

// Inspection and pause are set first, so frames from the log are applied as they arrive. The
// devices are cleared with the link marked closed and nothing awaited, so no previous device list
// is kept. The event gate is armed before the runtime opens the log, and the current panes are
// sent after it.
void BridgeClient::openLogFile(const QString& path) {
    startIfNeeded();
    beginInspection();
    setRpcCacheNeedsReload(false);
    publish(logMessages_, std::vector<LogMessage>{}, &BridgeClient::logMessagesChanged);
    clearRPCReadbackState();
    clearStreamDisplayValues();
    updateLogFileSize(path);
    resetLogTiming();
    setLivePlotStartSeconds(std::nullopt);
    publish(logPackets_, quint64(0), &BridgeClient::logPacketsChanged);
    publish(logSerializeErrors_, quint64(0), &BridgeClient::logSerializeErrorsChanged);
    resetPlotPanes();
    awaitingDevices_ = false;
    previousDevices_.clear();
    setDeviceLinkClosed(true);
    setDevices({});
    clearPlotOutput();
    publish(playbackStart_, 0.0, &BridgeClient::playbackStartChanged);
    publish(playbackEnd_, 0.0, &BridgeClient::playbackEndChanged);
    publish(playbackPosition_, 0.0, &BridgeClient::playbackPositionChanged);
    clearPlotStoreViewportEnd();
    setLinkStatusState(QStringLiteral("loading"));
    setStatusNamingLog(QStringLiteral("Loading ") + fileName(path));
    if (runtime_) {
        eventGate_.expectLogOpen();
        runtime_->openLog(path);
        runtime_->setPlotPanes(plotPanes_);
    }
}

// The store is written only when it holds no end or a different one. A NaN position never compares
// equal, so it is always written.
void BridgeClient::setLatestViewportEndIfDifferent(double position) {
    const std::optional<double> current = plotFrames_->latestViewportEnd();
    if (!current || !(*current == position))
        plotFrames_->setLatestViewportEnd(position);
}

// The start is the recording start if there is one, and otherwise a finite playback start. The
// elapsed time never goes below 0, and it is left as it was when there is no start or the end is
// not finite. For example, start 10 and end 25 give 15, and end 5 gives 0.
void BridgeClient::handlePlaybackEvent(const PlaybackEvent& event) {
    setIsInspectionMode(true);
    setIsPlotPaused(true);
    publish(playbackStart_, event.start, &BridgeClient::playbackStartChanged);
    publish(playbackEnd_, event.end, &BridgeClient::playbackEndChanged);
    publish(playbackPosition_, event.position, &BridgeClient::playbackPositionChanged);
    setLatestViewportEndIfDifferent(event.position);
    std::optional<double> start;
    if (event.recordingStart)
        start = event.recordingStart;
    else if (std::isfinite(event.start))
        start = event.start;
    publish(logStartSeconds_, start, &BridgeClient::logStartSecondsChanged);
    publish(logTimeReferenceStartSeconds_, timeReference(event.timeReferenceStart),
            &BridgeClient::logTimeReferenceStartSecondsChanged);
    if (logStartSeconds_ && std::isfinite(event.end)) {
        const double elapsed = event.end - *logStartSeconds_;
        publish(logElapsedSeconds_, std::optional<double>(elapsed > 0 ? elapsed : 0.0),
                &BridgeClient::logElapsedSecondsChanged);
    }
}

// The lower bound keeps at least one window of data before the slider's position. For example,
// start 0, end 100 and a 30 s window give [30, 100]. With end 20, it gives [20, 20]. An empty or
// reversed range gives [0, 0].
std::pair<double, double> BridgeClient::playbackSliderRange() const {
    if (playbackEnd_ > playbackStart_)
        return {std::min(playbackEnd_, playbackStart_ + maximumWindowSeconds()), playbackEnd_};
    return {0.0, 0.0};
}

// Ignored outside inspection mode. The position is clamped into the slider range. A NaN fails the
// comparison and becomes the lower bound. With the range [30, 100], 10 becomes 30 and 150 becomes
// 100.
void BridgeClient::setPlaybackPosition(double seconds) {
    if (!isInspectionMode_)
        return;
    const auto [lower, upper] = playbackSliderRange();
    double position = seconds;
    if (!(position > lower))
        position = lower;
    if (upper < position)
        position = upper;
    publish(playbackPosition_, position, &BridgeClient::playbackPositionChanged);
    setLatestViewportEndIfDifferent(position);
    if (runtime_)
        runtime_->setPlayback(position);
}

// The status changes even with no runtime, but only a request that reaches the runtime is recorded
// as a running export under its request ID.
void BridgeClient::exportLog(const QString& sourcePath, const QString& destinationPath,
                             ExportFormat format) {
    startIfNeeded();
    const QString requestId = newRequestID();
    setStatusState(QStringLiteral("exporting"));
    setStatusNamingLog(
        QStringLiteral("Exporting ") + fileName(sourcePath) + QStringLiteral(" as ") +
        (format == ExportFormat::csv ? QStringLiteral("CSV") : QStringLiteral("HDF5")));
    if (runtime_) {
        runningExports_[requestId] = destinationPath;
        runtime_->exportLog(requestId, sourcePath, destinationPath, format);
        emit runningExportsChanged();
    }
}

// Only an export that was recorded as running changes the list and emits its signal.
void BridgeClient::handleExportResult(const ExportResultEvent& event) {
    if (runningExports_.erase(event.requestId) > 0)
        emit runningExportsChanged();
    if (event.ok) {
        const QString name =
            event.outputPath ? fileName(*event.outputPath) : QStringLiteral("export");
        // A CSV row holds one instant of every stream; the HDF5 count is of each stream's own
        // samples, added up.
        const QString unit = event.format == ExportFormat::hdf5 ? QStringLiteral(" sample(s)")
                                                                : QStringLiteral(" row(s)");
        const QString amount =
            event.rows ? QString::number(*event.rows) + unit : QStringLiteral("data");
        const QString exported =
            QStringLiteral("Exported ") + amount + QStringLiteral(" to ") + name;
        // An error beside a success: the file holds only what could be read of the log, and
        // must not read as the whole of it.
        if (event.error && !event.error->isEmpty()) {
            const QString report =
                exported + QStringLiteral(", only part of the log. ") + *event.error;
            const QString message = userFacing(report);
            CorvaneConsole::writeLine(QStringLiteral("[Corvane] rust export error: "), message);
            appendError(message);
            setStatusNamingLog(report);
            setStatusState(QStringLiteral("error"));
            return;
        }
        setStatus(exported);
        setStatusState(isInspectionMode_ ? QStringLiteral("inspection")
                                         : QStringLiteral("streaming"));
        return;
    }
    const QString report = event.error.value_or(QStringLiteral("Export failed"));
    const QString message = userFacing(report);
    CorvaneConsole::writeLine(QStringLiteral("[Corvane] rust export error: "), message);
    appendError(message);
    setStatusNamingLog(report);
    setStatusState(QStringLiteral("error"));
}

// The pane's current viewport end goes with the request.
void BridgeClient::copyViewData(std::int64_t paneId) {
    if (!runtime_)
        return;
    runtime_->copyViewData(newRequestID(), paneId, plotFrames_->viewportEnd(paneId));
}

// Without a clipboard callback the text is dropped, but success is still reported. A missing row
// count shows as 0.
void BridgeClient::handleViewDataEvent(const ViewDataEvent& event) {
    if (event.ok && event.text) {
        if (clipboard_)
            clipboard_(*event.text);
        setStatus(QStringLiteral("Copied ") + QString::number(event.rows.value_or(0)) +
                  QStringLiteral(" data row(s) to clipboard"));
        setStatusState(isInspectionMode_ ? QStringLiteral("inspection")
                                         : QStringLiteral("streaming"));
        return;
    }
    const QString message = event.error.value_or(QStringLiteral("Failed to copy view data"));
    appendError(message);
    setStatus(message);
    setStatusState(QStringLiteral("error"));
}

// Messages that are empty after trimming are dropped. Each kept line gets a fresh UUID. Trimming
// comes after the append, so one call can emit the signals twice.
void BridgeClient::appendLogMessage(const QString& route, double timestampSeconds,
                                    const QString& message) {
    const QString text = trimmedMessage(message);
    if (text.isEmpty())
        return;
    logMessages_.push_back(LogMessage{QUuid::createUuid(), route, timestampSeconds, text});
    emit logMessagesChanged();
    emit stateChanged();
    trimLogMessages(preferredLogMessageLimit());
}

// Integer values are used as they are. Unsigned 64-bit values are capped at INT64_MAX. Doubles
// count only when they are finite and whole. Any other type, or no value, gives 100. The result is
// then clamped to 1..100000. For example, 0 becomes 1, 2.5 becomes 100 and 250000 becomes 100000.
std::int64_t BridgeClient::preferredLogMessageLimit() {
    const QVariant stored =
        UserDefaults::shared().value(QStringLiteral("view.logMessageLineLimit"));
    std::optional<std::int64_t> limit;
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        limit = stored.toLongLong();
        break;
    case QMetaType::ULongLong:
        limit = std::int64_t(std::min<qulonglong>(stored.toULongLong(), INT64_MAX));
        break;
    case QMetaType::Double: {
        // JSON keeps whole numbers as doubles; only those count as integers.
        const double value = stored.toDouble();
        if (std::isfinite(value) && value == std::trunc(value))
            limit = std::int64_t(std::clamp(value, -9.0e18, 9.0e18));
        break;
    }
    default:
        break;
    }
    return std::clamp(limit.value_or(defaultLogMessageLimit), minLogMessageLimit,
                      maxLogMessageLimit);
}

// The newest `keep` messages stay. For example, 105 messages with a limit of 100 lose the oldest
// 5.
void BridgeClient::trimLogMessages(std::int64_t limit) {
    const auto keep = std::size_t(std::clamp(limit, minLogMessageLimit, maxLogMessageLimit));
    if (logMessages_.size() <= keep)
        return;
    // One change: the oldest surplus goes at once.
    logMessages_.erase(logMessages_.begin(), logMessages_.end() - std::ptrdiff_t(keep));
    emit logMessagesChanged();
    emit stateChanged();
}

// An already empty list emits nothing.
void BridgeClient::clearLogMessages() {
    if (logMessages_.empty())
        return;
    logMessages_.clear();
    emit logMessagesChanged();
    emit stateChanged();
}

std::optional<LogMessage> BridgeClient::latestLogMessage() const {
    if (logMessages_.empty())
        return std::nullopt;
    return logMessages_.back();
}
