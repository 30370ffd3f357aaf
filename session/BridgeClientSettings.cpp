// Setting calls, the value cache with its revisions, and the readback after writes.
#include "session/BridgeClient.h"

#include "core/CorvaneConsole.h"
#include "session/SettingArgumentParser.h"

#include <chrono>
#include <utility>

namespace {

// The minimum gap between two readbacks of one setting, counted from the previous readback's send.
constexpr auto readbackSpacing = std::chrono::seconds(2);
// How long a write waits for the device's answer before the setting shows again what the device
// confirmed. A device answers within a fraction of a second, its slowest answers (a capture)
// take a few; 5 s is well past them and past the 2 s spacing of a setting's readbacks.
constexpr auto writeAnswerWait = std::chrono::seconds(5);

// Text for the call log line.
QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Turns a parsed argument into the value kept for previews and fallbacks. A nullopt here means a
// write records no written value and shows no preview.
std::optional<JSONValue> jsonValueOf(const SettingArgument& argument) {
    if (const auto* text = std::get_if<QString>(&argument))
        return JSONValue::string(*text);
    if (const auto* number = std::get_if<double>(&argument))
        return JSONValue::number(*number);
    if (const auto* i = std::get_if<std::int64_t>(&argument))
        return JSONValue::number(double(*i));
    if (const auto* u = std::get_if<std::uint64_t>(&argument))
        return JSONValue::number(double(*u));
    return std::nullopt; // bools are never previewed
}

// A capture is recognized by either its base argument type or its name suffix.
bool isCapture(const RpcInfo& info) {
    return info.baseArgType() == u"capture" || info.name.endsWith(QLatin1StringView(".capture"));
}

} // namespace

// Actions are writable, have metadata, and take a unit argument.
bool BridgeClient::isAction(const RpcInfo& info) {
    return info.writable && info.hasMetadata() && info.baseArgType() == u"unit";
}

// Only the first device with the route is searched, so a later device with the same route is never
// reached.
std::optional<RpcInfo> BridgeClient::rpc(const QString& route, const QString& name) const {
    for (const DeviceInfo& device : devices_) {
        if (device.route != route)
            continue;
        for (const RpcInfo& info : device.rpcs)
            if (info.name == name)
                return info;
        return std::nullopt;
    }
    return std::nullopt;
}

// Searches all devices for the first setting whose id matches.
std::optional<RpcInfo> BridgeClient::rpc(const QString& rpcId) const {
    for (const DeviceInfo& device : devices_)
        for (const RpcInfo& info : device.rpcs)
            if (info.id() == rpcId)
                return info;
    return std::nullopt;
}

// Nullopt when the text does not parse for the setting's base type, or when the argument has no
// JSON form.
std::optional<JSONValue> BridgeClient::rpcValue(const RpcInfo& info, const QString& text) const {
    const std::optional<SettingArgument> argument = parseSettingArgument(info.baseArgType(), text);
    if (!argument)
        return std::nullopt;
    return jsonValueOf(*argument);
}

// Falls back to previousDevices_ only while awaitingDevices_ is set.
std::optional<RpcInfo> BridgeClient::rpcOrLastConfirmed(const QString& rpcId) const {
    if (std::optional<RpcInfo> info = rpc(rpcId))
        return info;
    if (!awaitingDevices_)
        return std::nullopt;
    for (const DeviceInfo& device : previousDevices_)
        for (const RpcInfo& info : device.rpcs)
            if (info.id() == rpcId)
                return info;
    return std::nullopt;
}

bool BridgeClient::canReachSetting(const QString& rpcId) const {
    return !deviceLinkClosed_ && !isInspectionMode_ && rpc(rpcId).has_value();
}

