#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

// The setting calls a session sent, in the order it sent them, and which of them brought the
// value a setting shows.
//
// Answers do not come back in the order the calls went out (a read may be answered after a
// later write), and the answers of an ended connection may still arrive after a new one began.
// A value is taken only from an answer to a call sent after the one whose answer is showing, and
// never from an answer to a call of an ended connection.
class SettingCallOrder final {
public:
    struct Call {
        QString rpcId;
        std::uint64_t order = 0;
        bool ofEndedConnection = false;
    };

    void sent(const QString& requestId, const QString& rpcId);
    // The call an answer answers, forgotten from now on; nothing for a request never sent here.
    std::optional<Call> answered(const QString& requestId);
    // The place of a call still unanswered.
    std::optional<std::uint64_t> orderOf(const QString& requestId) const;

    // Whether an answer to this call is older than the value the setting shows.
    bool isOlderThanShown(const Call& call) const;
    void showsAnswerTo(const Call& call);

    // Every call still unanswered now belongs to an ended connection.
    void connectionEnded();

private:
    std::uint64_t nextOrder_ = 1;
    std::map<QString, Call> unanswered_;        // by request id
    std::map<QString, std::uint64_t> shownOrder_; // by setting id
};
