// The simulated columns while streaming: samples are generated as time passes (sample n of a
// stream lies at (n + 1) / rate seconds after streaming began). A sample's value is a pure
// function of its index, so nothing has to be kept for correctness: a fixed ring per stream
// holds the latest samples only so that frames of the panes' windows cost a copy, not a
// regeneration. Its size follows the longest pane window, so memory stays level however
// long the stream runs.
#pragma once

#include "simcore/PlotFrames.h"
#include "simcore/SimModel.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace simcore {

class LiveSignals {
public:
    // Samples further back than this are not served (the longest window the session allows,
    // plus some slack).
    static constexpr double reachSeconds = 1100;

    struct History {
        const SimDevice* device = nullptr;
        const SimStream* stream = nullptr;
        uint64_t nextIndex = 0; // index of the next sample to generate
        size_t capacity = 0;    // samples per column the ring holds
        // Per column: sample n at ring[c][n % capacity] while nextIndex - n <= capacity.
        std::vector<std::vector<double>> ring;

        size_t columns() const { return stream->columns.size(); }
        // Value of an already generated sample, from the ring or generated again.
        double value(size_t column, uint64_t n) const;
    };

    // Starts over at time 0 for these devices (which must outlive this object's use).
    void reset(const std::vector<SimDevice>* devices);
    void clear() { histories_.clear(); }

    // Sizes the rings for windows of up to `seconds` (clamped to reachSeconds); rings that
    // change size are refilled. Called when the panes change.
    void setHeldSeconds(double seconds);

    // Generates every sample up to `elapsed` seconds; `onRows` sees each stream's new rows
    // (row-major, ascending column index) with the index of the first. Returns the number of
    // new samples over all streams.
    using RowsCallback = std::function<void(const History&, uint64_t firstIndex,
                                            const std::vector<double>& rows, size_t rowCount)>;
    uint64_t advance(double elapsed, const RowsCallback& onRows = {});

    // Rows [fromIndex, nextIndex) of a stream (for a log started mid-stream).
    void rowsSince(const History& history, uint64_t fromIndex, std::vector<double>& rows,
                   size_t& rowCount) const;

    // Samples of a column whose time lies in [from, to]; false for an unknown column.
    bool window(const PaneColumn& column, double from, double to, SeriesSamples& out) const;

    const std::vector<History>& histories() const { return histories_; }
    static double sampleTime(const SimStream& stream, uint64_t index) {
        return static_cast<double>(index + 1) / stream.rate;
    }

private:
    void resize(History& h, size_t capacity) const;
    size_t capacityFor(const SimStream& stream) const;
    const History* find(const std::string& route, uint8_t streamId) const;

    std::vector<History> histories_;
    double heldSeconds_ = 0;
};

} // namespace simcore