// A request id is made and returned even for a call that is not sent.
QString BridgeClient::callRpc(const RpcInfo& info, const std::optional<QString>& argumentText,
                              bool optimisticallyUpdate) {
    const QString requestId = newRequestID();
    if (!canReachSetting(info.id())) {
        // A call that must fail is not sent; the user is told once while it stays so.
        if (!std::exchange(reportedUnreachableCall_, true))
            appendError(info.route + u' ' + info.name +
                        QStringLiteral(": not sent, the device is not connected"));
        return requestId;
    }
    std::optional<RpcArgument> argument;
    if (argumentText)
        argument = parseSettingArgument(info.baseArgType(), *argumentText);
    // Only parsed text makes a write. latestWriteRequestIDByRPCID_ is overwritten by each new
    // write, which is how answers to older writes are later told apart from the newest.
    if (argument) {
        writeRPCIDByRequestID_[requestId] = info.id();
        latestWriteRequestIDByRPCID_[info.id()] = requestId;
        const std::optional<JSONValue> written = jsonValueOf(*argument);
        if (written)
            writtenValueByRequestID_.insert_or_assign(requestId, *written);
        if (optimisticallyUpdate && written)
            enqueueRPCPreviewValue(info.route, info.name, *written);
    } else if (argumentText && info.writable) {
        // The text goes out as a read (its answer shows the device's value again); the user
        // learns why nothing was written.
        const QString reason = unreadableSettingTextReason(info.baseArgType(), *argumentText);
        if (!reason.isEmpty()) {
            appendError(info.route + u' ' + info.name + QStringLiteral(": ") + reason);
            showSettingNotSet(info.id(), info.name, reason);
        }
    }
    CorvaneConsole::writeLine(
        QStringLiteral("[rpc-call] "),
        (argument ? QStringLiteral("WRITE") : QStringLiteral("READ")) + QStringLiteral(" route=") +
            info.route + QStringLiteral(" name=") + info.name + QStringLiteral(" argType=") +
            info.argType + QStringLiteral(" readable=") + boolText(info.readable) +
            QStringLiteral(" writable=") + boolText(info.writable) +
            QStringLiteral(" hasMetadata=") + boolText(info.hasMetadata()) +
            QStringLiteral(" isAction=") + boolText(isAction(info)));
    // Registered in the call order before sending, so its answer can be ranked against other calls
    // to the setting.
    settingCallOrder_.sent(requestId, info.id());
    // Without a runtime nothing is sent, so no answer will come either: the call still waits.
    if (rpcAwaitingReplySince_.try_emplace(info.id(), scheduler_.now()).second)
        emit rpcCallStateChanged();
    if (runtime_)
        runtime_->callRpc(requestId, info.route, info.name, argument);
    // Only writes get the no-answer timeout.
    if (argument)
        scheduleGuarded(writeAnswerWait, [this, info, requestId] { noAnswerToWrite(info, requestId); });
    return requestId;
}

void BridgeClient::noAnswerToWrite(const RpcInfo& info, const QString& requestId) {
    const QString rpcId = info.id();
    // Answered, replaced by a newer write (which waits on its own), or gone with its link.
    if (!isLatestWrite(rpcId, requestId) || !settingCallOrder_.orderOf(requestId) ||
        deviceLinkClosed_)
        return;
    // Said like a refusal, so every control of the setting gives up what it showed early; the
    // write stays the newest, so an answer that still comes shows what the device took.
    const QString reason = QStringLiteral("the device did not answer");
    // The reply revision is bumped with the reason, which also ends the setting's waiting state.
    bumpRPCReplyRevision(rpcId, reason);
    appendError(info.route + u' ' + info.name + QStringLiteral(": ") + reason);
    showSettingFailure(rpcId, info.name + QStringLiteral(": ") + reason);
    if (pendingRPCPreviewValues_.count(rpcId))
        return; // a newer value is about to show
    const auto confirmed = deviceValuesBeforePreview_.find(rpcId);
    if (confirmed == deviceValuesBeforePreview_.end())
        return;
    const RPCValueUpdate deviceValue = confirmed->second;
    deviceValuesBeforePreview_.erase(confirmed);
    applyRPCValues({deviceValue});
}

// The device's value is snapshotted only before the first preview, so repeated previews keep the
// value the device last confirmed. It is snapshotted only when the setting currently has a value.
// Later previews of one setting replace earlier ones, and one zero-delay flush serves them all.
void BridgeClient::enqueueRPCPreviewValue(const QString& route, const QString& name,
                                          const JSONValue& value) {
    const QString rpcId = RpcInfo::rpcSettingId(route, name);
    if (!deviceValuesBeforePreview_.count(rpcId))
        if (const std::optional<RpcInfo> info = rpc(route, name); info && info->value)
            deviceValuesBeforePreview_.emplace(rpcId, RPCValueUpdate{route, name, *info->value});
    pendingRPCPreviewValues_.insert_or_assign(rpcId, RPCValueUpdate{route, name, value});
    if (isRPCPreviewFlushScheduled_)
        return;
    isRPCPreviewFlushScheduled_ = true;
    scheduleGuarded(Clock::zero(), [this] { flushRPCPreviewValues(); });
}

