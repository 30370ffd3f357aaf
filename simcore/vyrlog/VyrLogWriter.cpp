/*
 * Writes a log as packets buffered in memory and written to the file in batches. addDevice checks
 * every stream of a device, then queues its device, stream, segment and column records and
 * registers the streams; stream handles are positions in that list. appendRows and appendRecords
 * fill each stream's pending sample packet through reserveRecord and afterRecord, which open a new
 * segment when the sample numbers run out and emit the packet when it is full or its segment ends.
 * flush and close emit the partly filled packets and write the batch. A failed write truncates the
 * file to whole packets and leaves the writer failed until close, which resets all state but the
 * error and the counters.
 */
#include "simcore/vyrlog/VyrLogWriter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <numeric>
#include <unistd.h>

namespace {

// Batch size of one MiB; emitPacket writes the batch out before a packet would push it past this,
// so each write() starts at a packet boundary.
constexpr std::size_t outputCapacity = 1 << 20;
// First byte of each metadata payload, telling which record it is.
constexpr std::uint8_t kindDevice = 1;
constexpr std::uint8_t kindStream = 2;
constexpr std::uint8_t kindSegment = 3;
constexpr std::uint8_t kindColumn = 4;
// A device record's fixed part with its time reference (an f64 after the nine bytes every
// device record has).
constexpr std::uint8_t deviceFixedWithReference = 17;

// Per stream: route, id, rate, column types and record sizes are fixed by addDevice; the segment
// fields and the pending packet change with every record.
struct StreamState {
    std::string route;
    std::vector<std::uint8_t> routing;
    std::uint8_t id = 0;
    std::uint32_t samplingRate = 0;
    std::uint32_t decimation = 1;
    std::vector<std::uint8_t> types; // per column, ascending index
    std::size_t sampleSize = 0;
    // Largest number of records that fit in one sample payload after its header.
    std::size_t maxRecords = 0; // records per packet

    // Wraps from 255 to 0, because nextSegment increments it as a byte.
    std::uint8_t segmentId = 0;
    std::uint32_t segmentStart = 0;
    std::uint32_t sampleNumber = 0;  // next sample number in the current segment
    std::uint32_t segmentLength = 0; // sample numbers per segment before a new one starts

    // A 4-byte header (the first record's sample number and the segment id), then sampleSize bytes
    // per record.
    std::vector<std::uint8_t> pending; // payload of the packet being filled
    std::size_t pendingRecords = 0;
};

// Cuts a text to 255 bytes without splitting a UTF-8 sequence.
std::string_view fitText(std::string_view text) {
    // Texts of 255 bytes or fewer come back unchanged.
    if (text.size() <= 255)
        return text;
    std::size_t end = 255;
    // text[end] is the first byte left out; while it is a continuation byte (10xxxxxx), the cut
    // would split a sequence, so it moves back to that sequence's lead byte. Example: a 3-byte
    // character at bytes 254 to 256 makes end 254.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Little-endian; only the low 16 bits of v are written.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Low half first, so all four bytes come out little-endian.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The number of sample numbers a segment holds: the largest count below the 24-bit limit
// after which the elapsed time is a whole number of seconds, so the next segment's start
// time (whole seconds) continues the time line exactly.
std::uint32_t segmentLengthFor(std::uint32_t samplingRate, std::uint32_t decimation) {
    // period is the smallest number of samples whose elapsed time, samples * decimation /
    // samplingRate, is whole seconds. Example: rate 1000 and decimation 4 give gcd 4 and period
    // 250, since 250 samples take exactly 1 s; the length is then the largest multiple of 250 not
    // above the limit.
    const std::uint64_t period = samplingRate / std::gcd(samplingRate, decimation);
    const std::uint64_t limit = VyrFormat::sampleNumberLimit;
    // No whole-second boundary fits below the limit, so segments take the limit and
    // continuationStart rounds their start times.
    if (period > limit)
        return static_cast<std::uint32_t>(
            limit); // start times get rounded; rates this high are rare
    return static_cast<std::uint32_t>(limit / period * period);
}

} // namespace

struct VyrLogWriter::State {
    // -1 while no file is open; the public calls test this first.
    int fd = -1;
    // Set only by a failed write. It makes every later call fail with the stored error until
    // close().
    bool failed = false;
    std::string error;
    std::vector<std::uint8_t> output;
    // Offsets in `output`, ascending because each is pushed after its packet is appended, which
    // lets cutToWholePackets binary-search them.
    std::vector<std::size_t> packetEnds; // where each packet in `output` ends
    std::vector<StreamState> streams;
    std::vector<std::string> routes;
    VyrWriterCounters counters;
    std::vector<std::uint8_t> scratch;

    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }

