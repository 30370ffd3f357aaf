/*
 * Numbers each sent call from a counter that starts at 1, keeps unanswered calls by request id,
 * and keeps for each setting id the number of the call whose answer is showing. An answer's call
 * is compared with that number through isOlderThanShown and recorded with showsAnswerTo. Ending a
 * connection marks every pending call and forgets what is shown.
 */
#include "session/SettingCallOrder.h"

void SettingCallOrder::sent(const QString& requestId, const QString& rpcId) {
    // insert_or_assign means a request id sent twice keeps only its newer number.
    unanswered_.insert_or_assign(requestId, Call{rpcId, nextOrder_++, false});
}

std::optional<SettingCallOrder::Call> SettingCallOrder::answered(const QString& requestId) {
    const auto it = unanswered_.find(requestId);
    if (it == unanswered_.end())
        return std::nullopt;
    Call call = std::move(it->second);
    unanswered_.erase(it);
    return call;
}

std::optional<std::uint64_t> SettingCallOrder::orderOf(const QString& requestId) const {
    const auto it = unanswered_.find(requestId);
    if (it == unanswered_.end() || it->second.ofEndedConnection)
        return std::nullopt;
    return it->second.order;
}

bool SettingCallOrder::isOlderThanShown(const Call& call) const {
    const auto it = shownOrder_.find(call.rpcId);
    return it != shownOrder_.end() && call.order < it->second;
}

void SettingCallOrder::showsAnswerTo(const Call& call) {
    shownOrder_[call.rpcId] = call.order;
}

void SettingCallOrder::connectionEnded() {
    // Kept until answered, so a late answer is known as the ended connection's.
    for (auto& [requestId, call] : unanswered_)
        call.ofEndedConnection = true;
    shownOrder_.clear();
}
