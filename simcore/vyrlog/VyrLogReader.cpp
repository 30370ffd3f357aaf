/*
 * Opens a log file and scans it once from start to end, splitting the bytes into packets: metadata
 * records fill per-route device and stream entries, and sample packets are indexed by file offset
 * rather than loaded. finish() then drops streams without a stream record and moves the rest into
 * a map keyed by route and stream id, which the lookups, timeRange and the record readers use.
 * Unreadable packets are skipped and counted, a bad header ends the log there, and only read
 * failures, a stopped check or a layout change make open fail. Records are read later on demand
 * through a BlockCursor on the descriptor that stays open.
 */
#include "simcore/vyrlog/VyrLogReader.h"

#include "simcore/vyrlog/VyrLogIndex.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Largest single read while scanning; the buffer holds at most this plus one packet of the largest
// size.
constexpr std::size_t readChunk = 1 << 20;
constexpr std::size_t maxPacketBytes =
    VyrFormat::headerBytes + VyrFormat::maxPayloadBytes + VyrFormat::maxRoutingBytes;

std::string at(std::uint64_t offset) {
    return " at byte " + std::to_string(offset);
}

std::uint32_t le16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

std::uint32_t le24(const std::uint8_t* p) {
    return le16(p) | static_cast<std::uint32_t>(p[2]) << 16;
}

std::uint32_t le32(const std::uint8_t* p) {
    return le16(p) | le16(p + 2) << 16;
}

// Valid UTF-8 is kept; every byte that does not belong to a valid sequence becomes U+FFFD.
std::string decodeText(const std::uint8_t* p, std::size_t n) {
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t c = p[i];
        // A length of 0 (a continuation byte or 0xF8 and above) fails below and becomes one
        // U+FFFD.
        std::size_t len = 0;
        std::uint32_t min = 0;
        if (c < 0x80)
            len = 1;
        else if ((c & 0xE0) == 0xC0)
            len = 2, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            len = 3, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            len = 4, min = 0x10000;
        bool ok = len > 0 && i + len <= n;
        // The lead byte keeps 7 - len value bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
        std::uint32_t cp = len == 1 ? c : (c & (0x7F >> len));
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, values above U+10FFFF and surrogates are refused: C0 80 decodes to 0,
        // below the minimum 0x80, giving one U+FFFD for C0 and another for the lone 80.
        if (ok && len > 1 && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (ok) {
            out.append(reinterpret_cast<const char*>(p + i), len);
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            // Only one byte is replaced, so decoding resumes at the next byte, which may start a
            // valid sequence.
            i += 1;
        }
    }
    return out;
}

// A metadata block split into its fixed part (L bytes, L = byte 0) and its variable part.
struct Block {
    const std::uint8_t* fixed = nullptr;
    std::size_t fixedSize = 0;
    const std::uint8_t* variable = nullptr;
    std::size_t variableSize = 0;

    // lengthAt indexes the length byte in the fixed part and cursor is where the text starts in
    // the variable part; callers chain texts by summing the earlier lengths.
    std::optional<std::string> text(std::size_t lengthAt, std::size_t cursor) const {
        if (lengthAt >= fixedSize)
            return std::nullopt;
        const std::size_t length = fixed[lengthAt];
        if (cursor + length > variableSize)
            return std::nullopt;
        return decodeText(variable + cursor, length);
    }
};

// Byte 0 counts itself in the fixed length, so it must be at least 2 and fit in the data;
// everything after it is the variable part.
std::optional<Block> splitBlock(const std::uint8_t* p, std::size_t n) {
    if (n == 0 || p[0] < 2 || n < p[0])
        return std::nullopt;
    return Block{p, p[0], p + p[0], n - p[0]};
}

} // namespace

struct VyrLogReader::State {
    int fd = -1;
    std::string error;
    std::uint64_t fileBytes = 0;
    std::uint64_t trailingBytes = 0;
    std::string damage;
    std::uint64_t packetCount = 0;
    std::uint64_t sampleCount = 0;
    std::uint64_t skippedPackets = 0;
    std::string firstSkipped;

