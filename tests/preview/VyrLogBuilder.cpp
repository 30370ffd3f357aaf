/*
 * Builds log byte streams in memory. RecordWriter packs little-endian fields into sample records.
 * VyrLogBuilder appends framed packets to its buffer: metadata helpers wrap blocks in type-11
 * packets, and samples wraps records in packets typed 128 plus the stream ID. makeRealisticLog
 * declares devices, streams, segments and columns before any samples, then optionally damages the
 * result.
 */
#include "tests/preview/VyrLogBuilder.h"

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace {
// Writes the low `width` bytes, least significant first: 0x1234 at width 2 gives 34 12.
void putLE(Bytes& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}
// No length or terminator is written; callers write the length first as one byte, so text must
// stay under 256 bytes.
void putText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}
} // namespace

RecordWriter& RecordWriter::u8(std::uint8_t v) {
    putLE(bytes_, v, 1);
    return *this;
}
RecordWriter& RecordWriter::u16(std::uint16_t v) {
    putLE(bytes_, v, 2);
    return *this;
}
// Keeps the low 24 bits: 23500 gives cc 5b 00, and -1 gives ff ff ff.
RecordWriter& RecordWriter::i24(std::int32_t v) {
    putLE(bytes_, std::uint32_t(v) & 0xffffff, 3);
    return *this;
}
RecordWriter& RecordWriter::u32(std::uint32_t v) {
    putLE(bytes_, v, 4);
    return *this;
}
RecordWriter& RecordWriter::u64(std::uint64_t v) {
    putLE(bytes_, v, 8);
    return *this;
}
RecordWriter& RecordWriter::f32(float v) {
    putLE(bytes_, std::bit_cast<std::uint32_t>(v), 4);
    return *this;
}
RecordWriter& RecordWriter::f64(double v) {
    putLE(bytes_, std::bit_cast<std::uint64_t>(v), 8);
    return *this;
}
RecordWriter& RecordWriter::raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

// Frames the type, a byte with the routing length in its low nibble, a 2-byte payload length, the
// payload, then the routing bytes; routing {3, 0} with a 20-byte payload gives type, 02, 14 00.
VyrLogBuilder& VyrLogBuilder::packet(std::uint8_t type, const Bytes& payload,
                                     const Routing& routing, std::uint8_t routingHighNibble) {
    if (payload.size() > 65535 || routing.size() > 15)
        throw std::invalid_argument("packet too large");
    bytes_.push_back(type);
    // Only the nibble's low four bits survive the cast.
    bytes_.push_back(std::uint8_t((routingHighNibble << 4) | routing.size()));
    putLE(bytes_, payload.size(), 2);
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    bytes_.insert(bytes_.end(), routing.begin(), routing.end());
    return *this;
}

VyrLogBuilder& VyrLogBuilder::metadata(std::uint8_t kind, const Bytes& block,
                                       const Routing& routing) {
    Bytes payload{kind, 0};
    payload.insert(payload.end(), block.begin(), block.end());
    return packet(11, payload, routing);
}

VyrLogBuilder& VyrLogBuilder::device(const Routing& routing, const std::string& name,
                                     const std::string& serial, const std::string& firmware,
                                     std::uint8_t nStreams, std::uint32_t sessionID) {
    // The leading 9 equals the fixed part's size: two bytes, the 4-byte session ID and three more.
    Bytes block{9, std::uint8_t(name.size())};
    putLE(block, sessionID, 4);
    block.push_back(std::uint8_t(serial.size()));
    block.push_back(std::uint8_t(firmware.size()));
    block.push_back(nStreams);
    putText(block, name);
    putText(block, serial);
    putText(block, firmware);
    return metadata(1, block, routing);
}

VyrLogBuilder& VyrLogBuilder::stream(const Routing& routing, std::uint8_t id,
                                     const std::string& name, std::uint8_t nColumns,
                                     std::uint8_t nSegments, std::uint16_t sampleSize) {
    Bytes block{9, id, nColumns, nSegments};
    putLE(block, sampleSize, 2);
    putLE(block, 0xBEEF, 2); // not read by the preview
    block.push_back(std::uint8_t(name.size()));
    putText(block, name);
    return metadata(2, block, routing);
}

VyrLogBuilder& VyrLogBuilder::segment(const Routing& routing, std::uint8_t streamID,
                                      std::uint8_t id, std::uint32_t startTime,
                                      std::uint32_t samplingRate, std::uint32_t decimation) {
    // Filler, the three 32-bit fields and more filler make the block 27 bytes, equal to its
    // leading byte.
    Bytes block{27, streamID, id};
    block.insert(block.end(), 7, 0xAA);
    putLE(block, startTime, 4);
    putLE(block, samplingRate, 4);
    putLE(block, decimation, 4);
    block.insert(block.end(), 5, 0x55);
    return metadata(3, block, routing);
}