void BridgeClient::flushRPCPreviewValues() {
    // The flag is cleared first, so a preview queued while this flush applies schedules a new
    // flush.
    isRPCPreviewFlushScheduled_ = false;
    std::vector<RPCValueUpdate> updates;
    for (auto& [id, update] : pendingRPCPreviewValues_)
        updates.push_back(std::move(update));
    pendingRPCPreviewValues_.clear();
    applyRPCValues(updates);
}

// Works on a copy of the device list. A value equal to the current one is skipped. A later update
// for the same setting in the batch wins. The list is replaced, and revisions bumped, only when
// something changed.
void BridgeClient::applyRPCValues(const std::vector<RPCValueUpdate>& updates) {
    if (updates.empty())
        return;
    std::vector<DeviceInfo> devices = devices_;
    std::set<QString> changed;
    for (const RPCValueUpdate& update : updates) {
        for (DeviceInfo& device : devices) {
            if (device.route != update.route)
                continue;
            for (RpcInfo& info : device.rpcs) {
                if (info.name != update.name)
                    continue;
                if (info.value && *info.value == update.value)
                    continue;
                info.value = update.value;
                changed.insert(info.id());
            }
        }
    }
    if (changed.empty())
        return;
    setDevices(std::move(devices));
    bumpRPCValueRevisions(changed);
}

// Each changed setting gets its own revision; the shared token moves once per batch.
void BridgeClient::bumpRPCValueRevisions(const std::set<QString>& rpcIds) {
    for (const QString& id : rpcIds)
        rpcValueRevisions_[id] += 1; // a missing entry starts at 0, so the first bump gives 1
    publish(rpcValueChangeToken_, rpcValueChangeToken_ + 1,
            &BridgeClient::rpcValueChangeTokenChanged);
}

// A reply ends the wait, sets or clears the setting's reply error, and advances both the setting's
// revision and the shared token.
void BridgeClient::bumpRPCReplyRevision(const QString& rpcId, const std::optional<QString>& error) {
    rpcAwaitingReplySince_.erase(rpcId);
    if (error)
        rpcReplyErrors_.insert_or_assign(rpcId, *error);
    else
        rpcReplyErrors_.erase(rpcId);
    rpcReplyRevisions_[rpcId] += 1;
    publish(rpcReplyChangeToken_, rpcReplyChangeToken_ + 1,
            &BridgeClient::rpcReplyChangeTokenChanged);
    emit rpcCallStateChanged();
}

