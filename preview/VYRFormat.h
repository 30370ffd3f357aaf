#pragma once
// Byte layout of the ".vyr" log as the preview reads it: little-endian readers, the
// metadata block with its fixed and variable parts, column data types and route texts.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

using VYRBytes = std::span<const std::uint8_t>;

// Little-endian readers; absent when the value would run past the bytes.
namespace VYRBinary {
std::optional<std::uint16_t> readUInt16(VYRBytes bytes, std::size_t offset);
std::optional<std::uint32_t> readUInt24(VYRBytes bytes, std::size_t offset);
std::optional<std::uint32_t> readUInt32(VYRBytes bytes, std::size_t offset);
std::optional<std::uint64_t> readUInt64(VYRBytes bytes, std::size_t offset);
} // namespace VYRBinary

// Text from the log: UTF-8, invalid sequences become U+FFFD.
std::string vyrDecodeText(VYRBytes bytes);

// "/" for no routing bytes, else the bytes from last to first, each as "/" + decimal.
std::string vyrRouteText(VYRBytes routingBytes);

struct VYRPacket {
    std::uint8_t type = 0;
    std::string route;
    VYRBytes payload; // the payload only; valid while the visitor runs
};

// A metadata record's block: the fixed part (its length in byte 0) and the texts after it.
struct VYRVararg {
    std::vector<std::uint8_t> fixed;
    std::vector<std::uint8_t> variable;

    static std::optional<VYRVararg> make(VYRBytes block);
    // The text whose length byte is fixed[offset], starting at `cursor` in the variable part.
    std::optional<std::string> string(std::size_t offset, std::size_t cursor) const;
};

// Decoders of the known data types from little-endian bytes; inline so that sample loops
// specialised on a type compile to plain loads.
namespace VYRDecode {
template <int Width> inline std::uint64_t load(const std::uint8_t* p) {
    std::uint64_t raw = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&raw, p, Width); // one unaligned load on little-endian hosts
    } else {
        for (int i = Width - 1; i >= 0; --i)
            raw = (raw << 8) | p[i];
    }
    return raw;
}
inline double u8(const std::uint8_t* p) {
    return double(p[0]);
}
inline double i8(const std::uint8_t* p) {
    return double(std::int8_t(p[0]));
}
inline double u16(const std::uint8_t* p) {
    return double(load<2>(p));
}
inline double i16(const std::uint8_t* p) {
    return double(std::int16_t(std::uint16_t(load<2>(p))));
}
inline double u24(const std::uint8_t* p) {
    return double(load<3>(p));
}
// Bit 23 is the sign: raw values from 0x800000 up stand for raw - 2^24.
inline double i24(const std::uint8_t* p) {
    const std::uint64_t raw = load<3>(p);
    return raw >= 0x800000 ? double(std::int64_t(raw) - 0x1000000) : double(raw);
}
inline double u32(const std::uint8_t* p) {
    return double(load<4>(p));
}
inline double i32(const std::uint8_t* p) {
    return double(std::int32_t(std::uint32_t(load<4>(p))));
}
inline double f32(const std::uint8_t* p) {
    return double(std::bit_cast<float>(std::uint32_t(load<4>(p))));
}
inline double u64(const std::uint8_t* p) {
    return double(load<8>(p));
}
inline double i64(const std::uint8_t* p) {
    return double(std::int64_t(load<8>(p)));
}
inline double f64(const std::uint8_t* p) {
    return std::bit_cast<double>(load<8>(p));
}
} // namespace VYRDecode

// A column's data type: the high nibble of the code is its width in bytes.
struct VYRDataType {
    std::uint8_t rawValue = 0;

    bool isKnown() const;
    int width() const { return rawValue >> 4; }
    // The value at `offset` as a double; absent for unknown types or short bytes.
    std::optional<double> readValue(VYRBytes bytes, std::ptrdiff_t offset) const;
    // The decoder of a known type, for loops that have checked the bounds once; null for
    // unknown types. Reads width() bytes at the pointer.
    using Reader = double (*)(const std::uint8_t*);
    Reader reader() const;
    // "Float32", "Int24", ... or "0x" + lower-case hex for unknown codes.
    std::string typeName() const;
};

namespace VYRPacketType {
constexpr std::uint8_t metadata = 11;
constexpr std::uint8_t firstSampleType = 128;
inline bool endsReading(std::uint8_t type) {
    return type == 0 || type == 9 || type == 10 || type == 13;
}
} // namespace VYRPacketType

namespace VYRMetadataKind {
constexpr std::uint8_t device = 1;
constexpr std::uint8_t stream = 2;
constexpr std::uint8_t segment = 3;
constexpr std::uint8_t column = 4;
} // namespace VYRMetadataKind
