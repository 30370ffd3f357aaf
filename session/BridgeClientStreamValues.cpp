// Stream values: live ones smoothed per column, a saved log's taken as they are; written into
// the devices at most every 0.2 s.
#include "session/BridgeClient.h"

#include "session/BridgeEventProfiler.h"

#include <chrono>
#include <cmath>

namespace {

constexpr auto publishSpacing = std::chrono::milliseconds(200);
constexpr double smoothingSeconds = 0.4;
// A value the device has kept sending (or was the last it sent) for this long is shown as it
// is: the smoothing would approach it for ever (a button released long ago would read
// 8.26e-06, a counter that stopped 25.433 where it sent 49). By then less than 1% of the
// way is left, so the read-out does not visibly jump.
constexpr auto settleAfter = std::chrono::seconds(2);

} // namespace

void BridgeClient::handleStreamValuesEvent(const StreamValuesEvent& event,
                                           const RuntimeEventReceipt& receipt) {
    BridgeEventProfiler::record(
        "streamValues.receive",
        std::uint64_t(std::max<std::int64_t>(0, receipt.profileStartNanos.value_or(0))),
        receipt.byteCount, 0, std::int64_t(event.values.size()), std::nullopt);
    const std::uint64_t start = BridgeEventProfiler::startTime();
    const Clock now = scheduler_.now();
    markConnectionStreamValues(std::int64_t(event.values.size()));
    for (const StreamValueEvent& value : event.values)
        updateSmoothedStreamDisplayValue(value.value, value.key, now);
    if (!pendingStreamDisplaySettle_ && !streamDisplayValues_.empty())
        pendingStreamDisplaySettle_ =
            scheduleGuarded(settleAfter, [this] { settleStreamDisplayValues(); });
    std::int64_t published = 0;
    if (!streamDisplayValues_.empty()) {
        if (lastStreamDisplayPublishAt_ && now - *lastStreamDisplayPublishAt_ < publishSpacing)
            scheduleStreamDisplayFlush(publishSpacing - (now - *lastStreamDisplayPublishAt_));
        else
            published = flushStreamDisplayValues(now);
    }
    BridgeEventProfiler::record("streamValues.apply", start, std::nullopt, 0, published,
                                std::nullopt);
}

void BridgeClient::updateSmoothedStreamDisplayValue(double value, const ColumnKey& key, Clock now) {
    const auto it = streamDisplayValues_.find(key);
    if (it == streamDisplayValues_.end()) {
        streamDisplayValues_.emplace(key, StreamDisplayValue{value, now, value, now});
        return;
    }
    StreamDisplayValue& entry = it->second;
    if (!(value == entry.sent)) {
        entry.sent = value;
        entry.sentSince = now;
    }
    const double dt = std::chrono::duration<double>(now - entry.updatedAt).count();
    entry.updatedAt = now;
    // A saved log's values change only where the playback position moves: blending them
    // would show values between two positions that the log never held.
    if (isInspectionMode_)
        entry.value = value;
    else if (dt > 0 && std::isfinite(value) && std::isfinite(entry.value))
        entry.value = entry.value + (value - entry.value) * (1 - std::exp(-dt / smoothingSeconds));
    else
        entry.value = value;
}

void BridgeClient::scheduleStreamDisplayFlush(Clock delay) {
    if (pendingStreamDisplayFlush_)
        return;
    pendingStreamDisplayFlush_ = scheduleGuarded(std::max(delay, Clock::zero()),
                                                 [this] { flushPendingStreamDisplayValues(); });
}

void BridgeClient::flushPendingStreamDisplayValues() {
    pendingStreamDisplayFlush_.reset();
    if (!streamDisplayValues_.empty())
        flushStreamDisplayValues(scheduler_.now());
}

// Shows every value the device has not changed for settleAfter as it is, and checks again
// when the next one will have stayed that long.
void BridgeClient::settleStreamDisplayValues() {
    pendingStreamDisplaySettle_.reset();
    const Clock now = scheduler_.now();
    bool settled = false;
    std::optional<Clock> next;
    for (auto& [key, display] : streamDisplayValues_) {
        if (display.value == display.sent || !std::isfinite(display.sent))
            continue;
        const Clock due = display.sentSince + settleAfter;
        if (due <= now) {
            display.value = display.sent;
            settled = true;
        } else if (!next || due < *next) {
            next = due;
        }
    }
    if (next)
        pendingStreamDisplaySettle_ =
            scheduleGuarded(*next - now, [this] { settleStreamDisplayValues(); });
    if (!settled)
        return;
    if (lastStreamDisplayPublishAt_ && now - *lastStreamDisplayPublishAt_ < publishSpacing)
        scheduleStreamDisplayFlush(publishSpacing - (now - *lastStreamDisplayPublishAt_));
    else
        flushStreamDisplayValues(now);
}

// Every read-out at the value its column last sent, written now (the stream has ended).
void BridgeClient::publishLastSentStreamValues() {
    if (streamDisplayValues_.empty())
        return;
    for (auto& [key, display] : streamDisplayValues_)
        display.value = display.sent;
    flushStreamDisplayValues(scheduler_.now());
}

std::int64_t BridgeClient::flushStreamDisplayValues(Clock now) {
    if (pendingStreamDisplayFlush_) {
        scheduler_.cancel(*pendingStreamDisplayFlush_);
        pendingStreamDisplayFlush_.reset();
    }
    std::vector<DeviceInfo> devices = devices_;
    std::int64_t changed = 0;
    for (const auto& [key, display] : streamDisplayValues_)
        if (updateColumnDisplayValue(display.value, key, devices))
            ++changed;
    if (changed > 0)
        setDevices(std::move(devices));
    lastStreamDisplayPublishAt_ = now;
    return changed;
}

bool BridgeClient::updateColumnDisplayValue(double value, const ColumnKey& key,
                                            std::vector<DeviceInfo>& devices) {
    const auto position = resolveColumnIndex(key, devices);
    if (!position)
        return false;
    ColumnInfo& column =
        devices[position->device].streams[position->stream].columns[position->column];
    if (column.displayValue && *column.displayValue == value)
        return false;
    column.displayValue = value;
    return true;
}

void BridgeClient::clearStreamDisplayValues() {
    if (pendingStreamDisplayFlush_) {
        scheduler_.cancel(*pendingStreamDisplayFlush_);
        pendingStreamDisplayFlush_.reset();
    }
    if (pendingStreamDisplaySettle_) {
        scheduler_.cancel(*pendingStreamDisplaySettle_);
        pendingStreamDisplaySettle_.reset();
    }
    streamDisplayValues_.clear();
    lastStreamDisplayPublishAt_.reset();
}
