/*
 * Builds the value that starts a connection attempt, maps each phase to the title the picker
 * shows, and hashes log lines. started copies the device's url, label and kind into a fresh value.
 */
#include "core/ConnectionModel.h"

ConnectionProgress ConnectionProgress::started(std::uint64_t attemptID,
                                               const AvailableDevice& device) {
    ConnectionProgress progress;
    progress.attemptID = attemptID;
    progress.phase = Phase::connecting;
    progress.deviceURL = device.url;
    progress.deviceLabel = device.label;
    progress.deviceKind = device.kind;
    progress.message = QStringLiteral("Connecting to ") + device.url;
    progress.startedAt = QDateTime::currentDateTimeUtc();
    // Both times come from separate clock reads, so they can differ slightly.
    progress.updatedAt = QDateTime::currentDateTimeUtc();
    return progress;
}

QString ConnectionProgress::titleOf(Phase phase) {
    switch (phase) {
    case Phase::idle:
        return QStringLiteral("Idle");
    case Phase::connecting:
        return QStringLiteral("Connecting");
    case Phase::connected:
        // The connected phase means the link is up; the title "Connected" is reserved for
        // streaming.
        return QStringLiteral("Sensor Link Established");
    case Phase::discovering:
        return QStringLiteral("Discovering Device Routes");
    case Phase::metadata:
        return QStringLiteral("Loading Metadata");
    case Phase::streaming:
        return QStringLiteral("Connected");
    case Phase::cancelled:
        return QStringLiteral("Connection Canceled");
    case Phase::failed:
        return QStringLiteral("Connection Failed");
    }
    // Reached only for a value outside the enum, and gives an empty title.
    return {};
}

size_t qHash(const LogMessage& value, size_t seed) {
    // The timestamp is hashed on its own and XORed into the combined hash of id, route and
    // message.
    return qHashMulti(seed, value.id, value.route, value.message) ^
           qHashNumber(value.timestampSeconds);
}
