// The rows of a CSV export: the log's streams merged by time and copied out of the log in
// batches, so that other threads can turn them into text. Internal to the library.
#pragma once

#include "simcore/vyrlog/VyrExportColumns.h"

#include <memory>
#include <string>
#include <vector>

// Where each stream's part of a row lies in RowBatch::records.
struct RowLayout {
    std::vector<std::size_t> streamOffsets; // where each stream's part of a row starts
    std::size_t stride = 0;                 // bytes per row
    std::size_t maxRowChars = 0;            // longest text a row can take

    explicit RowLayout(const std::vector<VyrExportStream>& streams);
};

// Merged rows: per row its time, then per stream a byte saying whether the stream has a sample
// in the row, followed by that sample's record.
struct RowBatch {
    std::vector<double> times;
    std::vector<std::uint8_t> records;
};

// Each row takes the next record of every stream whose next time is the smallest, or the same
// instant within rounding; rows come in that order.
class RowMerge {
public:
    RowMerge(const VyrLogReader& log, const std::vector<VyrExportStream>& streams,
             const RowLayout& layout);
    ~RowMerge();

    // Appends rows to `batch` until it holds `rows` rows or every stream has ended. False
    // when a read failed (with error()).
    bool fill(RowBatch& batch, std::size_t rows);
    // Empty, or why reading a stream failed (also a failure that ended a stream early).
    std::string error() const;

private:
    std::size_t appendAlone(RowBatch& batch, std::size_t stream, double otherTime,
                            std::size_t rows);
    bool appendShared(RowBatch& batch, double time);
    void peek(std::size_t stream);

    const std::vector<VyrExportStream>& streams_;
    const RowLayout& layout_;
    std::vector<std::unique_ptr<VyrLogReader::Cursor>> cursors_;
    std::vector<double> next_;     // each stream's next time
    std::vector<bool> has_;        // whether the stream has a next record
    std::vector<double> runTimes_; // times of the records a run looks at
};