    // While scanning: by route, then stream id.
    struct DeviceBuild {
        bool hasRecord = false;
        VyrDeviceInfo info;
        std::map<std::uint8_t, VyrLogIndex::Stream> streams;
    };
    std::map<std::string, DeviceBuild> building;

    // After scanning.
    std::vector<VyrDeviceInfo> devices;
    std::map<std::pair<std::string, std::uint8_t>, VyrLogIndex::Stream> streams;

    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }

    // Leaves out a packet that cannot be read; the rest of the log is still read.
    bool skip(const std::string& what, std::uint64_t offset) {
        // Only the first skip is described; later ones only raise the count.
        if (skippedPackets++ == 0)
            firstSkipped = "Unreadable " + what + at(offset);
        return true;
    }

    // Creates the device and stream entries if missing, so segment and column records may come
    // before the stream record; finish() drops streams that never get one.
    VyrLogIndex::Stream& streamAt(const std::string& route, std::uint8_t id) {
        DeviceBuild& dev = building[route];
        dev.info.route = route;
        VyrLogIndex::Stream& s = dev.streams[id];
        s.id = id;
        return s;
    }

    static std::string name(const VyrLogIndex::Stream& s, const std::string& route) {
        return "stream " + std::to_string(s.id) + " at route " + route;
    }

    bool layoutChanged(const VyrLogIndex::Stream& s, const std::string& route,
                       std::uint64_t offset) {
        return fail("The layout of " + name(s, route) + " changes after its first samples" +
                    at(offset));
    }

    // A metadata record the format cannot read (a short payload or fixed part, a bad block
    // length, a required text that runs past its end) is skipped and creates nothing, as the
    // preview's parser skips it, and counted as left out; only a stream layout that changes
    // after its samples fails.
    bool applyMetadata(const std::uint8_t* payload, std::size_t size, const std::string& route,
                       std::uint64_t offset) {
        // Payload byte 0 is the kind; byte 1 is not read and the block starts at byte 2.
        if (size < 2)
            return skip("metadata record", offset);
        const std::uint8_t kind = payload[0];
        if (kind < 1 || kind > 4)
            return true; // other kinds carry nothing we read
        // Indexed by kind; a fixed part shorter than its entry makes the record unreadable.
        static const std::size_t minimumFixed[] = {0, 9, 9, 27, 7};
        static const char* const kindName[] = {"", "device record", "stream record",
                                               "segment record", "column record"};
        const auto block = splitBlock(payload + 2, size - 2);
        if (!block || block->fixedSize < minimumFixed[kind])
            return skip(kindName[kind], offset);
        const std::uint8_t* f = block->fixed;
        switch (kind) {
        case 1: {
            // The three texts follow one another in the variable part: the name (length f[1]) at
            // 0, the serial (length f[6]) at f[1], the firmware (length f[7]) at f[1] + f[6]; if
            // any is missing the whole record is skipped.
            const auto devName = block->text(1, 0);
            const auto serial = devName ? block->text(6, f[1]) : std::nullopt;
            const auto firmware = serial ? block->text(7, std::size_t{f[1]} + f[6]) : std::nullopt;
            if (!firmware)
                return skip(kindName[kind], offset);
            DeviceBuild& dev = building[route];
            dev.hasRecord = true;
            dev.info.route = route;
            dev.info.sessionId = le32(f + 2);
            // An empty name is replaced by one built from the session id, so session 42 gives
            // "Device 42".
            dev.info.name =
                devName->empty() ? "Device " + std::to_string(dev.info.sessionId) : *devName;
            dev.info.serialNumber = *serial;
            dev.info.firmwareHash = *firmware;
            // A fixed part long enough carries the time reference after the nine bytes.
            if (block->fixedSize >= 17)
                dev.info.timeReference =
                    std::bit_cast<double>(VyrFormat::loadLittleEndian(f + 9, 8));
            return true;
        }
        case 2: {
            const auto streamName = block->text(8, 0);
            if (!streamName)
                return skip(kindName[kind], offset);
            VyrLogIndex::Stream& s = streamAt(route, f[1]);
            const std::uint16_t sampleSize = static_cast<std::uint16_t>(le16(f + 4));
            // Once samples have fixed the layout, a different sample size would misplace every
            // record, so open fails rather than skipping.
            if (s.frozen && sampleSize != s.sampleSize)
                return layoutChanged(s, route, offset);
            s.hasRecord = true;
            s.name = *streamName;
            s.sampleSize = sampleSize;
            return true;
        }
        case 3: {
            VyrLogIndex::Stream& s = streamAt(route, f[1]);
            // Fixed bytes: stream id at 1, segment id at 2, then start time, sampling rate and
            // decimation as 32-bit values at 10, 14 and 18.
            s.defineSegment(f[2], {le32(f + 10), le32(f + 14), le32(f + 18)});
            return true;
        }
        case 4: {
            VyrLogIndex::Stream& s = streamAt(route, f[1]);
            VyrColumnInfo c;
            c.index = f[2];
            c.dataType = f[3];
            // Missing texts become empty strings rather than skipping the column.
            c.name = block->text(4, 0).value_or("");
            c.units = block->text(5, f[4]).value_or("");
            c.description = block->text(6, std::size_t{f[4]} + f[5]).value_or("");
            // After the layout is frozen, only a known column with an unchanged type may be
            // described again, for example with new units; a new index or a new type fails open.
            if (s.frozen) {
                const auto old = s.columns.find(c.index);
                if (old == s.columns.end() || old->second.dataType != c.dataType)
                    return layoutChanged(s, route, offset);
            }
            s.columns[c.index] = std::move(c);
            return true;
        }
        }
        return true;
    }

    // A sample packet that cannot be placed (too short, before its stream or column records,
    // without a segment, or of a stream whose sample size cannot hold its columns) is skipped,
    // as the preview's parser skips it, and counted as left out; the stream's later packets
    // are still read.
    bool indexSamples(std::uint8_t streamId, const std::uint8_t* payload, std::size_t size,
                      const std::string& route, std::uint64_t payloadOffset) {
        const auto unplaced = [&] {
            return skip("samples of stream " + std::to_string(streamId) + " at route " + route,
                        payloadOffset - VyrFormat::headerBytes);
        };
        if (size < VyrFormat::samplePayloadHeaderBytes)
            return unplaced();
        const auto device = building.find(route);
        if (device == building.end())
            return unplaced();
        const auto found = device->second.streams.find(streamId);
        if (found == device->second.streams.end())
            return unplaced();
        VyrLogIndex::Stream& s = found->second;
        if (!s.hasRecord || s.columns.empty())
            return unplaced();
        // The first usable packet fixes the layout; until then a later record may still mend
        // a sample size too small for the columns.
        if (!s.frozen && (s.sampleSize == 0 || s.sampleSize < s.layoutBytes()))
            return unplaced();
        // Payload byte 3 is the segment id and bytes 0 to 2 the first sample number.
        const auto segment = s.segmentFor(payload[3]);
        if (!segment)
            return unplaced();
        // Freezing comes before the rate check, so even a packet dropped below for a zero rate
        // fixes the offsets.
        if (!s.frozen)
            s.freezeLayout();
        const VyrLogIndex::Segment& seg = s.segments[*segment];
        // Dropped without being counted as skipped.
        if (seg.samplingRate == 0 || seg.decimation == 0)
            return true; // such a segment gives no times
        // Bytes after the last whole record are ignored: 100 payload bytes past the header with a
        // sample size of 12 give 8 records, and 4 bytes are dropped.
        const std::size_t records = (size - VyrFormat::samplePayloadHeaderBytes) / s.sampleSize;
        if (records == 0)
            return true;
        // Only where the records lie is kept; their bytes are read later by a cursor.
        s.addPacket({payloadOffset + VyrFormat::samplePayloadHeaderBytes, le24(payload),
                     static_cast<std::uint16_t>(records), *segment});
        sampleCount += records;
        return true;
    }

    bool scan(std::uint64_t sizeHint, const ReadCheck& check) {
        // Room for one partial packet plus one read; left uninitialised (reads fill it).
        const std::size_t capacity =
            static_cast<std::size_t>(std::min<std::uint64_t>(sizeHint, readChunk)) + maxPacketBytes;
        const std::unique_ptr<std::uint8_t[]> storage(new std::uint8_t[capacity]);
        const std::span<std::uint8_t> buffer(storage.get(), capacity);
        std::size_t head = 0;
        std::size_t tail = 0;
        std::uint64_t offset = 0; // file offset of buffer[head]
        for (;;) {
            // Takes every whole packet buffered: header byte 0 is the type, the low nibble of byte
            // 1 the routing length, bytes 2 and 3 the payload length.
            while (tail - head >= VyrFormat::headerBytes) {
                const std::uint8_t* p = buffer.data() + head;
                const std::uint8_t type = p[0];
                const std::size_t routing = p[1] & 0x0F;
                std::string bad;
                if (type == 0 || type == 9 || type == 10 || type == 13)
                    bad = "Bad packet type " + std::to_string(type) + at(offset);
                else if (routing > VyrFormat::maxRoutingBytes)
                    bad = "Bad routing length " + std::to_string(routing) + at(offset);
                if (!bad.empty()) {
                    // Reading ends at a header that is no packet; what came before is the log,
                    // as the preview shows it. Without a single packet before it, there is none.
                    if (packetCount == 0)
                        return fail(bad);
                    // Trailing bytes run from the bad header to the size seen at open or, if the
                    // file has grown past that, are the bytes still buffered; fileBytes takes the
                    // larger extent.
                    trailingBytes = sizeHint > offset ? sizeHint - offset : tail - head;
                    damage = bad;
                    fileBytes = std::max<std::uint64_t>(sizeHint, offset + (tail - head));
                    return true;
                }
                const std::size_t payload = le16(p + 2);
                // The routing bytes follow the payload, so a packet spans header, payload and
                // routing.
                const std::size_t size = VyrFormat::headerBytes + payload + routing;
                if (tail - head < size)
                    break;
                // Every well-formed packet is counted, whatever its type; types other than
                // metadata and samples are passed over.
                ++packetCount;
                if (type == VyrFormat::metadataPacketType ||
                    type >= VyrFormat::samplePacketTypeBase) {
                    const std::string route =
                        VyrFormat::routeText(p + VyrFormat::headerBytes + payload, routing);
                    // A sample packet's stream id is its type minus 128; the offset passed points
                    // past the header, at the payload.
                    const bool ok =
                        type == VyrFormat::metadataPacketType
                            ? applyMetadata(p + VyrFormat::headerBytes, payload, route, offset)
                            : indexSamples(static_cast<std::uint8_t>(type - 128),
                                           p + VyrFormat::headerBytes, payload, route,
                                           offset + VyrFormat::headerBytes);
                    // Only a layout change returns false here; skipped records return true.
                    if (!ok)
                        return false;
                }
                head += size;
                offset += size;
            }
            // Keep at most one partial packet, then read on behind it.
            std::memmove(buffer.data(), buffer.data() + head, tail - head);
            tail -= head;
            head = 0;
            // The check is asked with the number of bytes about to be requested.
            if (check && !check(buffer.size() - tail))
                return fail(stoppedError);
            ssize_t n;
            do
                n = ::read(fd, buffer.data() + tail, buffer.size() - tail);
            while (n < 0 && errno == EINTR);
            if (n < 0)
                return fail(std::string("Could not read the log: ") + std::strerror(errno));
            // End of file; anything left in the buffer is a partial packet or a partial header.
            if (n == 0)
                break;
            tail += static_cast<std::size_t>(n);
        }
        // A log cut off mid-packet (a crash while logging, a copy interrupted) still plays
        // back up to its last complete packet; the cut-off rest is only counted. Bytes without
        // a single complete packet before them are no log at all.
        if (tail > 0 && packetCount == 0)
            return fail("The log ends inside a packet: " + std::to_string(tail) +
                        " bytes are left over" + at(offset));
        // An empty file reaches here with no packets and opens with no devices.
        trailingBytes = tail;
        fileBytes = offset + tail;
        return true;
    }

    // Streams without a stream record are dropped, yet their route still yields a device, possibly
    // with no streams. Streams without samples are frozen here so their columns get offsets.
    // Devices come out in route order because building is an ordered map.
    void finish() {
        for (auto& [route, dev] : building) {
            VyrDeviceInfo info = dev.info;
            for (auto& [id, s] : dev.streams) {
                if (!s.hasRecord)
                    continue;
                if (!s.frozen)
                    s.freezeLayout();
                info.streams.push_back(s.summary());
                streams.emplace(std::make_pair(route, id), std::move(s));
            }
            devices.push_back(std::move(info));
        }
        building.clear();
    }
};