    bool writeOutput() {
        // File offset of the batch's first byte, kept for truncating after a partial write.
        const std::uint64_t start = counters.fileBytes;
        std::size_t done = 0;
        // write() may take only part of the buffer, so the loop repeats until all of it is
        // written.
        while (done < output.size()) {
            const ssize_t n = ::write(fd, output.data() + done, output.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // errno is saved before ftruncate and strerror can change it.
                const int code = errno;
                cutToWholePackets(start, done);
                failed = true;
                output.clear();
                packetEnds.clear();
                return fail(std::string("Could not write the log: ") + std::strerror(code));
            }
            done += static_cast<std::size_t>(n);
            counters.fileBytes += static_cast<std::uint64_t>(n);
        }
        output.clear();
        packetEnds.clear();
        return true;
    }

    // After a failed write (a full disk takes part of a batch), drops the piece of a packet
    // that reached the file, so the log still ends at a packet boundary.
    void cutToWholePackets(std::uint64_t batchStart, std::size_t written) {
        // The last packet end at or below `written` is what reached the file whole. Example: ends
        // {100, 250, 400} and written 300 give kept 250, and the 50 bytes of the third packet are
        // truncated away; written 250 cuts nothing.
        const auto whole = std::upper_bound(packetEnds.begin(), packetEnds.end(), written);
        const std::size_t kept = whole == packetEnds.begin() ? 0 : *std::prev(whole);
        if (kept == written)
            return;
        const std::uint64_t end = batchStart + kept;
        // fileBytes changes only when the truncation succeeds; otherwise it stays at the bytes
        // actually written.
        if (::ftruncate(fd, static_cast<off_t>(end)) == 0)
            counters.fileBytes = end;
    }

    bool emitPacket(std::uint8_t type, const std::vector<std::uint8_t>& routing,
                    const std::uint8_t* payload, std::size_t payloadSize) {
        const std::size_t size = VyrFormat::headerBytes + payloadSize + routing.size();
        // The batch is flushed before this packet would overflow it, so it never exceeds
        // outputCapacity and holds only whole packets.
        if (output.size() + size > outputCapacity && !writeOutput())
            return false;
        // Header: type, routing length, and the payload length as two little-endian bytes.
        // Payloads therefore stay within 16 bits, which maxRecords ensures for sample packets. The
        // payload follows, then the routing bytes.
        output.push_back(type);
        output.push_back(static_cast<std::uint8_t>(routing.size()));
        output.push_back(static_cast<std::uint8_t>(payloadSize & 0xFF));
        output.push_back(static_cast<std::uint8_t>(payloadSize >> 8));
        output.insert(output.end(), payload, payload + payloadSize);
        output.insert(output.end(), routing.begin(), routing.end());
        packetEnds.push_back(output.size());
        counters.packets += 1;
        // Counts buffered packets too, unlike fileBytes.
        counters.bytes += size;
        return true;
    }

    bool emitMetadata(const std::vector<std::uint8_t>& routing,
                      const std::vector<std::uint8_t>& payload) {
        return emitPacket(VyrFormat::metadataPacketType, routing, payload.data(), payload.size());
    }

