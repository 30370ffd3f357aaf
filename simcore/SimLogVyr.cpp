// Logging, playback, export and view data through the vyrlog library.
#include "simcore/SimLog.h"

#include "simcore/vyrlog/VyrLog.h"

#include <cmath>
#include <limits>
#include <map>

namespace simcore {
namespace {

// Maps the core's type names onto vyrlog's codes, storing bool as u8. Any other name gives
// nullopt, which the writer replaces with f64.
std::optional<uint8_t> vyrType(const std::string& dataType) {
    if (dataType == "f32")
        return static_cast<uint8_t>(VyrDataType::f32);
    if (dataType == "f64")
        return static_cast<uint8_t>(VyrDataType::f64);
    if (dataType == "i16")
        return static_cast<uint8_t>(VyrDataType::i16);
    if (dataType == "u32")
        return static_cast<uint8_t>(VyrDataType::u32);
    if (dataType == "u8" || dataType == "bool")
        return static_cast<uint8_t>(VyrDataType::u8);
    return std::nullopt;
}

// Seconds as m:ss (h:mm:ss from an hour), rounded to the nearest second.
std::string clockText(double seconds) {
    // Negative, zero, NaN or infinite inputs count as 0 s. For example, 75.4 gives "1:15" and 3725
    // gives "1:02:05".
    const long long t = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds) : 0;
    const auto twoDigits = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    if (t < 3600)
        return std::to_string(t / 60) + ":" + twoDigits(t % 60);
    return std::to_string(t / 3600) + ":" + twoDigits(t % 3600 / 60) + ":" + twoDigits(t % 60);
}

std::string fileName(const std::string& path) {
    // Returns everything after the last '/', or the whole path when there is no '/'.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the reader of the log `name` left out, for the user: how far a log damaged or cut
// off on the way was read, and the packets it could not read; empty when it read it all.
std::string readReport(const VyrLogReader& reader, const std::string& name) {
    std::string report;
    // The bytes the reader got through: the file size less any tail it could not take as a whole
    // packet.
    const uint64_t read = reader.fileBytes() - reader.trailingBytes();
    std::string stop = reader.damage();
    // A reported damage wins. A clean read that still leaves trailing bytes is described as a cut
    // inside a packet.
    if (stop.empty() && reader.trailingBytes() > 0)
        stop = "Cut off inside a packet at byte " + std::to_string(read);
    if (!stop.empty()) {
        const auto range = reader.timeRange();
        // The time given is the span of what was read, e.g. a range of 75 s reads "only up to 1:15
        // (".
        report = "only up to " + clockText(range ? range->end - range->start : 0) + " (" +
                 std::to_string(read) + " of " + std::to_string(reader.fileBytes()) +
                 " bytes): " + stop;
    }
    if (const uint64_t skipped = reader.skippedPackets(); skipped > 0) {
        const std::string leftOut =
            std::to_string(skipped) +
            (skipped == 1 ? " packet left out: " : " packets left out, the first: ") +
            reader.firstSkipped();
        // Skipped packets follow the stop text after "; ", or on their own start the report with
        // "with ". An example is "The log a.vyr was read with 2 packets left out, the first: ...".
        report = report.empty() ? "with " + leftOut : report + "; " + leftOut;
    }
    return report.empty() ? report : "The log " + name + " was read " + report;
}

} // namespace

bool simLogAvailable() {
    return true;
}

// handles holds the vyrlog stream handle for each (route, stream id) that open() registered.
// append() looks its target up here.
struct SimLogWriter::State {
    VyrLogWriter writer;
    std::map<std::pair<std::string, uint8_t>, VyrStreamHandle> handles;
};

SimLogWriter::SimLogWriter() : d(std::make_unique<State>()) {}
SimLogWriter::~SimLogWriter() = default;

std::string SimLogWriter::open(const std::string& path, const std::vector<SimDevice>& devices,
                               uint32_t startTime, double timeReference) {
    // Closing first drops any earlier file and its handles, so a reopened writer never mixes
    // streams from two files.
    close();
    if (!d->writer.open(path))
        return d->writer.error();
    for (const auto& device : devices) {
        VyrDeviceInfo info;
        info.route = device.route;
        info.name = device.name;
        info.serialNumber = device.serialNumber;
        info.firmwareHash = device.firmwareHash;
        info.sessionId = device.sessionId;
        info.timeReference = timeReference;
        for (const auto& stream : device.streams) {
            // A stream the device never described cannot be logged; the rates are whole.
            if (stream.columns.empty() || !(stream.rate >= 1))
                continue;
            VyrStreamInfo s;
            s.id = stream.streamId;
            s.name = stream.name;
            // Rounded to whole hertz, e.g. 199.6 -> 200. The check above also drops a NaN rate,
            // since !(rate >= 1) is true for NaN.
            s.samplingRate = static_cast<uint32_t>(std::lround(stream.rate));
            s.decimation = 1;
            for (size_t c = 0; c < stream.columns.size(); ++c) {
                const SimColumn& column = stream.columns[c];
                VyrColumnInfo ci;
                // The column keeps the index that indexOf gives, cut to 8 bits. Playback later
                // reports this as column.index.
                ci.index = static_cast<uint8_t>(stream.indexOf(c));
                ci.dataType =
                    vyrType(column.dataType).value_or(static_cast<uint8_t>(VyrDataType::f64));
                ci.name = column.name;
                ci.units = column.units;
                ci.description = column.description;
                s.columns.push_back(std::move(ci));
            }
            info.streams.push_back(std::move(s));
        }
        // A device that cannot be added ends the whole open. Its error text is copied out before
        // the file is closed.
        if (!d->writer.addDevice(info, startTime)) {
            std::string error = d->writer.error();
            d->writer.close();
            return error;
        }
        // Only streams the writer hands back a handle for are recorded. append() ignores rows for
        // any other stream.
        for (const auto& s : info.streams)
            if (auto handle = d->writer.stream(info.route, s.id))
                d->handles[{info.route, s.id}] = *handle;
    }
    // Pushes the metadata out before any rows are appended.
    d->writer.flush();
    return {};
}

bool SimLogWriter::isOpen() const {
    return d->writer.isOpen();
}

std::string SimLogWriter::append(const std::string& route, uint8_t streamId, const double* rows,
                                 size_t rowCount) {
    auto it = d->handles.find({route, streamId});
    if (it == d->handles.end())
        return {}; // a stream that is not logged
    if (!d->writer.appendRows(it->second, rows, rowCount))
        return d->writer.error();
    return {};
}

std::string SimLogWriter::flush() {
    // With no file open there is nothing to flush, which counts as success.
    if (d->writer.isOpen() && !d->writer.flush())
        return d->writer.error();
    return {};
}

void SimLogWriter::close() {
    if (d->writer.isOpen())
        d->writer.close();
    // Handles are cleared even when no file was open, so no stale mapping outlives a close.
    d->handles.clear();
}

LogProgressInfo SimLogWriter::progress() const {
    const VyrWriterCounters c = d->writer.counters();
    LogProgressInfo info;
    info.packets = c.packets;
    info.bytes = c.bytes;
    info.fileBytes = c.fileBytes;
    return info;
}

struct SimLogPlayback::State {
    VyrLogReader reader;
    std::string name; // of the open log's file
};

SimLogPlayback::SimLogPlayback() : d(std::make_unique<State>()) {}
SimLogPlayback::~SimLogPlayback() = default;

void SimLogPlayback::setReadCheck(SimLogReadCheck check) {
    d->reader.setReadCheck(std::move(check));
}

std::string SimLogPlayback::open(const std::string& path) {
    // The name is taken before opening, so damageReport() names the file even after a failed open.
    d->name = fileName(path);
    if (!d->reader.open(path))
        return d->reader.error().empty() ? "unreadable log" : d->reader.error();
    return {};
}

std::string SimLogPlayback::damageReport() const {
    return readReport(d->reader, d->name);
}

bool SimLogPlayback::isOpen() const {
    return d->reader.isOpen();
}
void SimLogPlayback::close() {
    d->reader.close();
}

std::vector<SimDevice> SimLogPlayback::devices() const {
    std::vector<SimDevice> devices;
    for (const auto& info : d->reader.devices()) {
        SimDevice device;
        device.route = info.route;
        device.name = info.name;
        device.serialNumber = info.serialNumber;
        device.firmwareHash = info.firmwareHash;
        device.sessionId = info.sessionId;
        for (const auto& s : info.streams) {
            SimStream stream;
            stream.streamId = s.id;
            stream.name = s.name;
            // The effective rate is samplingRate / decimation, e.g. 200 / 1 = 200. A decimation of
            // 0 gives 0 instead of a division by zero.
            stream.rate = s.decimation ? static_cast<double>(s.samplingRate) / s.decimation : 0;
            for (const auto& c : s.columns) {
                SimColumn column;
                column.name = c.name;
                column.units = c.units;
                // Turns vyrlog's type code back into a name. A bool column was written as u8, so
                // it comes back with whatever name typeName gives u8.
                column.dataType = VyrFormat::typeName(c.dataType);
                column.description = c.description;
                column.index = c.index;
                stream.columns.push_back(std::move(column));
            }
            device.streams.push_back(std::move(stream));
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

std::optional<std::pair<double, double>> SimLogPlayback::timeRange() const {
    if (auto range = d->reader.timeRange())
        return std::make_pair(range->start, range->end);
    return std::nullopt;
}

std::optional<double> SimLogPlayback::timeReference() const {
    // Every device of a log the core wrote carries the same one; the first that has it tells.
    for (const auto& device : d->reader.devices())
        if (device.timeReference)
            return device.timeReference;
    return std::nullopt;
}

bool SimLogPlayback::window(const PaneColumn& column, double from, double to,
                            SeriesSamples& out) const {
    // Column indices above 255 cannot fit the 8-bit reference, so they fail instead of wrapping.
    if (!d->reader.isOpen() || column.columnIndex > 255)
        return false;
    const VyrColumnRef ref{column.route, column.streamId, static_cast<uint8_t>(column.columnIndex)};
    const VyrStreamInfo* stream = d->reader.stream(column.route, column.streamId);
    // Fails for an unknown stream or column before any read. On every failure path, out is left as
    // it was.
    if (!stream || !d->reader.column(ref))
        return false;
    std::vector<VyrSample> samples;
    if (!d->reader.readColumn(ref, from, to, samples))
        return false;
    out.column = column;
    out.sampleRate =
        stream->decimation ? static_cast<double>(stream->samplingRate) / stream->decimation : 0;
    out.t.resize(samples.size());
    out.v.resize(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        out.t[i] = samples[i].time;
        out.v[i] = samples[i].value;
    }
    return true;
}

std::vector<StreamValue> SimLogPlayback::valuesAt(double position) const {
    std::vector<StreamValue> values;
    // A NaN position would fail every time comparison below, so it gives no values at once.
    if (!d->reader.isOpen() || std::isnan(position))
        return values;
    for (const auto& device : d->reader.devices()) {
        for (const auto& stream : device.streams) {
            // Skips empty streams and streams whose first sample comes after the position.
            if (stream.sampleCount == 0 || !(position >= stream.firstTime))
                continue;
            // Look a little way back from the position first; a stream with a longer gap
            // there is searched from its start.
            const double until = std::min(position, stream.lastTime);
            const double period =
                stream.samplingRate ? double(stream.decimation) / stream.samplingRate : 1.0;
            std::vector<uint8_t> record;
            double recordTime = -std::numeric_limits<double>::infinity();
            // Keeps the latest record seen, and on equal times the later callback replaces it.
            // Returning true lets the walk continue.
            const auto keepNewest = [&](double time, const uint8_t* bytes) {
                if (time >= recordTime) {
                    recordTime = time;
                    record.assign(bytes, bytes + stream.sampleSize);
                }
                return true;
            };
            // The look-back is max(1 s, four sample periods). At 200 Hz (period 0.005 s) that is 1
            // s; at 0.1 Hz (period 10 s) it is 40 s.
            d->reader.forEachRecord(device.route, stream.id, until - std::max(1.0, 4 * period),
                                    position, keepNewest);
            // When nothing falls in the look-back window, the stream is scanned from its start up
            // to the position.
            if (record.empty())
                d->reader.forEachRecord(device.route, stream.id,
                                        -std::numeric_limits<double>::infinity(), position,
                                        keepNewest);
            if (record.empty())
                continue;
            for (const auto& column : stream.columns) {
                const auto offset =
                    d->reader.columnOffset(VyrColumnRef{device.route, stream.id, column.index});
                // A column whose offset lies past the record is skipped. readValue gets only the
                // bytes left after the offset, and a column it yields no value for is left out.
                if (!offset || *offset > record.size())
                    continue;
                const auto value = VyrFormat::readValue(column.dataType, record.data() + *offset,
                                                        record.size() - *offset);
                if (value)
                    values.push_back(StreamValue{device.route, stream.id, column.index, *value});
            }
        }
    }
    return values;
}

ExportResultInfo simExportLog(const std::string& requestId, const std::string& source,
                              const std::string& output, uint8_t format, SimLogReadCheck check) {
    ExportResultInfo info;
    info.requestId = requestId;
    // Format 0 is CSV and 1 is HDF5. Any other format fails before the source is opened.
    if (format > 1) {
        info.ok = false;
        info.error = "Unknown export format " + std::to_string(format);
        return info;
    }
    VyrLogReader log;
    // The read check goes to this reader, so refusing a read stops the open or the export in
    // progress.
    log.setReadCheck(std::move(check));
    if (!log.open(source)) {
        info.ok = false;
        info.error = "Could not export " + fileName(source) + ": " +
                     (log.error().empty() ? "unreadable log" : log.error());
        return info;
    }
    const VyrExportResult result =
        format == 1 ? vyrExportHdf5(log, output) : vyrExportCsv(log, output);
    info.ok = result.ok;
    if (result.ok) {
        info.outputPath = output;
        info.format = format == 0 ? "csv" : "hdf5";
        info.rows = static_cast<int64_t>(result.rows);
        info.bytes = result.bytes;
        // The export holds what could be read; what could not goes with the success.
        if (std::string report = readReport(log, fileName(source)); !report.empty())
            info.error = std::move(report);
    } else {
        // Falls back to "Export failed" when the exporter gives no text.
        info.error = result.error.empty() ? "Export failed" : result.error;
    }
    return info;
}

std::optional<std::pair<std::string, int64_t>>
simViewDataText(const std::vector<ViewColumn>& columns) {
    // The converted samples live in storage, sized once up front, so its vectors stay in place
    // while the view entries built from them are used.
    std::vector<std::vector<VyrSample>> storage(columns.size());
    std::vector<VyrViewColumn> view;
    for (size_t i = 0; i < columns.size(); ++i) {
        // Each column's samples pointer must be set, and its v must be at least as long as its t.
        const SeriesSamples& s = *columns[i].samples;
        storage[i].resize(s.t.size());
        for (size_t k = 0; k < s.t.size(); ++k)
            storage[i][k] = VyrSample{s.t[k], s.v[k]};
        view.push_back(VyrViewColumn{columns[i].label, columns[i].units, storage[i]});
    }
    VyrViewDataText text = vyrViewDataText(view);
    // Returns the text with its row count. This version of the function always returns a value.
    return std::make_pair(std::move(text.text), static_cast<int64_t>(text.rows));
}

} // namespace simcore
