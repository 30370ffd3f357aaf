#pragma once
// Test-only writer of ".vyr" packets, so fixtures are made by code instead of checked in.
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
// Routing bytes in file order: {3, 0} is the route "/0/3".
using Routing = std::vector<std::uint8_t>;

// Little-endian record bytes for sample packets.
class RecordWriter {
public:
    RecordWriter& u8(std::uint8_t v);
    RecordWriter& u16(std::uint16_t v);
    RecordWriter& i24(std::int32_t v);
    RecordWriter& u32(std::uint32_t v);
    RecordWriter& u64(std::uint64_t v);
    RecordWriter& f32(float v);
    RecordWriter& f64(double v);
    RecordWriter& raw(const Bytes& bytes);
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

class VyrLogBuilder {
public:
    VyrLogBuilder& packet(std::uint8_t type, const Bytes& payload, const Routing& routing = {},
                          std::uint8_t routingHighNibble = 0);
    VyrLogBuilder& metadata(std::uint8_t kind, const Bytes& block, const Routing& routing = {});
    VyrLogBuilder& device(const Routing& routing, const std::string& name,
                          const std::string& serial, const std::string& firmware,
                          std::uint8_t nStreams, std::uint32_t sessionID = 1);
    VyrLogBuilder& stream(const Routing& routing, std::uint8_t id, const std::string& name,
                          std::uint8_t nColumns, std::uint8_t nSegments, std::uint16_t sampleSize);
    VyrLogBuilder& segment(const Routing& routing, std::uint8_t streamID, std::uint8_t id,
                           std::uint32_t startTime, std::uint32_t samplingRate,
                           std::uint32_t decimation);
    VyrLogBuilder& column(const Routing& routing, std::uint8_t streamID, std::uint8_t index,
                          std::uint8_t dataType, const std::string& name,
                          const std::string& units = "", const std::string& description = "");
    VyrLogBuilder& samples(const Routing& routing, std::uint8_t streamID,
                           std::uint32_t sampleNumber, std::uint8_t segmentID,
                           const Bytes& records);
    VyrLogBuilder& raw(const Bytes& bytes);

    std::size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }
    void writeTo(const std::string& path) const;

private:
    Bytes bytes_;
};

// Fixture of a bench-top setup: a hub at "/" with a status stream (Int24, UInt8 and an
// unknown 5-byte type at 10 Hz) and a magnetometer at "/0/3" with three Float32 columns at
// 100 Hz, a private packet type now and then, `seconds` of data.
struct RealisticLogOptions {
    int seconds = 120;
    bool nanValues = false;        // every 50th x value is NaN
    bool unknownSegmentID = false; // the sensor's sample packets name segment 7
    int stopTypeAtPacket = -1;     // a type-13 header after this many data rounds
    std::size_t truncateTail = 0;  // bytes cut from the end
};
struct RealisticLog {
    Bytes bytes;
    std::size_t stopOffset = 0; // offset of the type-13 header when one was written
};
RealisticLog makeRealisticLog(const RealisticLogOptions& options = {});
// The magnetometer's x value at sample number n.
double realisticX(std::uint32_t n);
