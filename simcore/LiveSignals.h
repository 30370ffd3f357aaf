// The recent history of every simulated column while streaming: samples are generated as time
// passes (sample n of a stream lies at (n + 1) / rate seconds after streaming began) and kept
// long enough for the longest plot window.
#pragma once

#include "simcore/PlotFrames.h"
#include "simcore/SimModel.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace simcore {

class LiveSignals {
public:
    struct History {
        const SimDevice* device = nullptr;
        const SimStream* stream = nullptr;
        uint64_t firstIndex = 0;                 // sample index of values[c][0]
        uint64_t nextIndex = 0;                  // index of the next sample to generate
        std::vector<std::vector<double>> values; // per column
    };

    // Starts over at time 0 for these devices (which must outlive this object's use).
    void reset(const std::vector<SimDevice>* devices);
    void clear() { histories_.clear(); }

    // Generates every sample up to `elapsed` seconds; `onRows` sees each stream's new rows
    // (row-major, ascending column index) with the index of the first.
    using RowsCallback = std::function<void(const History&, uint64_t firstIndex,
                                            const std::vector<double>& rows, size_t rowCount)>;
    void advance(double elapsed, const RowsCallback& onRows = {});

    // Rows [fromIndex, nextIndex) of a stream still held (for a log started mid-stream).
    void rowsSince(const History& history, uint64_t fromIndex, std::vector<double>& rows,
                   size_t& rowCount) const;

    // Samples of a column whose time lies in [from, to]; false for an unknown column.
    bool window(const PaneColumn& column, double from, double to, SeriesSamples& out) const;

    const std::vector<History>& histories() const { return histories_; }
    static double sampleTime(const SimStream& stream, uint64_t index) {
        return static_cast<double>(index + 1) / stream.rate;
    }

private:
    const History* find(const std::string& route, uint8_t streamId) const;
    std::vector<History> histories_;
};

} // namespace simcore
