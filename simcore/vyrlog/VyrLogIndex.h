// The reader's index of one stream (its metadata, segment definitions and sample packets) and
// a cursor that walks its records with block reads. Internal to the library.
#pragma once

#include "simcore/vyrlog/VyrLogReader.h"

#include <array>
#include <map>

namespace VyrLogIndex {

struct Segment {
    std::uint32_t startTime = 0;
    std::uint32_t samplingRate = 0;
    std::uint32_t decimation = 0;
};

// One sample packet: where its records start in the file, its first sample number, how many
// records it has, and the segment definition in force when it was read.
struct PacketRef {
    std::uint64_t recordsOffset = 0;
    std::uint32_t sampleNumber = 0;
    std::uint16_t recordCount = 0;
    std::uint32_t segment = 0; // index into Stream::segments
};

struct Stream {
    std::uint8_t id = 0;
    bool hasRecord = false;
    std::string name;
    std::uint16_t sampleSize = 0;
    std::map<std::uint8_t, VyrColumnInfo> columns;

    // Segment ids may be defined again later in the log; each definition is kept, and a packet
    // refers to the one in force when it was read.
    std::vector<Segment> segments;
    std::array<std::int32_t, 256> segmentById = filledIds();
    std::optional<std::uint8_t> firstSegmentId;

    // The column layout is fixed by the first sample packet.
    bool frozen = false;
    std::map<std::uint8_t, std::size_t> offsets;

    std::vector<PacketRef> packets;
    std::uint64_t sampleCount = 0;
    double firstTime = NAN;
    double lastTime = NAN;
    bool monotonic = true; // packet times never go back, so windows can be found by search

    static std::array<std::int32_t, 256> filledIds() {
        std::array<std::int32_t, 256> ids;
        ids.fill(-1);
        return ids;
    }

    void defineSegment(std::uint8_t id, Segment segment);
    // The definition a packet with this segment id uses: its own, else the stream's first.
    std::optional<std::uint32_t> segmentFor(std::uint8_t id) const;
    void freezeLayout();
    // Bytes a sample record needs for the columns described so far.
    std::size_t layoutBytes() const;
    std::optional<std::size_t> offsetOf(std::uint8_t index) const;
    void addPacket(const PacketRef& packet);

    // Time of record i of a packet: the sample's own number of rate periods since the
    // segment's start, over the rate, as the device stamps it.
    double time(const PacketRef& p, std::size_t i) const {
        return timeOf(segments[p.segment], p.sampleNumber, i);
    }
    // Times of records [first, first + count) of a packet, each as time() gives it.
    void times(const PacketRef& p, std::size_t first, std::size_t count, double* out) const {
        const Segment& segment = segments[p.segment];
        for (std::size_t i = 0; i < count; ++i)
            out[i] = timeOf(segment, p.sampleNumber, first + i);
    }
    double firstTimeOf(const PacketRef& p) const { return time(p, 0); }
    double lastTimeOf(const PacketRef& p) const { return time(p, p.recordCount - 1u); }

    VyrStreamInfo summary() const;

private:
    static double timeOf(const Segment& segment, std::uint32_t sampleNumber, std::size_t i) {
        return VyrFormat::sampleTime(segment.startTime, segment.samplingRate, segment.decimation,
                                     static_cast<std::uint64_t>(sampleNumber) + i);
    }
};

// Walks the records of a stream's packets that may hold times in [from, to] (all packets when
// the stream's times go back somewhere), reading neighbouring packets in one pread().
class BlockCursor final : public VyrLogReader::Cursor {
public:
    // `check` (may be null or empty) is asked before every read.
    BlockCursor(int fd, const Stream& stream, double from, double to,
                const VyrLogReader::ReadCheck* check = nullptr);
    bool next(double& time, const std::uint8_t*& record) override;
    std::optional<double> peekTime() override;
    std::size_t peekRun(std::size_t max, double* times, const std::uint8_t*& records) override;
    void skip(std::size_t count) override { record_ += count; }
    const std::string& error() const override { return error_; }

private:
    bool load(std::size_t packet);
    // Moves past used-up packets; false at the end.
    bool toRecord();

    int fd_;
    const Stream& stream_;
    const VyrLogReader::ReadCheck* check_;
    std::size_t packet_ = 0;    // current packet
    std::size_t endPacket_ = 0; // one past the last packet to visit
    std::size_t record_ = 0;    // next record in the current packet
    std::vector<std::uint8_t> block_;
    std::size_t blockFirst_ = 0; // packets [blockFirst_, blockEnd_) are in block_
    std::size_t blockEnd_ = 0;
    std::uint64_t blockOffset_ = 0; // file offset of block_[0]
    std::string error_;
};

} // namespace VyrLogIndex