void BridgeClient::handleRpcResult(const RpcResultEvent& event) {
    // answered consumes the call's order record. Answers for an ended connection are dropped
    // before any other bookkeeping.
    const std::optional<SettingCallOrder::Call> call = settingCallOrder_.answered(event.requestId);
    if (call && call->ofEndedConnection)
        return; // its device is gone, whatever device is connected now
    if (connectionRPCReadbackRequestIDs_.erase(event.requestId) > 0)
        markConnectionRPCReply(event.ok);

    // The write's setting id and written value are taken out of their maps, so each answer uses
    // them once.
    std::optional<QString> written;
    if (const auto it = writeRPCIDByRequestID_.find(event.requestId);
        it != writeRPCIDByRequestID_.end()) {
        written = it->second;
        writeRPCIDByRequestID_.erase(it);
    }
    std::optional<JSONValue> writtenValue;
    if (const auto it = writtenValueByRequestID_.find(event.requestId);
        it != writtenValueByRequestID_.end()) {
        writtenValue = std::move(it->second);
        writtenValueByRequestID_.erase(it);
    }
    // Releases the setting's newest-write entry only if this answer is for it, then schedules a
    // readback of the device's value.
    const auto release = [this, &event](const QString& rpcId) {
        const auto it = latestWriteRequestIDByRPCID_.find(rpcId);
        if (it == latestWriteRequestIDByRPCID_.end() || it->second != event.requestId)
            return;
        latestWriteRequestIDByRPCID_.erase(it);
        scheduleRPCReadbackAfterWrite(rpcId);
    };

    if (!event.ok) {
        // Computed before release, which erases the entry this check needs.
        const bool answersNewestWrite = written && isLatestWrite(*written, event.requestId);
        if (written)
            release(*written);
        const QString error = event.error.value_or(QStringLiteral("RPC failed"));
        if (event.route && event.name) {
            const QString rpcId = RpcInfo::rpcSettingId(*event.route, *event.name);
            bumpRPCReplyRevision(rpcId, error);
            appendError(*event.route + u' ' + *event.name + QStringLiteral(": ") + error);
            // The device kept its value: a refused write leaves no preview of it showing.
            if (!written || (answersNewestWrite && *written == rpcId))
                restoreDeviceValueAfterFailure(rpcId);
            if (answersNewestWrite && *written == rpcId)
                showSettingNotSet(rpcId, *event.name, error);
        } else {
            appendError(error);
        }
        return;
    }
    // A successful answer without route or name only releases the write; no reply revision is
    // bumped.
    if (!event.route || !event.name) {
        if (written)
            release(*written);
        return;
    }
    const QString rpcId = RpcInfo::rpcSettingId(*event.route, *event.name);
    bool answersNewestWrite = false;
    // Three cases for this setting's write. With no newest-write entry, a newer write was already
    // answered. If the entry names another request, this write was replaced. Otherwise this
    // answers the newest write.
    if (written && *written == rpcId) {
        const auto it = latestWriteRequestIDByRPCID_.find(rpcId);
        if (it == latestWriteRequestIDByRPCID_.end())
            return; // a newer write was answered already
        if (it->second != event.requestId) {
            // A write a newer one replaced: the device took it, so it is what shows again if
            // the newer write is refused.
            keepTakenWriteAsFallback(rpcId, call, event.value, writtenValue);
            return;
        }
        latestWriteRequestIDByRPCID_.erase(it);
        scheduleRPCReadbackAfterWrite(rpcId);
        answersNewestWrite = true;
        clearSettingNotSet(rpcId);
    } else if (written) {
        release(*written);
    }
    bumpRPCReplyRevision(rpcId);
    const bool carriesValue = event.value && !event.value->isNull();
    // A newest write whose answer carries no value updates the fallback to the written value.
    if (answersNewestWrite && !carriesValue && writtenValue)
        if (const auto it = deviceValuesBeforePreview_.find(rpcId);
            it != deviceValuesBeforePreview_.end())
            it->second.value = *writtenValue; // the device took it: the value to fall back on
    if (answersNewestWrite && !carriesValue && call)
        settingCallOrder_.showsAnswerTo(*call); // older answers say less than this one
    if (!event.value)
        return;
    if (answersNewestWrite && event.value->isNull())
        return; // the readback brings the real value
    RPCValueUpdate answered{*event.route, *event.name, *event.value};
    // An answer older than one already shown is dropped. One sent before the newest write still
    // waiting becomes the fallback instead of showing, so the preview stays until the write is
    // answered.
    if (call) {
        if (settingCallOrder_.isOlderThanShown(*call))
            return; // the answer to a call sent after this one is showing
        settingCallOrder_.showsAnswerTo(*call);
        if (isAnsweredBeforeNewestWrite(rpcId, *call)) {
            // The device's value before that write: what shows again if the write is refused.
            deviceValuesBeforePreview_.insert_or_assign(rpcId, std::move(answered));
            return;
        }
    }
    // A shown answer replaces any fallback.
    deviceValuesBeforePreview_.erase(rpcId);
    applyRPCValues({std::move(answered)});
}

// Used only while a fallback exists and the call is not older than what is shown. The device's
// non-null answer is preferred to the written value.
void BridgeClient::keepTakenWriteAsFallback(const QString& rpcId,
                                            const std::optional<SettingCallOrder::Call>& call,
                                            const std::optional<JSONValue>& answered,
                                            const std::optional<JSONValue>& written) {
    const auto fallback = deviceValuesBeforePreview_.find(rpcId);
    if (fallback == deviceValuesBeforePreview_.end() || !call ||
        settingCallOrder_.isOlderThanShown(*call))
        return;
    const std::optional<JSONValue>& taken = answered && !answered->isNull() ? answered : written;
    if (!taken)
        return;
    fallback->second.value = *taken;
    settingCallOrder_.showsAnswerTo(*call);
}