VyrLogBuilder& VyrLogBuilder::column(const Routing& routing, std::uint8_t streamID,
                                     std::uint8_t index, std::uint8_t dataType,
                                     const std::string& name, const std::string& units,
                                     const std::string& description) {
    Bytes block{7,
                streamID,
                index,
                dataType,
                std::uint8_t(name.size()),
                std::uint8_t(units.size()),
                std::uint8_t(description.size())};
    putText(block, name);
    putText(block, units);
    putText(block, description);
    return metadata(4, block, routing);
}

VyrLogBuilder& VyrLogBuilder::samples(const Routing& routing, std::uint8_t streamID,
                                      std::uint32_t sampleNumber, std::uint8_t segmentID,
                                      const Bytes& records) {
    Bytes payload;
    // Sample numbers keep 24 bits; the type is 128 plus the stream ID, so stream 1 gives 129.
    putLE(payload, sampleNumber & 0xffffff, 3);
    payload.push_back(segmentID);
    payload.insert(payload.end(), records.begin(), records.end());
    return packet(std::uint8_t(128 + streamID), payload, routing);
}

VyrLogBuilder& VyrLogBuilder::raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

void VyrLogBuilder::writeTo(const std::string& path) const {
    // Truncates any existing file; a failed open or write throws.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(bytes_.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

double realisticX(std::uint32_t n) {
    // Sample n at 100 Hz falls at t = (n + 1) / 100 s; the float cast rounds the value as f32
    // stores it, so tests can compare x exactly.
    const double t = (n + 1) * 0.01;
    return float(40 * std::sin(2 * std::numbers::pi * t / 20) +
                 5 * std::sin(2 * std::numbers::pi * t * 1.3));
}

RealisticLog makeRealisticLog(const RealisticLogOptions& options) {
    const Routing hub{};
    const Routing sensor{3, 0}; // two hops: "/0/3"
    VyrLogBuilder log;
    log.device(hub, "Corvane Hub", "HUB-0042", "9f3c2e1", 2, 1);
    log.packet(0x20, Bytes{'c', 'o', 'r', 'v', 'a', 'n', 'e', '-', 'l', 'o', 'g', ' ', 'v', '1'});
    log.device(sensor, "Magnetometer", "MAG-1187", "4be01d7", 1, 2);
    log.stream(sensor, 1, "vector", 3, 1, 12);
    log.segment(sensor, 1, 0, 0, 100, 1);
    log.column(sensor, 1, 0, 0x42, "x", "nT", "field along x");
    log.column(sensor, 1, 1, 0x42, "y", "nT", "field along y");
    log.column(sensor, 1, 2, 0x42, "z", "nT", "field along z");
    log.stream(hub, 2, "status", 3, 1, 9);
    log.segment(hub, 2, 0, 0, 10, 1);
    log.column(hub, 2, 0, 0x31, "temperature",
               "m\xC2\xB0"
               "C",
               "board temperature");
    log.column(hub, 2, 1, 0x10, "battery", "%", "charge");
    log.column(hub, 2, 2, 0x55, "flags", "", "vendor flags");

    RealisticLog result;
    const int rounds = options.seconds * 10; // one round per 0.1 s
    for (int k = 0; k < rounds; ++k) {
        // Written before round k's packets, so stopTypeAtPacket = 3 leaves three rounds ahead of
        // it; stopOffset is its start.
        if (k == options.stopTypeAtPacket) {
            result.stopOffset = log.size();
            log.raw(Bytes{13, 0, 4, 0, 1, 2, 3, 4});
        }
        RecordWriter vector;
        // Ten 12-byte samples, as stream 1 declared, cover the round's 0.1 s at 100 Hz.
        for (int r = 0; r < 10; ++r) {
            const std::uint32_t n = std::uint32_t(k * 10 + r);
            const double t = (n + 1) * 0.01;
            const bool nan = options.nanValues && n % 50 == 49;
            vector.f32(nan ? std::numeric_limits<float>::quiet_NaN() : float(realisticX(n)))
                .f32(float(25 * std::cos(2 * std::numbers::pi * t / 35)))
                .f32(float(-48 + 3 * std::sin(2 * std::numbers::pi * t / 7)));
        }
        // Stream 1 declares only segment 0, so 7 names none.
        log.samples(sensor, 1, std::uint32_t(k * 10), options.unknownSegmentID ? 7 : 0,
                    vector.bytes());
        RecordWriter status;
        // Three, one and five bytes match the declared 9-byte sample; battery drops by one every
        // 200 rounds, from 98 to 93 by k = 1199.
        status.i24(std::int32_t(23500 + 40 * std::sin(k / 150.0)))
            .u8(std::uint8_t(98 - k / 200))
            .raw(Bytes{0xde, 0xad, 0xbe, 0xef, std::uint8_t(k)});
        log.samples(hub, 2, std::uint32_t(k), 0, status.bytes());
        // At k = 50, 150 and so on.
        if (k % 100 == 50)
            log.packet(0x20, Bytes{'t', 'i', 'c', 'k'});
    }
    result.bytes = log.bytes();
    // std::min keeps an oversized truncateTail from underflowing: the log is then empty.
    result.bytes.resize(result.bytes.size() - std::min(options.truncateTail, result.bytes.size()));
    return result;
}
