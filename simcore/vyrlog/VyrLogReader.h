// Reads a ".vyr" log for playback and export. open() reads the file once, front to back, and
// keeps the metadata and an index of the sample packets; sample data is read afterwards with
// pread() from that index, so queries never rescan the file.
//
// What the format cannot read is skipped as the preview's parser skips it, and the rest of the
// log opens: a malformed metadata record (short, a bad block length, a required text that
// runs past its end) and a sample packet that cannot be placed (too short, before its stream
// or column records, without a segment, of a stream whose sample size cannot hold its
// columns) are left out and counted (skippedPackets()); packet types the reader has no use
// for and samples of a segment whose rate or decimation is 0 are passed over. A header that is no
// packet (a stop type, a routing length over 8) ends the log there, and a log that ends inside a
// packet (cut off while it was written or copied) opens with every complete packet before the cut;
// trailingBytes() tells how many bytes were left over. open() fails for a file that cannot be read,
// one without a single complete packet before such an end, and a stream whose layout changes after
// its first samples.
//
// After open() succeeds, the const members may be called from several threads at once.
#pragma once

#include "simcore/vyrlog/VyrFormat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VyrTimeRange {
    double start = 0; // time of the earliest sample over all streams, seconds
    double end = 0;   // time of the latest sample
};

class VyrLogReader {
public:
    VyrLogReader();
    ~VyrLogReader();
    VyrLogReader(const VyrLogReader&) = delete;
    VyrLogReader& operator=(const VyrLogReader&) = delete;

    // Opens and indexes the log. False with error() when the file cannot be read or is
    // malformed; the reader then holds nothing.
    bool open(const std::string& path);
    bool isOpen() const;
    // Asked before every read of the file, with the bytes about to be read, on the thread that
    // reads; false abandons the work under way (opening, a column read, a walk, a cursor), which
    // then fails with stoppedError. Lets the owner end the work on a large log at once, e.g.
    // when it shuts down. Set it before open(); it stays set across close() and open().
    using ReadCheck = std::function<bool(std::size_t bytes)>;
    void setReadCheck(ReadCheck check);
    static constexpr const char* stoppedError = "Reading the log was stopped";
    void close();
    const std::string& error() const;

    // Devices in ascending route text, streams in ascending id, columns in ascending index; a
    // device without a device record has empty texts. Stream fields sampleSize, sampleCount,
    // firstTime and lastTime are filled. A device whose name is empty is named
    // "Device " + its session id.
    const std::vector<VyrDeviceInfo>& devices() const;
    const VyrDeviceInfo* device(std::string_view route) const;
    const VyrStreamInfo* stream(std::string_view route, std::uint8_t streamId) const;
    const VyrColumnInfo* column(const VyrColumnRef& column) const;
    // Byte offset of a column inside a sample record of its stream; absent when unknown.
    std::optional<std::size_t> columnOffset(const VyrColumnRef& column) const;

    // Earliest and latest sample time over all streams; absent when the log has no samples.
    std::optional<VyrTimeRange> timeRange() const;
    std::uint64_t fileBytes() const;     // the whole file, trailing bytes included
    std::uint64_t trailingBytes() const; // bytes of a cut-off last packet, not indexed
    // The header that is no packet where reading ended, with its byte; empty when reading ran
    // to the end of the file or to a cut-off last packet.
    const std::string& damage() const;
    // Packets left out because they could not be read (see above), and the first of them,
    // e.g. "Unreadable device record at byte 0"; 0 and empty when none was.
    std::uint64_t skippedPackets() const;
    const std::string& firstSkipped() const;
    std::uint64_t packetCount() const;
    std::uint64_t sampleCount() const; // sample records over all streams

    // Appends to `out` the samples of a column whose time lies in [from, to] (pass -inf/inf
    // for all), in log order. Values that are NaN or infinite are left out. False with
    // `error` for an unknown column or a read failure.
    bool readColumn(const VyrColumnRef& column, double from, double to, std::vector<VyrSample>& out,
                    std::string* error = nullptr) const;

    // Calls `visit(time, record)` for every sample record of a stream whose time lies in
    // [from, to], in log order; `record` points at sampleSize bytes (decode columns with
    // VyrFormat::readValue at columnOffset). `visit` returns false to stop early. False with
    // `error` for an unknown stream or a read failure.
    using RecordVisitor = std::function<bool(double time, const std::uint8_t* record)>;
    bool forEachRecord(std::string_view route, std::uint8_t streamId, double from, double to,
                       const RecordVisitor& visit, std::string* error = nullptr) const;

    // A sequential cursor over one stream's records, for exports that walk whole streams
    // (reads ahead in large blocks). Created by openCursor(); valid while the reader is open.
    class Cursor {
    public:
        virtual ~Cursor() = default;
        // Next record: true with time and record pointer (valid until the next call); false at
        // the end or on a read error (then error() is set).
        virtual bool next(double& time, const std::uint8_t*& record) = 0;
        // Time of the next record without consuming it; absent at the end.
        virtual std::optional<double> peekTime() = 0;
        // The next records that lie side by side in memory (sampleSize bytes apart), at most
        // `max`, without consuming them: their count, `records` at the first and their times
        // in `times` (as next() gives them). 0 at the end or on a read error (then error() is
        // set). The pointer is valid until the next call.
        virtual std::size_t peekRun(std::size_t max, double* times,
                                    const std::uint8_t*& records) = 0;
        // Consumes `count` records of the last peekRun().
        virtual void skip(std::size_t count) = 0;
        virtual const std::string& error() const = 0;
    };
    std::unique_ptr<Cursor> openCursor(std::string_view route, std::uint8_t streamId) const;

private:
    struct State;
    std::unique_ptr<State> d;
    ReadCheck readCheck_;
};
