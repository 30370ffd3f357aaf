#include "simcore/LiveSignals.h"

#include <algorithm>
#include <cmath>

namespace simcore {
namespace {
// Seconds of history kept: the longest window the session allows, plus some slack.
constexpr double keptSeconds = 1100;
} // namespace

void LiveSignals::reset(const std::vector<SimDevice>* devices) {
    histories_.clear();
    for (const auto& device : *devices) {
        for (const auto& stream : device.streams) {
            if (stream.columns.empty() || !(stream.rate > 0))
                continue;
            History h;
            h.device = &device;
            h.stream = &stream;
            h.values.resize(stream.columns.size());
            histories_.push_back(std::move(h));
        }
    }
}

void LiveSignals::advance(double elapsed, const RowsCallback& onRows) {
    std::vector<double> rows;
    for (auto& h : histories_) {
        const double rate = h.stream->rate;
        const auto target = static_cast<uint64_t>(std::max(0.0, std::floor(elapsed * rate)));
        if (target <= h.nextIndex)
            continue;
        const size_t columns = h.values.size();
        const size_t count = static_cast<size_t>(target - h.nextIndex);
        rows.resize(count * columns);
        for (size_t c = 0; c < columns; ++c) {
            auto& values = h.values[c];
            const SimColumn& column = h.stream->columns[c];
            for (size_t i = 0; i < count; ++i) {
                const double v = sampleValue(column, rate, h.nextIndex + i);
                values.push_back(v);
                rows[i * columns + c] = v;
            }
        }
        if (onRows)
            onRows(h, h.nextIndex, rows, count);
        h.nextIndex = target;
        // Drop old samples in large steps so the cost stays amortised.
        const auto keep = static_cast<size_t>(keptSeconds * rate);
        if (h.values[0].size() > 2 * keep) {
            const size_t drop = h.values[0].size() - keep;
            for (auto& values : h.values)
                values.erase(values.begin(), values.begin() + static_cast<ptrdiff_t>(drop));
            h.firstIndex += drop;
        }
    }
}

void LiveSignals::rowsSince(const History& h, uint64_t fromIndex, std::vector<double>& rows,
                            size_t& rowCount) const {
    const uint64_t from = std::max(fromIndex, h.firstIndex);
    rowCount = from < h.nextIndex ? static_cast<size_t>(h.nextIndex - from) : 0;
    const size_t columns = h.values.size();
    rows.resize(rowCount * columns);
    for (size_t i = 0; i < rowCount; ++i)
        for (size_t c = 0; c < columns; ++c)
            rows[i * columns + c] = h.values[c][static_cast<size_t>(from - h.firstIndex) + i];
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
    if (!h || column.columnIndex >= h->values.size())
        return false;
    out.column = column;
    out.sampleRate = h->stream->rate;
    out.t.clear();
    out.v.clear();
    const double rate = h->stream->rate;
    // Sample n lies at (n + 1) / rate: the indexes of [from, to] follow directly.
    const double firstWanted = std::ceil(from * rate - 1);
    const double lastWanted = std::floor(to * rate - 1);
    const double lo = std::max(firstWanted, static_cast<double>(h->firstIndex));
    const double hi = std::min(lastWanted, static_cast<double>(h->nextIndex) - 1);
    if (!(hi >= lo))
        return true;
    const auto first = static_cast<uint64_t>(lo), last = static_cast<uint64_t>(hi);
    const auto& values = h->values[column.columnIndex];
    out.t.reserve(last - first + 1);
    out.v.reserve(last - first + 1);
    for (uint64_t n = first; n <= last; ++n) {
        out.t.push_back(sampleTime(*h->stream, n));
        out.v.push_back(values[static_cast<size_t>(n - h->firstIndex)]);
    }
    return true;
}

} // namespace simcore
