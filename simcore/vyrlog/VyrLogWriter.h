// Writes a ".vyr" log: metadata records first (device, stream, segment, column), then sample
// packets. Rows are gathered per stream into packets of at most 65,535 payload bytes; the
// file only ever receives whole packets, one write() per batch, so a reader of a file that is
// still growing sees a clean packet boundary at its end.
//
// Not thread-safe: one thread (the core's worker) drives a writer.
#pragma once

#include "simcore/vyrlog/VyrFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

using VyrStreamHandle = std::size_t;

// Counters for log-progress events.
struct VyrWriterCounters {
    std::uint64_t packets = 0;   // packets made, metadata included
    std::uint64_t bytes = 0;     // bytes of those packets (in the file or still buffered)
    std::uint64_t fileBytes = 0; // bytes handed to the file so far
    std::uint64_t samples = 0;   // sample records (rows) accepted
};

class VyrLogWriter {
public:
    VyrLogWriter();
    ~VyrLogWriter(); // closes the file (flushing what is pending)
    VyrLogWriter(const VyrLogWriter&) = delete;
    VyrLogWriter& operator=(const VyrLogWriter&) = delete;

    // Creates or truncates the file. False with error() when it cannot be opened.
    bool open(const std::string& path);
    bool isOpen() const;

    // Declares a device with all its streams and writes its device record (with the device's
    // time reference when it has one), then per stream its stream, first segment and column
    // records. Every stream's first segment starts at
    // `startTime` (whole seconds on the log's time scale): the first row of a stream gets the
    // time startTime + decimation / samplingRate. False with error() (and nothing written) for
    // a bad route, a route declared before, a stream id over 127 or repeated, a sampling rate or
    // decimation of 0, no columns or more than 255, a repeated column index or an unknown type.
    // Texts longer than 255 bytes are cut at a character boundary.
    bool addDevice(const VyrDeviceInfo& device, std::uint32_t startTime);

    // Handle of a declared stream, for the calls below.
    std::optional<VyrStreamHandle> stream(std::string_view route, std::uint8_t streamId) const;

    // Appends rows: `values` holds rowCount x (number of columns) doubles, row by row, each row
    // in ascending column index. Values are encoded by each column's data type.
    bool appendRows(VyrStreamHandle stream, const double* values, std::size_t rowCount);
    // Appends sample records already encoded (sampleSize(stream) bytes each).
    bool appendRecords(VyrStreamHandle stream, const std::uint8_t* records,
                       std::size_t recordCount);
    std::size_t sampleSize(VyrStreamHandle stream) const;
    std::size_t columnCount(VyrStreamHandle stream) const;

    // Starts a new segment at `startTime` (after a gap): the next row gets the time
    // startTime + decimation / samplingRate. Segments also start by themselves before the
    // 24-bit sample number would wrap, keeping the times of the rows unchanged.
    bool startSegment(VyrStreamHandle stream, std::uint32_t startTime);
    // The time (seconds) the next appended row of the stream will get.
    double nextSampleTime(VyrStreamHandle stream) const;

    // Hands every buffered and partly filled packet to the file. Call it now and then (for
    // example with each log-progress event) so the file keeps up with the data.
    bool flush();
    // Flushes and closes; the writer can be opened again afterwards.
    bool close();

    VyrWriterCounters counters() const;
    // Why the last failing call failed; empty after success. After a write error the writer
    // stays failed (every later call returns false) until it is closed, and the file ends at
    // the last packet that reached it whole (counters().fileBytes is its size).
    const std::string& error() const;

private:
    struct State;
    std::unique_ptr<State> d;
};