// False when the setting has no write waiting, or when that write's order is no longer known.
bool BridgeClient::isAnsweredBeforeNewestWrite(const QString& rpcId,
                                               const SettingCallOrder::Call& call) const {
    const auto write = latestWriteRequestIDByRPCID_.find(rpcId);
    if (write == latestWriteRequestIDByRPCID_.end())
        return false;
    const std::optional<std::uint64_t> writeOrder = settingCallOrder_.orderOf(write->second);
    return writeOrder && call.order < *writeOrder;
}

bool BridgeClient::isLatestWrite(const QString& rpcId, const QString& requestId) const {
    const auto it = latestWriteRequestIDByRPCID_.find(rpcId);
    return it != latestWriteRequestIDByRPCID_.end() && it->second == requestId;
}

// Message format: "<name> was not set: <reason>".
void BridgeClient::showSettingNotSet(const QString& rpcId, const QString& name,
                                     const QString& reason) {
    showSettingFailure(rpcId, name + QStringLiteral(" was not set: ") + reason);
}

// The status that was showing is saved to restore later. Example: status "Ready", failure A, then
// failure B while A shows. B saves "Ready", not A's message, so clearing B returns to "Ready".
void BridgeClient::showSettingFailure(const QString& rpcId, const QString& message) {
    // A second failure in a row keeps the status from before the first.
    const bool showsFailure = settingNotSet_ && status_ == settingNotSet_->message;
    SettingNotSet next{rpcId, message, status_, statusState_};
    if (showsFailure) {
        next.previousStatus = settingNotSet_->previousStatus;
        next.previousStatusState = settingNotSet_->previousStatusState;
    }
    settingNotSet_ = std::move(next);
    setStatus(message);
    setStatusState(QStringLiteral("error"));
}

// The fields' keys are kept apart from setting ids, so neither ends the other's message.
void BridgeClient::showFieldNotSet(const QString& key, const QString& name, const QString& reason) {
    showSettingNotSet(QStringLiteral("field:") + key, name, reason);
}

void BridgeClient::clearFieldNotSet(const QString& key) {
    clearSettingNotSet(QStringLiteral("field:") + key);
}

// Only the failure now recorded for this id is cleared. The record is dropped even when the status
// bar no longer shows it.
void BridgeClient::clearSettingNotSet(const QString& rpcId) {
    if (!settingNotSet_ || settingNotSet_->rpcId != rpcId)
        return;
    const SettingNotSet shown = *std::exchange(settingNotSet_, std::nullopt);
    // Only while nothing newer has taken the status bar.
    if (status_ != shown.message || statusState_ != u"error")
        return;
    setStatus(shown.previousStatus);
    setStatusState(shown.previousStatusState);
}

void BridgeClient::restoreDeviceValueAfterFailure(const QString& rpcId) {
    // A write still on its way, or a preview about to be shown, brings a newer value.
    if (latestWriteRequestIDByRPCID_.count(rpcId) || pendingRPCPreviewValues_.count(rpcId))
        return;
    // The snapshot is consumed, so the next preview takes a fresh one.
    const auto it = deviceValuesBeforePreview_.find(rpcId);
    if (it == deviceValuesBeforePreview_.end())
        return;
    const RPCValueUpdate deviceValue = it->second;
    deviceValuesBeforePreview_.erase(it);
    applyRPCValues({deviceValue});
}

// Drops queued previews and returns every snapshotted setting to its confirmed value. A flush
// already scheduled still runs, but finds nothing to apply.
void BridgeClient::showConfirmedValues() {
    pendingRPCPreviewValues_.clear();
    std::vector<RPCValueUpdate> confirmed;
    for (auto& [id, update] : deviceValuesBeforePreview_)
        confirmed.push_back(std::move(update));
    deviceValuesBeforePreview_.clear();
    applyRPCValues(confirmed);
}

