#include "simcore/vyrlog/VyrCsvRows.h"

#include "simcore/vyrlog/VyrNumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Records taken from a stream at a time when no other stream has a sample among them.
constexpr std::size_t runRecords = 4096;

// Whether a stream's next time belongs to the row at `t`: the same instant reached by another
// stream's rate lands a few units in the last place away (3 x 0.05 against 15 x 0.01), far
// closer than any two distinct sample times the log can hold.
bool sameInstant(double next, double t) {
    const double scale = std::max(std::fabs(t), 1.0);
    return next - t <= 16 * std::numeric_limits<double>::epsilon() * scale;
}

} // namespace

RowLayout::RowLayout(const std::vector<VyrExportStream>& streams) {
    maxRowChars = VyrNumberText::maxChars + 1;
    for (const VyrExportStream& s : streams) {
        streamOffsets.push_back(stride);
        stride += 1 + s.stream->sampleSize;
        maxRowChars += s.columns.size() * (1 + VyrNumberText::maxChars);
    }
}

RowMerge::RowMerge(const VyrLogReader& log, const std::vector<VyrExportStream>& streams,
                   const RowLayout& layout)
    : streams_(streams), layout_(layout), next_(streams.size()), has_(streams.size()),
      runTimes_(runRecords) {
    for (std::size_t i = 0; i < streams.size(); ++i) {
        cursors_.push_back(log.openCursor(streams[i].device->route, streams[i].stream->id));
        peek(i);
    }
}

RowMerge::~RowMerge() = default;

void RowMerge::peek(std::size_t stream) {
    const auto time = cursors_[stream]->peekTime();
    has_[stream] = time.has_value();
    next_[stream] = time.value_or(0);
}

std::string RowMerge::error() const {
    for (const auto& cursor : cursors_)
        if (!cursor->error().empty())
            return cursor->error();
    return {};
}

bool RowMerge::fill(RowBatch& batch, std::size_t rows) {
    while (batch.times.size() < rows) {
        // The earliest next time (the first such stream on a tie), and the earliest of the
        // other streams.
        std::size_t first = streams_.size();
        for (std::size_t i = 0; i < streams_.size(); ++i)
            if (has_[i] && (first == streams_.size() || next_[i] < next_[first]))
                first = i;
        if (first == streams_.size())
            return true;
        double otherTime = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < streams_.size(); ++i)
            if (has_[i] && i != first)
                otherTime = std::min(otherTime, next_[i]);
        // Most rows hold one stream's sample alone (a single stream, or streams of different
        // rates between their shared instants): those are taken a run at a time.
        if (appendAlone(batch, first, otherTime, rows - batch.times.size()) == 0 &&
            !appendShared(batch, next_[first]))
            return false;
    }
    return true;
}

// Appends the rows of the stream's next records that no other stream's next time meets (no
// more than `rows`); their count.
std::size_t RowMerge::appendAlone(RowBatch& batch, std::size_t stream, double otherTime,
                                  std::size_t rows) {
    const std::uint8_t* records = nullptr;
    const std::size_t available =
        cursors_[stream]->peekRun(std::min(rows, runTimes_.size()), runTimes_.data(), records);
    std::size_t count = 0;
    while (count < available && !sameInstant(otherTime, runTimes_[count]))
        ++count;
    if (count == 0)
        return 0;
    batch.times.insert(batch.times.end(), runTimes_.begin(),
                       runTimes_.begin() + static_cast<std::ptrdiff_t>(count));
    const std::size_t stride = layout_.stride;
    const std::size_t sampleSize = streams_[stream].stream->sampleSize;
    const std::size_t start = batch.records.size();
    batch.records.resize(start + count * stride); // other streams' presence bytes stay 0
    std::uint8_t* part = batch.records.data() + start + layout_.streamOffsets[stream];
    for (std::size_t i = 0; i < count; ++i, part += stride, records += sampleSize) {
        part[0] = 1;
        std::copy_n(records, sampleSize, part + 1);
    }
    cursors_[stream]->skip(count);
    peek(stream);
    return count;
}

// Appends one row at `time` with the next record of every stream at that instant.
bool RowMerge::appendShared(RowBatch& batch, double time) {
    batch.times.push_back(time);
    const std::size_t rowStart = batch.records.size();
    batch.records.resize(rowStart + layout_.stride);
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        if (!has_[i] || !sameInstant(next_[i], time))
            continue; // the presence byte stays 0
        double t;
        const std::uint8_t* record = nullptr;
        if (!cursors_[i]->next(t, record))
            return false;
        std::uint8_t* part = batch.records.data() + rowStart + layout_.streamOffsets[i];
        part[0] = 1;
        std::copy_n(record, streams_[i].stream->sampleSize, part + 1);
        peek(i);
    }
    return true;
}
