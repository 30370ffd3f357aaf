/*
 * Builds and walks the reader's index of one stream. While the log is scanned, segment
 * definitions, column descriptions and sample packet locations are added to a Stream; the first
 * usable sample packet freezes the column offsets. BlockCursor then walks a stream's packets for a
 * time window, joining nearby packets into one pread() buffer and handing out record pointers into
 * it, which hold only until the next block is loaded.
 */
#include "simcore/vyrlog/VyrLogIndex.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace VyrLogIndex {

namespace {
// Caps the file span one joined read may cover; the first packet of a block is always taken,
// however large.
constexpr std::size_t blockBytes = 1 << 20;
// Bytes of other packets a block may skip over to take in the stream's next packet.
constexpr std::uint64_t maxGapBytes = 4096;
} // namespace

// A redefined id points to its new entry while packets already indexed keep the old index, so
// their times stay as they were; firstSegmentId keeps only the first id ever defined.
void Stream::defineSegment(std::uint8_t segmentId, Segment segment) {
    segmentById[segmentId] = static_cast<std::int32_t>(segments.size());
    segments.push_back(segment);
    if (!firstSegmentId)
        firstSegmentId = segmentId;
}

// The fallback is the latest definition of the first id defined, not that id's first definition.
std::optional<std::uint32_t> Stream::segmentFor(std::uint8_t segmentId) const {
    if (segmentById[segmentId] >= 0)
        return static_cast<std::uint32_t>(segmentById[segmentId]);
    if (firstSegmentId)
        return static_cast<std::uint32_t>(segmentById[*firstSegmentId]);
    return std::nullopt;
}

// Columns are packed in ascending index order with no padding: columns 1 and 3 of widths 4 and 8
// get offsets 0 and 4.
void Stream::freezeLayout() {
    frozen = true;
    offsets.clear();
    std::size_t sum = 0;
    for (const auto& [index, column] : columns) {
        offsets[index] = sum;
        sum += static_cast<std::size_t>(VyrFormat::typeWidth(column.dataType));
    }
}

std::size_t Stream::layoutBytes() const {
    std::size_t sum = 0;
    for (const auto& [index, column] : columns)
        sum += static_cast<std::size_t>(VyrFormat::typeWidth(column.dataType));
    return sum;
}

std::optional<std::size_t> Stream::offsetOf(std::uint8_t index) const {
    const auto found = offsets.find(index);
    if (found == offsets.end())
        return std::nullopt;
    return found->second;
}

// If a packet starts before the previous packet's last record, the stream is no longer monotonic
// and cursors then visit all its packets.
void Stream::addPacket(const PacketRef& packet) {
    const double first = firstTimeOf(packet);
    const double last = lastTimeOf(packet);
    if (packets.empty()) {
        firstTime = first;
        lastTime = last;
    } else {
        if (first < lastTimeOf(packets.back()))
            monotonic = false;
        firstTime = std::min(firstTime, first);
        lastTime = std::max(lastTime, last);
    }
    packets.push_back(packet);
    sampleCount += packet.recordCount;
}

VyrStreamInfo Stream::summary() const {
    VyrStreamInfo info;
    info.id = id;
    info.name = name;
    if (firstSegmentId) {
        const Segment& s = segments[static_cast<std::size_t>(segmentById[*firstSegmentId])];
        info.samplingRate = s.samplingRate;
        info.decimation = s.decimation;
    }
    for (const auto& [index, column] : columns)
        info.columns.push_back(column);
    info.sampleSize = sampleSize;
    info.sampleCount = sampleCount;
    info.firstTime = firstTime;
    info.lastTime = lastTime;
    return info;
}

