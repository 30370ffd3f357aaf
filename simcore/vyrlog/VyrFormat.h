// The ".vyr" log layout shared by the writer, the reader and the exports: column data
// types and their byte codecs, route texts and routing bytes, and the metadata records.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Column data type codes; the high nibble is the width in bytes.
enum class VyrDataType : std::uint8_t {
    u8 = 0x10,
    i8 = 0x11,
    u16 = 0x20,
    i16 = 0x21,
    u24 = 0x30,
    i24 = 0x31,
    u32 = 0x40,
    i32 = 0x41,
    f32 = 0x42,
    u64 = 0x80,
    i64 = 0x81,
    f64 = 0x82,
};

// One column of a stream. `dataType` is the raw code: the reader keeps unknown codes as read
// (they still take the width of their high nibble); the writer accepts known codes only.
struct VyrColumnInfo {
    std::uint8_t index = 0;
    std::uint8_t dataType = static_cast<std::uint8_t>(VyrDataType::f32);
    std::string name;
    std::string units;
    std::string description;
};

// One stream of a device. The sample rate is samplingRate / decimation samples per second.
// Writer input: id, name, samplingRate, decimation, columns (any order; stored by index).
// Reader output: all fields; the last group is filled only by the reader.
struct VyrStreamInfo {
    std::uint8_t id = 0; // 0 ... 127 (the sample packet type is 128 + id)
    std::string name;
    std::uint32_t samplingRate = 0;
    std::uint32_t decimation = 1;
    std::vector<VyrColumnInfo> columns; // ascending index in the reader's output

    // Reader only:
    std::uint16_t sampleSize = 0;  // bytes per sample record
    std::uint64_t sampleCount = 0; // sample records with a time
    double firstTime = NAN;        // seconds; NaN while the stream has no samples
    double lastTime = NAN;
};

// One device at a route ("/" or "/1/4": one decimal number per hop, at most 8 hops).
struct VyrDeviceInfo {
    std::string route = "/";
    std::string name;
    std::string serialNumber;
    std::string firmwareHash;
    std::uint32_t sessionId = 0;
    // When the device's logged data begins, as wall-clock seconds since 1970 (UTC): the instant
    // its streams' first segment start stands for. Absent when the log does not say.
    std::optional<double> timeReference;
    std::vector<VyrStreamInfo> streams; // ascending id in the reader's output
};

// A column of a log: route, stream id, column index.
struct VyrColumnRef {
    std::string route;
    std::uint8_t streamId = 0;
    std::uint8_t columnIndex = 0;
};

// One sample of a column: time in seconds on the log's own time scale, and its value.
struct VyrSample {
    double time = 0;
    double value = 0;
};

namespace VyrFormat {

inline constexpr std::uint8_t metadataPacketType = 11;
inline constexpr std::uint8_t samplePacketTypeBase = 128;
inline constexpr std::size_t headerBytes = 4;
inline constexpr std::size_t maxPayloadBytes = 65535;
inline constexpr std::size_t maxRoutingBytes = 8;
inline constexpr std::size_t samplePayloadHeaderBytes = 4; // 24-bit sample number, segment id
inline constexpr std::uint32_t sampleNumberLimit = 1u << 24;

// The time of the sample with number `sampleNumber` (from 0) in a segment: its own count of
// rate periods since the segment's start, over the rate, as the device stamps it. One
// division of whole numbers, so the time is the double nearest to the instant sent (43.105,
// where the rounded period times the count plus the start gives 43.105000000000004). The
// rate and the decimation are not 0.
inline double sampleTime(std::uint32_t startTime, std::uint32_t samplingRate,
                         std::uint32_t decimation, std::uint64_t sampleNumber) {
    using Wide = unsigned __int128;
    const Wide periods =
        Wide(startTime) * samplingRate + (Wide(sampleNumber) + 1) * Wide(decimation);
    const double rate = static_cast<double>(samplingRate);
    constexpr Wide exact = Wide(1) << 53; // whole numbers a double holds exactly
    if (periods <= exact)
        return static_cast<double>(static_cast<std::uint64_t>(periods)) / rate;
    // Beyond that: the whole seconds, then the rest of a second.
    const auto whole = static_cast<std::uint64_t>(periods / samplingRate);
    const auto rest = static_cast<std::uint64_t>(periods % samplingRate);
    return static_cast<double>(whole) + static_cast<double>(rest) / rate;
}

// Width in bytes of a type code: its high nibble (also for unknown codes).
constexpr int typeWidth(std::uint8_t code) {
    return code >> 4;
}
// True for the twelve codes of VyrDataType.
bool isKnownType(std::uint8_t code);
bool isSignedInteger(std::uint8_t code);
bool isFloat(std::uint8_t code);
// Short lower-case name of a known code ("u8", "i24", "f64"); "unknown" otherwise.
const char* typeName(std::uint8_t code);

// Little-endian value at `bytes` as a double; absent for an unknown code or when fewer than
// the code's width bytes are available. 24-bit signed values are sign-extended from bit 23.
std::optional<double> readValue(std::uint8_t code, const std::uint8_t* bytes,
                                std::size_t available);
// The `width` bytes at `bytes` as a little-endian number.
inline std::uint64_t loadLittleEndian(const std::uint8_t* bytes, int width) {
    std::uint64_t raw = 0;
    for (int i = width - 1; i >= 0; --i)
        raw = (raw << 8) | bytes[i];
    return raw;
}
// The raw integer of an integer code (sign-extended for the signed ones); exact for 64 bits.
// Inline: exports decode every value through these.
inline std::uint64_t readUnsigned(std::uint8_t code, const std::uint8_t* bytes) {
    return loadLittleEndian(bytes, typeWidth(code));
}
inline std::int64_t readSigned(std::uint8_t code, const std::uint8_t* bytes) {
    const int width = typeWidth(code);
    const std::uint64_t raw = loadLittleEndian(bytes, width);
    if (width >= 8)
        return static_cast<std::int64_t>(raw);
    const std::uint64_t sign = std::uint64_t{1} << (width * 8 - 1);
    return static_cast<std::int64_t>(raw ^ sign) - static_cast<std::int64_t>(sign);
}
// Writes `value` in the code's width: integers are rounded to nearest and clamped to the
// type's range (NaN writes 0); floats are stored as they are (f32 narrowed).
void writeValue(std::uint8_t code, double value, std::uint8_t* out);

// Routing bytes in file order for a route text ("/" -> none, "/0/3" -> 3, 0); absent when the
// text is not "/" or "/n/n..." with 1 to 8 numbers of 0 ... 255 without leading zeros.
std::optional<std::vector<std::uint8_t>> routingBytes(std::string_view route);
// Route text of routing bytes in file order (the last byte is the first hop).
std::string routeText(const std::uint8_t* bytes, std::size_t count);

} // namespace VyrFormat
