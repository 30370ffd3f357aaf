#pragma once

#include "core/DeviceModel.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

// The state of one connection attempt, as the device picker shows it.
struct ConnectionProgress {
    enum class Phase : std::uint8_t {
        idle,
        connecting,
        connected,
        discovering,
        metadata,
        streaming,
        cancelled,
        failed
    };

    std::uint64_t attemptID = 0;
    Phase phase = Phase::idle;
    QString deviceURL;
    QString deviceLabel;
    QString deviceKind;
    QString message = QStringLiteral("Idle");
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> updatedAt;
    bool didEstablishLink = false;
    bool didLoadMetadata = false;
    bool didReceiveStreamValues = false;
    bool didReceiveRPCReply = false;
    std::int64_t deviceCount = 0;
    std::int64_t streamCount = 0;
    std::int64_t streamColumnCount = 0;
    std::int64_t rpcCount = 0;
    std::int64_t readableRPCCount = 0;
    std::int64_t rpcReplyCount = 0;
    std::int64_t rpcFailureCount = 0;
    std::int64_t streamValueCount = 0;

    // A default-constructed value is the resting value (attempt 0, idle, "Idle").
    static ConnectionProgress resting() { return {}; }
    // The value that starts an attempt: phase connecting, "Connecting to " + url, both times now.
    static ConnectionProgress started(std::uint64_t attemptID, const AvailableDevice& device);

    QString phaseTitle() const { return titleOf(phase); }
    static QString titleOf(Phase phase);

    friend bool operator==(const ConnectionProgress&, const ConnectionProgress&) = default;
};

// One log line that a device sent. Every appended line gets a new id, so two lines with the
// same text are still different lines.
struct LogMessage {
    QUuid id;
    QString route;
    double timestampSeconds = 0;
    QString message;

    friend bool operator==(const LogMessage&, const LogMessage&) = default;
};

size_t qHash(const LogMessage& value, size_t seed = 0);