// Readable settings with metadata that are not actions get readbacks.
bool BridgeClient::isReadbackCandidate(const std::optional<RpcInfo>& info) const {
    return info && info->readable && info->hasMetadata() && !isAction(*info);
}

// A pending readback is cancelled and replaced. Delay example with 2 s spacing: last readback at
// 10 s and now 11 s gives 1 s; now 13 s gives 0.
void BridgeClient::scheduleRPCReadbackAfterWrite(const QString& rpcId) {
    if (isInspectionMode_ || !isReadbackCandidate(rpc(rpcId)))
        return;
    if (const auto it = pendingRPCReadbackWorkItems_.find(rpcId);
        it != pendingRPCReadbackWorkItems_.end())
        scheduler_.cancel(it->second);
    // The stored token only cancels the outer item. The generation makes an inner task that was
    // already queued for a replaced readback do nothing.
    const std::uint64_t generation = nextRPCReadbackGeneration_;
    nextRPCReadbackGeneration_ += 1;
    pendingRPCReadbackGenerations_[rpcId] = generation;
    Clock delay = Clock::zero();
    if (const auto last = lastRPCReadbackAtByRPCID_.find(rpcId);
        last != lastRPCReadbackAtByRPCID_.end())
        delay = std::max(Clock::zero(), last->second + readbackSpacing - scheduler_.now());
    // The item starts one further main-thread task, so a readback lands at least one turn
    // after its item fires.
    pendingRPCReadbackWorkItems_[rpcId] = scheduleGuarded(delay, [this, rpcId, generation] {
        scheduleGuarded(Clock::zero(), [this, rpcId, generation] {
            performScheduledRPCReadback(rpcId, generation);
        });
    });
}

void BridgeClient::performScheduledRPCReadback(const QString& rpcId, std::uint64_t generation) {
    // Entries are cleared before the call, so a write answered during it schedules afresh. Mode
    // and candidacy are checked again because either may have changed while the readback waited.
    const auto it = pendingRPCReadbackGenerations_.find(rpcId);
    if (it == pendingRPCReadbackGenerations_.end() || it->second != generation)
        return;
    pendingRPCReadbackWorkItems_.erase(rpcId);
    pendingRPCReadbackGenerations_.erase(it);
    const std::optional<RpcInfo> info = rpc(rpcId);
    if (isInspectionMode_ || !isReadbackCandidate(info))
        return;
    lastRPCReadbackAtByRPCID_[rpcId] = scheduler_.now();
    // A read with no argument text, so no preview is queued.
    callRpc(*info, std::nullopt, true);
}

// Cleared generations make any inner task already queued return without reading. Cleared times let
// the next readback go without spacing.
void BridgeClient::clearRPCReadbackState() {
    for (const auto& [id, token] : pendingRPCReadbackWorkItems_)
        scheduler_.cancel(token);
    pendingRPCReadbackWorkItems_.clear();
    pendingRPCReadbackGenerations_.clear();
    lastRPCReadbackAtByRPCID_.clear();
}

// Loads every readable setting with a known, non-empty type that is not "missing". Captures are
// skipped, as are writable settings with a unit argument, whether or not they have metadata.
void BridgeClient::loadReadableRPCs() {
    if (isInspectionMode_ || deviceLinkClosed_)
        return;
    std::vector<RpcInfo> readable;
    for (const DeviceInfo& device : devices_) {
        for (const RpcInfo& info : device.rpcs) {
            const QString type = info.argType.trimmed();
            if (info.readable && !info.unknown && !type.isEmpty() && type != u"missing" &&
                !isCapture(info) && !(info.writable && info.baseArgType() == u"unit"))
                readable.push_back(info);
        }
    }
    if (readable.empty())
        return;
    if (CorvaneConsole::isDebugEnabled())
        CorvaneConsole::writeLine(QStringLiteral("[Corvane] loading "),
                                  QString::number(readable.size()) +
                                      QStringLiteral(" readable RPC value(s)"));
    // Request ids are tracked for the connection's readback count only while a connection is
    // active.
    for (const RpcInfo& info : readable) {
        const QString requestId = callRpc(info, std::nullopt, true);
        if (isConnectionActive())
            connectionRPCReadbackRequestIDs_.insert(requestId);
    }
}
