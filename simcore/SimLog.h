// The simulated core's side of ".vyr" logs: writing while streaming, reading for playback,
// export and the view-data text. Backed by the vyrlog library when it is built in
// (SimLogVyr.cpp), else by SimLogUnavailable.cpp, whose calls all fail with "not available".
#pragma once

#include "simcore/EventEncoder.h"
#include "simcore/PlotFrames.h"
#include "simcore/SimModel.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace simcore {

bool simLogAvailable();

class SimLogWriter {
public:
    SimLogWriter();
    ~SimLogWriter();
    // Opens the file and writes the devices' metadata; every stream starts at `startTime`
    // whole seconds, which stand for the wall-clock instant `timeReference` (seconds since
    // 1970), kept in the log for its playback. Returns an error text, empty on success.
    std::string open(const std::string& path, const std::vector<SimDevice>& devices,
                     uint32_t startTime, double timeReference);
    bool isOpen() const;
    // Rows of one stream, row-major in ascending column index. Returns an error text.
    std::string append(const std::string& route, uint8_t streamId, const double* rows,
                       size_t rowCount);
    // Returns an error text: after a write error the file ends at its last whole packet and
    // takes nothing more.
    std::string flush();
    void close();
    // packets, bytes and fileBytes of what was written so far.
    LogProgressInfo progress() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// Asked before every read of a log file with the bytes about to be read; false stops the open,
// read or export under way, which then fails. Called on the reading thread.
using SimLogReadCheck = std::function<bool(size_t bytes)>;

class SimLogPlayback {
public:
    SimLogPlayback();
    ~SimLogPlayback();
    void setReadCheck(SimLogReadCheck check);
    // Returns an error text, empty on success.
    std::string open(const std::string& path);
    bool isOpen() const;
    void close();
    // The log's devices as the metadata event describes them (no settings).
    std::vector<SimDevice> devices() const;
    std::optional<std::pair<double, double>> timeRange() const;
    // The wall-clock time (seconds since 1970) at which the logged data begins, as the log
    // was written with it; absent for a log that does not say.
    std::optional<double> timeReference() const;
    // What of the log could not be read, naming its file: how far a log damaged or cut off on
    // the way was read, in time and bytes, and what stopped it; the packets left out as
    // unreadable. Empty when the whole log was read.
    std::string damageReport() const;
    bool window(const PaneColumn& column, double from, double to, SeriesSamples& out) const;
    // Every column's value in the newest record of its stream at or before `position`; a
    // stream without a record by then has none.
    std::vector<StreamValue> valuesAt(double position) const;

private:
    struct State;
    std::unique_ptr<State> d;
};

// An export of a log that could be read only in part succeeds with what was read, and says
// what was not (as damageReport() does) in the result's error text.
ExportResultInfo simExportLog(const std::string& requestId, const std::string& source,
                              const std::string& output, uint8_t format,
                              SimLogReadCheck check = {});

struct ViewColumn {
    std::string label;
    std::string units;
    const SeriesSamples* samples = nullptr;
};

// Tab-separated text of the columns' samples with a header row; nothing when unavailable.
std::optional<std::pair<std::string, int64_t>>
simViewDataText(const std::vector<ViewColumn>& columns);

} // namespace simcore