// For a monotonic stream, two binary searches keep the packets from the first whose last time
// reaches from up to the last whose first time is at most to. An empty check function counts as
// none, and the block starts empty so the first next() loads.
BlockCursor::BlockCursor(int fd, const Stream& stream, double from, double to,
                         const VyrLogReader::ReadCheck* check)
    : fd_(fd), stream_(stream), check_(check && *check ? check : nullptr),
      endPacket_(stream.packets.size()) {
    if (stream.monotonic) {
        const auto& p = stream.packets;
        packet_ = static_cast<std::size_t>(
            std::partition_point(p.begin(), p.end(),
                                 [&](const PacketRef& r) { return stream.lastTimeOf(r) < from; }) -
            p.begin());
        endPacket_ = static_cast<std::size_t>(
            std::partition_point(p.begin() + static_cast<std::ptrdiff_t>(packet_), p.end(),
                                 [&](const PacketRef& r) { return stream.firstTimeOf(r) <= to; }) -
            p.begin());
    }
    blockFirst_ = blockEnd_ = packet_;
}

// Takes following packets while each starts at or after the current end, at most maxGapBytes past
// it, within blockBytes in all; gap bytes are read and ignored. Packets at 1000 (100 bytes) and
// 1500 join, the gap being 400.
bool BlockCursor::load(std::size_t first) {
    const auto& packets = stream_.packets;
    const std::size_t size = stream_.sampleSize;
    const std::uint64_t start = packets[first].recordsOffset;
    std::uint64_t end = start + packets[first].recordCount * size;
    std::size_t last = first + 1;
    while (last < endPacket_) {
        const PacketRef& p = packets[last];
        const std::uint64_t pEnd = p.recordsOffset + p.recordCount * size;
        if (p.recordsOffset < end || p.recordsOffset - end > maxGapBytes ||
            pEnd - start > blockBytes)
            break;
        end = pEnd;
        ++last;
    }
    // The check sees the byte count before anything is read; a refusal sets the sticky stopped
    // error.
    if (check_ && !(*check_)(static_cast<std::size_t>(end - start))) {
        error_ = VyrLogReader::stoppedError;
        return false;
    }
    block_.resize(static_cast<std::size_t>(end - start));
    std::size_t done = 0;
    // Retries on EINTR and loops over short reads; end of file before the block is full means the
    // file shrank since the scan.
    while (done < block_.size()) {
        const ssize_t n = ::pread(fd_, block_.data() + done, block_.size() - done,
                                  static_cast<off_t>(start + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error_ = std::string("Could not read the log: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) {
            error_ = "The log became shorter while it was read";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    blockFirst_ = first;
    blockEnd_ = last;
    blockOffset_ = start;
    return true;
}

bool BlockCursor::toRecord() {
    while (packet_ < endPacket_ && record_ >= stream_.packets[packet_].recordCount) {
        ++packet_;
        record_ = 0;
    }
    return packet_ < endPacket_;
}

bool BlockCursor::next(double& time, const std::uint8_t*& record) {
    if (!error_.empty() || !toRecord())
        return false;
    if ((packet_ < blockFirst_ || packet_ >= blockEnd_) && !load(packet_))
        return false;
    const PacketRef& p = stream_.packets[packet_];
    time = stream_.time(p, record_);
    record = block_.data() + (p.recordsOffset - blockOffset_) + record_ * stream_.sampleSize;
    ++record_;
    return true;
}

// Stays inside the current packet and does not advance; the caller moves on with skip(count).
// Times are not filtered against the window here.
std::size_t BlockCursor::peekRun(std::size_t max, double* times, const std::uint8_t*& records) {
    if (!error_.empty() || max == 0 || !toRecord())
        return 0;
    if ((packet_ < blockFirst_ || packet_ >= blockEnd_) && !load(packet_))
        return 0;
    const PacketRef& p = stream_.packets[packet_];
    const std::size_t count = std::min<std::size_t>(max, p.recordCount - record_);
    stream_.times(p, record_, count, times);
    records = block_.data() + (p.recordsOffset - blockOffset_) + record_ * stream_.sampleSize;
    return count;
}

// toRecord() runs first and may step to the next packet, so this is the time next() would return.
std::optional<double> BlockCursor::peekTime() {
    if (!toRecord() || !error_.empty())
        return std::nullopt;
    return stream_.time(stream_.packets[packet_], record_);
}

} // namespace VyrLogIndex