    bool emitPending(StreamState& s) {
        // A stream with nothing pending emits no empty packet.
        if (s.pendingRecords == 0)
            return true;
        // The packet type carries the stream id added to the base; addDevice keeps ids at 127 or
        // below.
        const bool ok =
            emitPacket(static_cast<std::uint8_t>(VyrFormat::samplePacketTypeBase + s.id), s.routing,
                       s.pending.data(), s.pending.size());
        // Cleared even when the emit fails; the writer is then failed and takes no more records.
        s.pending.clear();
        s.pendingRecords = 0;
        return ok;
    }

    bool emitSegment(StreamState& s) {
        // Stream id and segment id, then start time, sampling rate and decimation as little-endian
        // 32-bit values, between zero-filled bytes.
        std::vector<std::uint8_t> p{kindSegment, 0, 27, s.id, s.segmentId};
        p.resize(p.size() + 7, 0);
        put32(p, s.segmentStart);
        put32(p, s.samplingRate);
        put32(p, s.decimation);
        p.resize(p.size() + 5, 0);
        return emitMetadata(s.routing, p);
    }

    // Ends the current segment (its pending packet first) and declares the next one.
    bool nextSegment(StreamState& s, std::uint32_t startTime) {
        if (!emitPending(s))
            return false;
        s.segmentId = static_cast<std::uint8_t>(s.segmentId + 1);
        s.segmentStart = startTime;
        // Numbering restarts, so the next record is number 0 of the new segment.
        s.sampleNumber = 0;
        return emitSegment(s);
    }

    // Start time of the segment that continues the current one after segmentLength samples.
    std::optional<std::uint32_t> continuationStart(const StreamState& s) const {
        // When segmentLength is a multiple of period, the elapsed time is exact. Example: rate
        // 1000, decimation 4, length 2500 gives g 4, period 250 and 10 * 1 = 10 s. Otherwise
        // (period above the limit) it is rounded to the nearest second.
        const std::uint64_t g = std::gcd(s.samplingRate, s.decimation);
        const std::uint64_t period = s.samplingRate / g;
        std::uint64_t elapsed;
        if (s.segmentLength % period == 0)
            elapsed = s.segmentLength / period * (s.decimation / g);
        else
            elapsed = static_cast<std::uint64_t>(
                std::llround(static_cast<double>(s.segmentLength) * s.decimation / s.samplingRate));
        const std::uint64_t next = s.segmentStart + elapsed;
        // A start time must fit the 32-bit field of the segment record.
        if (next > UINT32_MAX)
            return std::nullopt;
        return static_cast<std::uint32_t>(next);
    }

    // Appends one record to the stream's packet, starting packets and segments as needed.
    std::uint8_t* reserveRecord(StreamState& s) {
        // The rollover happens before the record is written, so no record carries a sample number
        // of segmentLength or above.
        if (s.sampleNumber >= s.segmentLength) {
            const auto start = continuationStart(s);
            if (!start) {
                fail("The log's time runs past the largest start time a segment can hold");
                return nullptr;
            }
            if (!nextSegment(s, *start))
                return nullptr;
        }
        // Only a packet's first record writes the header: its 24-bit sample number, low byte
        // first, and the segment id. The records after it carry consecutive numbers, and a packet
        // never crosses a segment because afterRecord emits it when the segment ends.
        if (s.pendingRecords == 0) {
            const std::uint32_t n = s.sampleNumber;
            s.pending.push_back(static_cast<std::uint8_t>(n & 0xFF));
            s.pending.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
            s.pending.push_back(static_cast<std::uint8_t>((n >> 16) & 0xFF));
            s.pending.push_back(s.segmentId);
        }
        const std::size_t at = s.pending.size();
        // The resize zero-fills; the caller writes the record through the returned pointer before
        // calling afterRecord.
        s.pending.resize(at + s.sampleSize);
        s.pendingRecords += 1;
        s.sampleNumber += 1;
        counters.samples += 1;
        return s.pending.data() + at;
    }

