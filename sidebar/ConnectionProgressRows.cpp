/*
 * Turns one ConnectionProgress snapshot into the panel's header indicator and five checklist rows:
 * link, stream metadata, settings metadata, command replies and stream data. Each row has a title,
 * a detail text and a state. Every row becomes failed as soon as the phase is failed. Otherwise
 * each state comes from the progress flags, with skipped for steps the loaded metadata shows have
 * nothing to do.
 */
#include "sidebar/ConnectionProgressRows.h"

#include "widgets/SymbolIcons.h"

using Phase = ConnectionProgress::Phase;
using State = ConnectionProgressRowState;

namespace {

// Example: a count of 1 gives "1 stream"; a count of 0 gives "0 streams".
QString counted(std::int64_t count, const char* singular, const char* plural) {
    return QString::number(count) + u' ' + QLatin1String(count == 1 ? singular : plural);
}

// Example: 3 replies for 5 readable settings with 1 failure give "3/5 replies, 1 failed". The
// plural follows the reply count, so a single reply reads "1/5 reply".
QString commandReplyDetail(const ConnectionProgress& p) {
    if (p.didLoadMetadata && p.readableRPCCount == 0)
        return QStringLiteral("Metadata command returned; no readable settings to probe");
    QString text = QString::number(p.rpcReplyCount) + u'/' + QString::number(p.readableRPCCount) +
                   (p.rpcReplyCount == 1 ? QStringLiteral(" reply") : QStringLiteral(" replies"));
    if (p.rpcFailureCount >= 1)
        text +=
            QStringLiteral(", ") + QString::number(p.rpcFailureCount) + QStringLiteral(" failed");
    return text;
}

// Order matters: failed wins, and any reply counts as complete even before metadata. After
// metadata, the row is active while there are readable settings to probe, else skipped.
State commandReplyState(const ConnectionProgress& p, bool failed) {
    if (failed)
        return State::failed;
    if (p.didReceiveRPCReply)
        return State::complete;
    if (p.didLoadMetadata)
        return p.readableRPCCount != 0 ? State::active : State::skipped;
    return State::waiting;
}

QString streamDataDetail(const ConnectionProgress& p) {
    if (p.didLoadMetadata && p.streamColumnCount == 0)
        return QStringLiteral("No stream columns advertised");
    if (p.streamValueCount < 1)
        return QStringLiteral("Waiting for live stream values");
    return QString::number(p.streamValueCount) + (p.streamValueCount == 1
                                                      ? QStringLiteral(" live value")
                                                      : QStringLiteral(" live values"));
}

// The row is active only during the streaming phase; before that, it waits unless the metadata
// shows no columns.
State streamDataState(const ConnectionProgress& p, bool failed) {
    if (failed)
        return State::failed;
    if (p.didReceiveStreamValues)
        return State::complete;
    if (p.didLoadMetadata && p.streamColumnCount == 0)
        return State::skipped;
    if (p.phase == Phase::streaming)
        return State::active;
    return State::waiting;
}

} // namespace

namespace ConnectionProgressRows {

// Only these four phases count as running; streaming, failed and any phase not listed count as
// finished.
bool isRunning(Phase phase) {
    return phase == Phase::connecting || phase == Phase::connected || phase == Phase::discovering ||
           phase == Phase::metadata;
}

// Streaming is not running, so it shows the done checkmark rather than the busy arc.
ConnectionProgressIndicator indicator(const ConnectionProgress& progress) {
    if (isRunning(progress.phase))
        return ConnectionProgressIndicator::busy;
    return progress.phase == Phase::failed ? ConnectionProgressIndicator::failed
                                           : ConnectionProgressIndicator::done;
}

std::vector<ConnectionProgressRow> rows(const ConnectionProgress& p) {
    const bool failed = p.phase == Phase::failed;
    const bool running = isRunning(p.phase);

    // Checked in order: failed, then an established link, then a running phase, else waiting.
    State link = State::waiting;
    if (failed)
        link = State::failed;
    else if (p.didEstablishLink)
        link = State::complete;
    else if (running)
        link = State::active;

    // Both metadata rows share this state, since one metadata load fills both.
    State metadata = failed              ? State::failed
                     : p.didLoadMetadata ? State::complete
                     : running           ? State::active
                                         : State::waiting;
    const QString streamDetail =
        p.didLoadMetadata ? counted(p.streamCount, "stream", "streams") + QStringLiteral(", ") +
                                counted(p.streamColumnCount, "column", "columns")
                          : QStringLiteral("Waiting for stream metadata");
    const QString settingsDetail = p.didLoadMetadata ? counted(p.rpcCount, "setting", "settings")
                                                     : QStringLiteral("Waiting for RPC metadata");
    // The order is fixed because the panel indexes rows by position. The link detail shows the
    // device URL until the link is established.
    return {
        {QStringLiteral("Link"),
         p.didEstablishLink ? QStringLiteral("Sensor connection established") : p.deviceURL, link},
        {QStringLiteral("Stream Metadata"), streamDetail, metadata},
        {QStringLiteral("Settings Metadata"), settingsDetail, metadata},
        {QStringLiteral("Command Replies"), commandReplyDetail(p), commandReplyState(p, failed)},
        {QStringLiteral("Stream Data"), streamDataDetail(p), streamDataState(p, failed)},
    };
}

QString symbolName(ConnectionProgressRowState state) {
    switch (state) {
    case State::waiting:
        return "circle"_symbol;
    case State::active:
        return "arrow.triangle.2.circlepath"_symbol;
    case State::complete:
        return "checkmark.circle.fill"_symbol;
    case State::skipped:
        return "minus.circle.fill"_symbol;
    case State::failed:
        return "xmark.circle.fill"_symbol;
    }
    return {};
}

} // namespace ConnectionProgressRows
