/*
 * Keeps, for every stream that has columns and a positive rate, a ring of its latest samples, and
 * generates new samples as elapsed time grows. reset builds the histories, setHeldSeconds resizes
 * their rings, advance fills them and hands the new rows to a callback, and window and rowsSince
 * read them back. Values that are not in a ring are produced again by sampleValue, so results stay
 * correct whatever the ring size. Histories point into the devices given to reset, so those
 * devices must not move or be freed while the histories are used.
 */
#include "simcore/LiveSignals.h"

#include <algorithm>
#include <cmath>

namespace simcore {
namespace {
// Held beyond the longest window: a log started mid-stream reaches back up to a second, and
// a frame's window may end a tick after the last sample.
constexpr double slackSeconds = 2;
} // namespace

// Serves from the ring only a generated sample among the last `capacity` ones. With nextIndex 1000
// and capacity 300, samples 700..999 come from the ring: slot 100 still holds 700, because sample
// 1000 has not overwritten it yet.
double LiveSignals::History::value(size_t column, uint64_t n) const {
    if (n < nextIndex && nextIndex - n <= capacity)
        return ring[column][static_cast<size_t>(n % capacity)];
    return sampleValue(stream->columns[column], stream->rate, n);
}

size_t LiveSignals::capacityFor(const SimStream& stream) const {
    // A held window longer than reachSeconds is capped at it. For example, 10 s held at 1000 Hz
    // gives ceil(12 * 1000) = 12000 slots per column, and a tiny rate still gets one slot.
    const double seconds = std::min(heldSeconds_, reachSeconds) + slackSeconds;
    return std::max<size_t>(1, static_cast<size_t>(std::ceil(seconds * stream.rate)));
}

void LiveSignals::resize(History& h, size_t capacity) const {
    if (capacity == h.capacity)
        return;
    // Only the newest `capacity` generated samples fit the new ring. They are read through value()
    // while the old ring is still in place, so samples the old ring lacked are generated again.
    const uint64_t first = h.nextIndex > capacity ? h.nextIndex - capacity : 0;
    std::vector<std::vector<double>> ring(h.columns(), std::vector<double>(capacity));
    for (size_t c = 0; c < ring.size(); ++c)
        for (uint64_t n = first; n < h.nextIndex; ++n)
            ring[c][static_cast<size_t>(n % capacity)] = h.value(c, n);
    h.ring = std::move(ring);
    h.capacity = capacity;
}

void LiveSignals::reset(const std::vector<SimDevice>* devices) {
    // Every earlier history is dropped, so sample indexes restart at 0.
    histories_.clear();
    for (const auto& device : *devices) {
        for (const auto& stream : device.streams) {
            // A stream with no columns, or with a zero, negative or NaN rate, gets no history, so
            // find and window treat it as unknown.
            if (stream.columns.empty() || !(stream.rate > 0))
                continue;
            History h;
            h.device = &device;
            h.stream = &stream;
            resize(h, capacityFor(stream));
            histories_.push_back(std::move(h));
        }
    }
}

void LiveSignals::setHeldSeconds(double seconds) {
    // NaN or infinity falls back to 0, which leaves rings holding only the slack.
    heldSeconds_ = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    for (auto& h : histories_)
        resize(h, capacityFor(*h.stream));
}

uint64_t LiveSignals::advance(double elapsed, const RowsCallback& onRows) {
    std::vector<double> rows;
    uint64_t generated = 0;
    for (auto& h : histories_) {
        const double rate = h.stream->rate;
        // Sample n is due once (n + 1) / rate <= elapsed. At 100 Hz and 2.345 s, floor(234.5) =
        // 234, so indexes 0..233 are due. An elapsed time that goes backwards generates nothing.
        const auto target = static_cast<uint64_t>(std::max(0.0, std::floor(elapsed * rate)));
        if (target <= h.nextIndex)
            continue;
        const size_t columns = h.columns();
        const size_t count = static_cast<size_t>(target - h.nextIndex);
        // One buffer is reused across streams. It is row-major, so row i of column c lies at i *
        // columns + c.
        rows.resize(count * columns);
        for (size_t c = 0; c < columns; ++c) {
            const SimColumn& column = h.stream->columns[c];
            auto& ring = h.ring[c];
            size_t slot = static_cast<size_t>(h.nextIndex % h.capacity);
            for (size_t i = 0; i < count; ++i) {
                const double v = sampleValue(column, rate, h.nextIndex + i);
                ring[slot] = v;
                rows[i * columns + c] = v;
                if (++slot == h.capacity)
                    slot = 0;
            }
        }
        // The callback runs before nextIndex moves, so the history it sees still reports the old
        // nextIndex, which equals the firstIndex it is given.
        if (onRows)
            onRows(h, h.nextIndex, rows, count);
        h.nextIndex = target;
        generated += count;
    }
    return generated;
}

void LiveSignals::rowsSince(const History& h, uint64_t fromIndex, std::vector<double>& rows,
                            size_t& rowCount) const {
    const size_t columns = h.columns();
    // A fromIndex at or beyond nextIndex yields no rows. Indexes older than the ring are generated
    // again through value().
    rowCount = fromIndex < h.nextIndex ? static_cast<size_t>(h.nextIndex - fromIndex) : 0;
    rows.resize(rowCount * columns);
    for (size_t i = 0; i < rowCount; ++i)
        for (size_t c = 0; c < columns; ++c)
            rows[i * columns + c] = h.value(c, fromIndex + i);
}

const LiveSignals::History* LiveSignals::find(const std::string& route, uint8_t streamId) const {
    for (const auto& h : histories_)
        if (h.device->route == route && h.stream->streamId == streamId)
            return &h;
    return nullptr;
}

bool LiveSignals::window(const PaneColumn& column, double from, double to,
                         SeriesSamples& out) const {
    const History* h = find(column.route, column.streamId);
    // Returns false only for an unknown stream or column. A known column with nothing in range
    // returns true with empty series.
    if (!h || column.columnIndex >= h->columns())
        return false;
    out.column = column;
    out.sampleRate = h->stream->rate;
    out.t.clear();
    out.v.clear();
    const double rate = h->stream->rate;
    // Sample n lies at (n + 1) / rate: the indexes of [from, to] follow directly.
    const double reach = std::ceil(reachSeconds * rate);
    const double oldest = std::max(0.0, static_cast<double>(h->nextIndex) - reach);
    // Since sample n lies at (n + 1) / rate, n is inside [from, to] when from * rate - 1 <= n <=
    // to * rate - 1. At rate 10, from 1.05 and to 2 give lo = ceil(9.5) = 10 and hi = floor(19) =
    // 19. lo is also held to the reach limit, and hi to the last generated sample.
    const double lo = std::max(std::ceil(from * rate - 1), oldest);
    const double hi = std::min(std::floor(to * rate - 1), static_cast<double>(h->nextIndex) - 1);
    if (!(hi >= lo))
        return true;
    const auto first = static_cast<uint64_t>(lo), last = static_cast<uint64_t>(hi);
    const auto c = static_cast<size_t>(column.columnIndex);
    out.t.reserve(last - first + 1);
    out.v.reserve(last - first + 1);
    // Samples older than the ring are generated again; the rest are copied from the ring,
    // walking its slots without a division per sample.
    const uint64_t held = h->nextIndex > h->capacity ? h->nextIndex - h->capacity : 0;
    uint64_t n = first;
    // Indexes below `held` have been overwritten in the ring. After this loop n is at least
    // `held`, or already past `last`, so the ring walk can start at slot n % capacity.
    for (; n <= last && n < held; ++n) {
        out.t.push_back(sampleTime(*h->stream, n));
        out.v.push_back(sampleValue(h->stream->columns[c], rate, n));
    }
    const std::vector<double>& ring = h->ring[c];
    for (size_t slot = static_cast<size_t>(n % h->capacity); n <= last; ++n) {
        out.t.push_back(sampleTime(*h->stream, n));
        out.v.push_back(ring[slot]);
        if (++slot == h->capacity)
            slot = 0;
    }
    return true;
}

} // namespace simcore