    bool afterRecord(StreamState& s) {
        // A packet is full when it reaches the record limit or its segment ends.
        if (s.pendingRecords >= s.maxRecords || s.sampleNumber >= s.segmentLength)
            return emitPending(s);
        return true;
    }
};

VyrLogWriter::VyrLogWriter() : d(std::make_unique<State>()) {}

VyrLogWriter::~VyrLogWriter() {
    // Closing flushes pending packets, so destroying an open writer writes them.
    close();
}

bool VyrLogWriter::open(const std::string& path) {
    // A writer that is already open closes its file first, with a flush.
    close();
    d->error.clear();
    d->counters = {};
    // O_TRUNC starts an existing file empty; the 0666 mode is narrowed by the process umask.
    d->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (d->fd < 0)
        return d->fail("Could not open the log " + path + ": " + std::strerror(errno));
    d->output.reserve(outputCapacity);
    return true;
}

bool VyrLogWriter::isOpen() const {
    return d->fd >= 0;
}

bool VyrLogWriter::addDevice(const VyrDeviceInfo& device, std::uint32_t startTime) {
    // A failed writer repeats its stored write error instead of a new message.
    if (d->fd < 0 || d->failed)
        return d->fail(d->failed ? d->error : "The log is not open");
    const auto routing = VyrFormat::routingBytes(device.route);
    if (!routing)
        return d->fail("Bad device route \"" + device.route + "\"");
    if (std::find(d->routes.begin(), d->routes.end(), device.route) != d->routes.end())
        return d->fail("The device at route " + device.route + " was declared before");
    // At most 128 streams, because stream ids run from 0 to 127.
    if (device.streams.size() > 128)
        return d->fail("Too many streams for the device at route " + device.route);

    // Check every stream before writing anything, so a rejected device leaves no records.
    std::vector<StreamState> made;
    for (const VyrStreamInfo& stream : device.streams) {
        const std::string where =
            "stream " + std::to_string(stream.id) + " at route " + device.route;
        if (stream.id > 127)
            return d->fail("Stream id over 127: " + where);
        for (const StreamState& other : made)
            if (other.id == stream.id)
                return d->fail("Repeated " + where);
        if (stream.samplingRate == 0 || stream.decimation == 0)
            return d->fail("Sampling rate or decimation of 0 in " + where);
        if (stream.columns.empty() || stream.columns.size() > 255)
            return d->fail("A stream needs 1 to 255 columns: " + where);
        std::vector<const VyrColumnInfo*> columns;
        for (const VyrColumnInfo& c : stream.columns)
            columns.push_back(&c);
        // Pointers are sorted so types and sampleSize follow ascending column index, which is the
        // order appendRows reads values in; the caller's list is left as it is.
        std::sort(columns.begin(), columns.end(),
                  [](auto* a, auto* b) { return a->index < b->index; });
        StreamState s;
        s.route = device.route;
        s.routing = *routing;
        s.id = stream.id;
        s.samplingRate = stream.samplingRate;
        s.decimation = stream.decimation;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // After the sort, repeated indexes are adjacent, so one comparison with the previous
            // entry finds them.
            if (i > 0 && columns[i]->index == columns[i - 1]->index)
                return d->fail("Repeated column index " + std::to_string(columns[i]->index) +
                               " in " + where);
            if (!VyrFormat::isKnownType(columns[i]->dataType))
                return d->fail("Unknown data type of column " + std::to_string(columns[i]->index) +
                               " in " + where);
            s.types.push_back(columns[i]->dataType);
            s.sampleSize += static_cast<std::size_t>(VyrFormat::typeWidth(columns[i]->dataType));
        }
        s.maxRecords =
            (VyrFormat::maxPayloadBytes - VyrFormat::samplePayloadHeaderBytes) / s.sampleSize;
        s.segmentStart = startTime;
        s.segmentLength = segmentLengthFor(s.samplingRate, s.decimation);
        s.pending.reserve(VyrFormat::samplePayloadHeaderBytes + s.maxRecords * s.sampleSize);
        made.push_back(std::move(s));
    }

    // Device record.
    {
        const auto name = fitText(device.name);
        const auto serial = fitText(device.serialNumber);
        const auto firmware = fitText(device.firmwareHash);
        // The time reference rides in fixed-part bytes past the record's minimum, which
        // readers that do not know it pass over.
        const std::uint8_t fixedSize = device.timeReference ? deviceFixedWithReference : 9;
        // Kind, a zero byte, the fixed-part size, the name length, the session id, the serial and
        // firmware lengths and the stream count; the time reference adds 8 bytes, taking the fixed
        // part from 9 to 17. The texts follow.
        std::vector<std::uint8_t> p{kindDevice, 0, fixedSize,
                                    static_cast<std::uint8_t>(name.size())};
        put32(p, device.sessionId);
        p.push_back(static_cast<std::uint8_t>(serial.size()));
        p.push_back(static_cast<std::uint8_t>(firmware.size()));
        p.push_back(static_cast<std::uint8_t>(device.streams.size()));
        if (device.timeReference) {
            // bit_cast keeps the double's exact bit pattern; the low word is written first.
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(*device.timeReference);
            put32(p, static_cast<std::uint32_t>(bits));
            put32(p, static_cast<std::uint32_t>(bits >> 32));
        }
        for (auto text : {name, serial, firmware})
            p.insert(p.end(), text.begin(), text.end());
        if (!d->emitMetadata(*routing, p))
            return false;
    }
    // made[k] belongs to device.streams[k], because made was filled in the same order.
    for (std::size_t k = 0; k < made.size(); ++k) {
        const VyrStreamInfo& info = device.streams[k];
        StreamState& s = made[k];
        const auto name = fitText(info.name);
        std::vector<std::uint8_t> p{
            kindStream, 0, 9, s.id, static_cast<std::uint8_t>(s.types.size()), 1};
        put16(p, static_cast<std::uint32_t>(s.sampleSize));
        put16(p, 0);
        p.push_back(static_cast<std::uint8_t>(name.size()));
        p.insert(p.end(), name.begin(), name.end());
        // Each stream's first segment record comes right after its stream record and before its
        // column records.
        if (!d->emitMetadata(*routing, p) || !d->emitSegment(s))
            return false;
        // Column records go out in the caller's order; each one carries its own index.
        for (const VyrColumnInfo& c : info.columns) {
            const auto cname = fitText(c.name);
            const auto units = fitText(c.units);
            const auto description = fitText(c.description);
            std::vector<std::uint8_t> q{kindColumn,
                                        0,
                                        7,
                                        s.id,
                                        c.index,
                                        c.dataType,
                                        static_cast<std::uint8_t>(cname.size()),
                                        static_cast<std::uint8_t>(units.size()),
                                        static_cast<std::uint8_t>(description.size())};
            for (auto text : {cname, units, description})
                q.insert(q.end(), text.begin(), text.end());
            if (!d->emitMetadata(*routing, q))
                return false;
        }
    }
    // Streams are registered only after all their records were queued, so stream() finds only
    // fully declared devices.
    d->routes.push_back(device.route);
    for (StreamState& s : made)
        d->streams.push_back(std::move(s));
    // Clears the message of an earlier rejected call.
    d->error.clear();
    return true;
}

