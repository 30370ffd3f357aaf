/*
 * Turns stored column values into locale-independent decimal text with std::to_chars. Each append
 * function writes into a caller buffer of at least maxChars and returns the end of what it wrote.
 * appendValue switches on the type code: float codes are rebuilt from their raw bytes, and integer
 * codes go through appendInteger so each width is fixed at compile time. doubleText wraps
 * appendDouble for callers that want a std::string.
 */
#include "simcore/vyrlog/VyrNumberText.h"

#include "simcore/vyrlog/VyrFormat.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace VyrNumberText {

char* appendDouble(char* out, double value) {
    // With no format or precision given, to_chars writes the shortest decimal form that parses
    // back to the same double.
    return std::to_chars(out, out + maxChars, value).ptr;
}

namespace {

// An integer of a known code, read with its width known to the compiler.
template <VyrDataType type> char* appendInteger(char* out, const std::uint8_t* bytes) {
    constexpr auto code = static_cast<std::uint8_t>(type);
    // A low nibble of 1 selects the signed reader; any other low nibble is read as unsigned.
    if constexpr ((code & 0x0F) == 1)
        return std::to_chars(out, out + maxChars, VyrFormat::readSigned(code, bytes)).ptr;
    else
        return std::to_chars(out, out + maxChars, VyrFormat::readUnsigned(code, bytes)).ptr;
}

} // namespace

char* appendValue(char* out, std::uint8_t code, const std::uint8_t* bytes) {
    switch (static_cast<VyrDataType>(code)) {
    case VyrDataType::f32: {
        std::uint32_t raw;
        std::memcpy(&raw, bytes, 4); // little-endian host
        // Copying into raw first lets bytes sit at any alignment; bit_cast then reinterprets those
        // bits as the float.
        return std::to_chars(out, out + maxChars, std::bit_cast<float>(raw)).ptr;
    }
    case VyrDataType::f64: {
        std::uint64_t raw;
        std::memcpy(&raw, bytes, 8);
        return std::to_chars(out, out + maxChars, std::bit_cast<double>(raw)).ptr;
    }
    case VyrDataType::u8:
        // Each case names its type as a template argument, so appendInteger resolves its
        // signedness at compile time.
        return appendInteger<VyrDataType::u8>(out, bytes);
    case VyrDataType::i8:
        return appendInteger<VyrDataType::i8>(out, bytes);
    case VyrDataType::u16:
        return appendInteger<VyrDataType::u16>(out, bytes);
    case VyrDataType::i16:
        return appendInteger<VyrDataType::i16>(out, bytes);
    case VyrDataType::u24:
        return appendInteger<VyrDataType::u24>(out, bytes);
    case VyrDataType::i24:
        return appendInteger<VyrDataType::i24>(out, bytes);
    case VyrDataType::u32:
        return appendInteger<VyrDataType::u32>(out, bytes);
    case VyrDataType::i32:
        return appendInteger<VyrDataType::i32>(out, bytes);
    case VyrDataType::u64:
        return appendInteger<VyrDataType::u64>(out, bytes);
    case VyrDataType::i64:
        return appendInteger<VyrDataType::i64>(out, bytes);
    }
    // Other codes are never exported: their bytes as an unsigned number.
    return std::to_chars(out, out + maxChars, VyrFormat::readUnsigned(code, bytes)).ptr;
}

std::string doubleText(double value) {
    char buffer[maxChars];
    // The string is built from buffer up to the returned end, so no terminator is written or
    // needed.
    return std::string(buffer, appendDouble(buffer, value));
}

} // namespace VyrNumberText