VyrLogReader::VyrLogReader() : d(std::make_unique<State>()) {}

VyrLogReader::~VyrLogReader() {
    close();
}

// O_NONBLOCK keeps the open from waiting on a FIFO, which the regular-file check then refuses.
bool VyrLogReader::open(const std::string& path) {
    close();
    d->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (d->fd < 0)
        return d->fail("Could not open the log " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(d->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return d->fail("Could not open the log " + path + ": not a regular file");
    }
    // The message is copied because close() resets the whole state, error included, before fail()
    // sets it again.
    if (!d->scan(static_cast<std::uint64_t>(st.st_size), readCheck_)) {
        const std::string error = d->error;
        close();
        return d->fail(error);
    }
    d->finish();
    d->error.clear();
    return true;
}

void VyrLogReader::setReadCheck(ReadCheck check) {
    readCheck_ = std::move(check);
}

bool VyrLogReader::isOpen() const {
    return d->fd >= 0;
}

// The reset drops the index and every device, stream and column record, so pointers from device(),
// stream() and column() and any open cursor must not be used afterwards; the read check lives
// outside the state and is kept.
void VyrLogReader::close() {
    if (d->fd >= 0)
        ::close(d->fd);
    *d = State();
}

const std::string& VyrLogReader::error() const {
    return d->error;
}

const std::vector<VyrDeviceInfo>& VyrLogReader::devices() const {
    return d->devices;
}

const VyrDeviceInfo* VyrLogReader::device(std::string_view route) const {
    for (const VyrDeviceInfo& dev : d->devices)
        if (dev.route == route)
            return &dev;
    return nullptr;
}

const VyrStreamInfo* VyrLogReader::stream(std::string_view route, std::uint8_t streamId) const {
    const VyrDeviceInfo* dev = device(route);
    if (!dev)
        return nullptr;
    for (const VyrStreamInfo& s : dev->streams)
        if (s.id == streamId)
            return &s;
    return nullptr;
}

const VyrColumnInfo* VyrLogReader::column(const VyrColumnRef& ref) const {
    const VyrStreamInfo* s = stream(ref.route, ref.streamId);
    if (!s)
        return nullptr;
    for (const VyrColumnInfo& c : s->columns)
        if (c.index == ref.columnIndex)
            return &c;
    return nullptr;
}

// Offsets come from the index, not the summaries, and exist only for columns known when the layout
// froze.
std::optional<std::size_t> VyrLogReader::columnOffset(const VyrColumnRef& ref) const {
    const auto found = d->streams.find({ref.route, ref.streamId});
    if (found == d->streams.end())
        return std::nullopt;
    return found->second.offsetOf(ref.columnIndex);
}

// Streams without packets are left out; with no samples at all the result is empty.
std::optional<VyrTimeRange> VyrLogReader::timeRange() const {
    std::optional<VyrTimeRange> range;
    for (const auto& [key, s] : d->streams) {
        if (s.packets.empty())
            continue;
        if (!range)
            range = VyrTimeRange{s.firstTime, s.lastTime};
        range->start = std::min(range->start, s.firstTime);
        range->end = std::max(range->end, s.lastTime);
    }
    return range;
}

std::uint64_t VyrLogReader::fileBytes() const {
    return d->fileBytes;
}

std::uint64_t VyrLogReader::trailingBytes() const {
    return d->trailingBytes;
}

const std::string& VyrLogReader::damage() const {
    return d->damage;
}

std::uint64_t VyrLogReader::skippedPackets() const {
    return d->skippedPackets;
}

const std::string& VyrLogReader::firstSkipped() const {
    return d->firstSkipped;
}

std::uint64_t VyrLogReader::packetCount() const {
    return d->packetCount;
}

std::uint64_t VyrLogReader::sampleCount() const {
    return d->sampleCount;
}

namespace {

// Walks the records of a stream with times in [from, to]; `visit` returns false to stop.
template <typename Visit>
bool visitRecords(int fd, const VyrLogIndex::Stream& stream, double from, double to,
                  const VyrLogReader::ReadCheck& check, Visit&& visit, std::string* error) {
    VyrLogIndex::BlockCursor cursor(fd, stream, from, to, &check);
    double time;
    const std::uint8_t* record;
    while (cursor.next(time, record)) {
        // The cursor trims only whole packets, and for a non-monotonic stream none at all, so each
        // record's time is checked again here.
        if (time < from || time > to)
            continue;
        // A stop asked for by the visitor is not an error.
        if (!visit(time, record))
            return true;
    }
    if (!cursor.error().empty()) {
        if (error)
            *error = cursor.error();
        return false;
    }
    return true;
}

} // namespace

bool VyrLogReader::forEachRecord(std::string_view route, std::uint8_t streamId, double from,
                                 double to, const RecordVisitor& visit, std::string* error) const {
    const auto found = d->streams.find({std::string(route), streamId});
    if (found == d->streams.end()) {
        if (error)
            *error = "No stream " + std::to_string(streamId) + " at route " + std::string(route);
        return false;
    }
    return visitRecords(d->fd, found->second, from, to, readCheck_, visit, error);
}

bool VyrLogReader::readColumn(const VyrColumnRef& ref, double from, double to,
                              std::vector<VyrSample>& out, std::string* error) const {
    const auto found = d->streams.find({ref.route, ref.streamId});
    const auto offset =
        found == d->streams.end() ? std::nullopt : found->second.offsetOf(ref.columnIndex);
    if (!offset) {
        if (error)
            *error = "No column " + std::to_string(ref.columnIndex) + " of stream " +
                     std::to_string(ref.streamId) + " at route " + ref.route;
        return false;
    }
    // at() finds the column, since offsets exist only for described columns and a frozen layout
    // gains no new ones.
    const std::uint8_t type = found->second.columns.at(ref.columnIndex).dataType;
    if (!VyrFormat::isKnownType(type))
        return true; // a column of unknown type has no values
    const std::size_t at = *offset;
    // The bytes from the column to the end of the record bound readValue: a sample size of 12 and
    // an offset of 8 leave 4.
    const std::size_t available = found->second.sampleSize - at;
    return visitRecords(
        d->fd, found->second, from, to, readCheck_,
        [&](double time, const std::uint8_t* record) {
            const auto value = VyrFormat::readValue(type, record + at, available);
            // NaN and infinite values are left out of the result.
            if (value && std::isfinite(*value))
                out.push_back({time, *value});
            return true;
        },
        error);
}

// The range is unbounded, so a monotonic stream's searches keep every packet. The cursor refers to
// the reader's descriptor, index and read check, so it must not outlive the next close() or
// open().
std::unique_ptr<VyrLogReader::Cursor> VyrLogReader::openCursor(std::string_view route,
                                                               std::uint8_t streamId) const {
    const auto found = d->streams.find({std::string(route), streamId});
    if (found == d->streams.end())
        return nullptr;
    return std::make_unique<VyrLogIndex::BlockCursor>(
        d->fd, found->second, -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::infinity(), &readCheck_);
}