std::optional<VyrStreamHandle> VyrLogWriter::stream(std::string_view route,
                                                    std::uint8_t streamId) const {
    // A handle is the stream's position in the list. Positions stay stable because streams are
    // only appended, until close() clears them.
    for (std::size_t i = 0; i < d->streams.size(); ++i)
        if (d->streams[i].route == route && d->streams[i].id == streamId)
            return i;
    return std::nullopt;
}

std::size_t VyrLogWriter::sampleSize(VyrStreamHandle stream) const {
    // An unknown handle gives 0 rather than failing.
    return stream < d->streams.size() ? d->streams[stream].sampleSize : 0;
}

std::size_t VyrLogWriter::columnCount(VyrStreamHandle stream) const {
    return stream < d->streams.size() ? d->streams[stream].types.size() : 0;
}

bool VyrLogWriter::appendRows(VyrStreamHandle stream, const double* values, std::size_t rowCount) {
    if (d->fd < 0 || d->failed)
        return d->fail(d->failed ? d->error : "The log is not open");
    if (stream >= d->streams.size())
        return d->fail("Unknown stream handle");
    StreamState& s = d->streams[stream];
    const std::size_t columns = s.types.size();
    // Rows before a failing row stay appended; the call returns false at the first failure.
    for (std::size_t row = 0; row < rowCount; ++row) {
        std::uint8_t* out = d->reserveRecord(s);
        if (!out)
            return false;
        const double* v = values + row * columns;
        for (std::size_t c = 0; c < columns; ++c) {
            // Values are read in ascending column index, the same order as `types`.
            VyrFormat::writeValue(s.types[c], v[c], out);
            out += VyrFormat::typeWidth(s.types[c]);
        }
        if (!d->afterRecord(s))
            return false;
    }
    return true;
}

