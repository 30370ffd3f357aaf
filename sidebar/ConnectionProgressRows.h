#pragma once

#include "core/ConnectionModel.h"

#include <QString>

#include <vector>

// The five-step checklist of one connection attempt, as a pure function of the progress.
enum class ConnectionProgressRowState { waiting, active, complete, skipped, failed };

struct ConnectionProgressRow {
    QString title;
    QString detail;
    ConnectionProgressRowState state = ConnectionProgressRowState::waiting;

    friend bool operator==(const ConnectionProgressRow&, const ConnectionProgressRow&) = default;
};

// What the panel's header shows beside the phase title.
enum class ConnectionProgressIndicator { busy, failed, done };

namespace ConnectionProgressRows {

bool isRunning(ConnectionProgress::Phase phase);
ConnectionProgressIndicator indicator(const ConnectionProgress& progress);
// "Link", "Stream Metadata", "Settings Metadata", "Command Replies", "Stream Data".
std::vector<ConnectionProgressRow> rows(const ConnectionProgress& progress);
QString symbolName(ConnectionProgressRowState state);

} // namespace ConnectionProgressRows
