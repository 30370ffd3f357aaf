/*
 * Decodes the primitive pieces of the .vyr byte layout. Bounds-checked little-endian readers serve
 * the integer fields, and vyrDecodeText turns log bytes into UTF-8 strings. vyrRouteText renders
 * routing bytes as a path, and VYRVararg splits a metadata block into its fixed and variable
 * parts. VYRDataType maps a column's type code to a decoder, a width and a name.
 */
#include "preview/VYRFormat.h"

#include <QString>

#include <bit>
#include <charconv>
#include <cstring>

namespace {

template <int Width>
std::optional<std::uint64_t> readLittleEndian(VYRBytes bytes, std::size_t offset) {
    // The offset is compared to the size first so size - offset cannot wrap; with 5 bytes a 4-byte
    // read fits at offset 1 but not at 2.
    if (offset > bytes.size() || bytes.size() - offset < Width)
        return std::nullopt;
    std::uint64_t value = 0;
    // The highest byte is shifted in first, so the bytes 0x34 0x12 give 0x1234.
    for (int i = Width - 1; i >= 0; --i)
        value = (value << 8) | bytes[offset + i];
    return value;
}

bool isValidUtf8(VYRBytes bytes) {
    // Fast path for the common ASCII text; anything else goes through Qt's decoder.
    for (std::uint8_t b : bytes)
        if (b >= 0x80)
            return false;
    return true;
}

} // namespace

namespace VYRBinary {
std::optional<std::uint16_t> readUInt16(VYRBytes bytes, std::size_t offset) {
    auto v = readLittleEndian<2>(bytes, offset);
    return v ? std::optional<std::uint16_t>(std::uint16_t(*v)) : std::nullopt;
}
std::optional<std::uint32_t> readUInt24(VYRBytes bytes, std::size_t offset) {
    auto v = readLittleEndian<3>(bytes, offset);
    return v ? std::optional<std::uint32_t>(std::uint32_t(*v)) : std::nullopt;
}
std::optional<std::uint32_t> readUInt32(VYRBytes bytes, std::size_t offset) {
    auto v = readLittleEndian<4>(bytes, offset);
    return v ? std::optional<std::uint32_t>(std::uint32_t(*v)) : std::nullopt;
}
std::optional<std::uint64_t> readUInt64(VYRBytes bytes, std::size_t offset) {
    return readLittleEndian<8>(bytes, offset);
}
} // namespace VYRBinary

std::string vyrDecodeText(VYRBytes bytes) {
    if (isValidUtf8(bytes))
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Any byte from 0x80 up sends the whole text through QString::fromUtf8 and back to a
    // std::string.
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()))
        .toStdString();
}

std::string vyrRouteText(VYRBytes routingBytes) {
    if (routingBytes.empty())
        return "/";
    std::string route;
    // Each byte needs at most 4 characters: a slash and up to three digits.
    route.reserve(routingBytes.size() * 4);
    // Walks from the last byte down, so the routing bytes 1, 5 give /5/1.
    for (std::size_t i = routingBytes.size(); i-- > 0;) {
        char digits[4];
        auto end = std::to_chars(digits, digits + sizeof digits, unsigned(routingBytes[i])).ptr;
        route.push_back('/');
        route.append(digits, end);
    }
    return route;
}

std::optional<VYRVararg> VYRVararg::make(VYRBytes block) {
    if (block.empty())
        return std::nullopt;
    // Byte 0 counts the fixed part including itself; a count below 2 or past the block's end
    // rejects the block.
    const std::size_t fixedLength = block[0];
    if (fixedLength < 2 || block.size() < fixedLength)
        return std::nullopt;
    VYRVararg vararg;
    vararg.fixed.assign(block.begin(), block.begin() + fixedLength);
    // Example: the block 3, a, b, x, y splits into fixed 3, a, b and variable x, y.
    vararg.variable.assign(block.begin() + fixedLength, block.end());
    return vararg;
}

std::optional<std::string> VYRVararg::string(std::size_t offset, std::size_t cursor) const {
    if (offset >= fixed.size())
        return std::nullopt;
    // The length lives in the fixed part and the text in the variable part; the caller passes as
    // cursor the sum of the lengths of the texts before this one.
    const std::size_t length = fixed[offset];
    if (cursor > variable.size() || variable.size() - cursor < length)
        return std::nullopt;
    return vyrDecodeText(VYRBytes(variable).subspan(cursor, length));
}

VYRDataType::Reader VYRDataType::reader() const {
    switch (rawValue) {
    case 0x10:
        return VYRDecode::u8;
    case 0x11:
        return VYRDecode::i8;
    case 0x20:
        return VYRDecode::u16;
    case 0x21:
        return VYRDecode::i16;
    case 0x30:
        return VYRDecode::u24;
    case 0x31:
        return VYRDecode::i24;
    case 0x40:
        return VYRDecode::u32;
    case 0x41:
        return VYRDecode::i32;
    case 0x42:
        return VYRDecode::f32;
    case 0x80:
        return VYRDecode::u64;
    case 0x81:
        return VYRDecode::i64;
    case 0x82:
        return VYRDecode::f64;
    default:
        return nullptr;
    }
}

bool VYRDataType::isKnown() const {
    return reader() != nullptr;
}

std::optional<double> VYRDataType::readValue(VYRBytes bytes, std::ptrdiff_t offset) const {
    const Reader read = reader();
    // Negative offsets are turned away before the cast to size_t.
    if (!read || offset < 0)
        return std::nullopt;
    const auto at = std::size_t(offset);
    const std::size_t w = std::size_t(width());
    // Same wrap-free bounds check as the little-endian readers, with the width taken from the
    // code's high nibble.
    if (at > bytes.size() || bytes.size() - at < w)
        return std::nullopt;
    return read(bytes.data() + at);
}

std::string VYRDataType::typeName() const {
    switch (rawValue) {
    case 0x10:
        return "UInt8";
    case 0x11:
        return "Int8";
    case 0x20:
        return "UInt16";
    case 0x21:
        return "Int16";
    case 0x30:
        return "UInt24";
    case 0x31:
        return "Int24";
    case 0x40:
        return "UInt32";
    case 0x41:
        return "Int32";
    case 0x42:
        return "Float32";
    case 0x80:
        return "UInt64";
    case 0x81:
        return "Int64";
    case 0x82:
        return "Float64";
    default:
        break;
    }
    // Two hex digits cover any code; to_chars does not pad, so the code 0x05 reads 0x5 and 0xAB
    // reads 0xab.
    char digits[3];
    auto end = std::to_chars(digits, digits + sizeof digits, unsigned(rawValue), 16).ptr;
    return "0x" + std::string(digits, end);
}