bool VyrLogWriter::appendRecords(VyrStreamHandle stream, const std::uint8_t* records,
                                 std::size_t recordCount) {
    if (d->fd < 0 || d->failed)
        return d->fail(d->failed ? d->error : "The log is not open");
    if (stream >= d->streams.size())
        return d->fail("Unknown stream handle");
    StreamState& s = d->streams[stream];
    for (std::size_t row = 0; row < recordCount; ++row) {
        std::uint8_t* out = d->reserveRecord(s);
        if (!out)
            return false;
        std::memcpy(out, records + row * s.sampleSize, s.sampleSize);
        if (!d->afterRecord(s))
            return false;
    }
    return true;
}

bool VyrLogWriter::startSegment(VyrStreamHandle stream, std::uint32_t startTime) {
    if (d->fd < 0 || d->failed)
        return d->fail(d->failed ? d->error : "The log is not open");
    if (stream >= d->streams.size())
        return d->fail("Unknown stream handle");
    // nextSegment emits the pending packet first, so earlier records keep their old segment. The
    // automatic rollover still uses the same segmentLength, counted from this new start.
    return d->nextSegment(d->streams[stream], startTime);
}

double VyrLogWriter::nextSampleTime(VyrStreamHandle stream) const {
    // An unknown handle gives NaN.
    if (stream >= d->streams.size())
        return NAN;
    const StreamState& s = d->streams[stream];
    return VyrFormat::sampleTime(s.segmentStart, s.samplingRate, s.decimation, s.sampleNumber);
}

bool VyrLogWriter::flush() {
    if (d->fd < 0 || d->failed)
        return d->fail(d->failed ? d->error : "The log is not open");
    // Partly filled packets of every stream are emitted, so the file holds all rows accepted so
    // far.
    for (StreamState& s : d->streams)
        if (!d->emitPending(s))
            return false;
    return d->writeOutput();
}

bool VyrLogWriter::close() {
    if (d->fd < 0)
        return true;
    // A failed writer skips the flush; its buffer was already dropped.
    bool ok = d->failed ? false : flush();
    // A close() error is reported only when nothing failed before it, so the first error is kept.
    if (::close(d->fd) != 0 && ok) {
        ok = d->fail(std::string("Could not close the log: ") + std::strerror(errno));
    }
    d->fd = -1;
    const std::string error = ok ? std::string() : d->error;
    const VyrWriterCounters counters = d->counters;
    *d = State();
    d->error = error;
    d->counters = counters; // still readable for the last progress report
    return ok;
}

VyrWriterCounters VyrLogWriter::counters() const {
    return d->counters;
}

const std::string& VyrLogWriter::error() const {
    return d->error;
}
