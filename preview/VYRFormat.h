#pragma once
// Byte layout of the ".vyr" log as the preview reads it: little-endian readers, the
// metadata block with its fixed and variable parts, column data types and route texts.
#include <cstddef>
#include <cstdint>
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

// A column's data type: the high nibble of the code is its width in bytes.
struct VYRDataType {
    std::uint8_t rawValue = 0;

    bool isKnown() const;
    int width() const { return rawValue >> 4; }
    // The value at `offset` as a double; absent for unknown types or short bytes.
    std::optional<double> readValue(VYRBytes bytes, std::ptrdiff_t offset) const;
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
