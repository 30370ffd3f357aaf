/*
 * Converts between the log's typed values and doubles, and between route text and routing bytes.
 * isKnownType gates the value paths: readValue decodes a little-endian field of a known type into
 * a double, writeValue rounds and clamps a double into a field of the given type, and routingBytes
 * and routeText turn "/1/4" into the bytes 4, 1 and back.
 */
#include "simcore/vyrlog/VyrFormat.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

namespace VyrFormat {

// Exactly the twelve listed codes are known; any other byte, through the cast, falls past the
// switch to false.
bool isKnownType(std::uint8_t code) {
    switch (static_cast<VyrDataType>(code)) {
    case VyrDataType::u8:
    case VyrDataType::i8:
    case VyrDataType::u16:
    case VyrDataType::i16:
    case VyrDataType::u24:
    case VyrDataType::i24:
    case VyrDataType::u32:
    case VyrDataType::i32:
    case VyrDataType::f32:
    case VyrDataType::u64:
    case VyrDataType::i64:
    case VyrDataType::f64:
        return true;
    }
    return false;
}

bool isSignedInteger(std::uint8_t code) {
    // Signed means a known code whose low four bits equal 1.
    return isKnownType(code) && (code & 0x0F) == 1;
}

bool isFloat(std::uint8_t code) {
    return code == static_cast<std::uint8_t>(VyrDataType::f32) ||
           code == static_cast<std::uint8_t>(VyrDataType::f64);
}

const char* typeName(std::uint8_t code) {
    switch (static_cast<VyrDataType>(code)) {
    case VyrDataType::u8:
        return "u8";
    case VyrDataType::i8:
        return "i8";
    case VyrDataType::u16:
        return "u16";
    case VyrDataType::i16:
        return "i16";
    case VyrDataType::u24:
        return "u24";
    case VyrDataType::i24:
        return "i24";
    case VyrDataType::u32:
        return "u32";
    case VyrDataType::i32:
        return "i32";
    case VyrDataType::f32:
        return "f32";
    case VyrDataType::u64:
        return "u64";
    case VyrDataType::i64:
        return "i64";
    case VyrDataType::f64:
        return "f64";
    }
    return "unknown";
}

std::optional<double> readValue(std::uint8_t code, const std::uint8_t* bytes,
                                std::size_t available) {
    // Empty for an unknown type or when fewer bytes remain than the type's width. 64-bit integers
    // above 2^53 come back rounded, as a double holds no more.
    if (!isKnownType(code))
        return std::nullopt;
    const auto width = static_cast<std::size_t>(typeWidth(code));
    if (available < width)
        return std::nullopt;
    if (code == static_cast<std::uint8_t>(VyrDataType::f32))
        return static_cast<double>(
            std::bit_cast<float>(static_cast<std::uint32_t>(loadLittleEndian(bytes, 4))));
    if (code == static_cast<std::uint8_t>(VyrDataType::f64))
        return std::bit_cast<double>(loadLittleEndian(bytes, 8));
    if (isSignedInteger(code))
        return static_cast<double>(readSigned(code, bytes));
    return static_cast<double>(readUnsigned(code, bytes));
}

// Lowest byte first: 0x1234 at width 2 stores 34 then 12; bytes above the width are dropped.
static void storeLittleEndian(std::uint64_t raw, int width, std::uint8_t* out) {
    for (int i = 0; i < width; ++i) {
        out[i] = static_cast<std::uint8_t>(raw & 0xFF);
        raw >>= 8;
    }
}

void writeValue(std::uint8_t code, double value, std::uint8_t* out) {
    const int width = typeWidth(code);
    if (code == static_cast<std::uint8_t>(VyrDataType::f32)) {
        storeLittleEndian(std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4, out);
        return;
    }
    if (code == static_cast<std::uint8_t>(VyrDataType::f64)) {
        storeLittleEndian(std::bit_cast<std::uint64_t>(value), 8, out);
        return;
    }
    // Integer types from here: NaN stores 0; other values are rounded, then clamped to the type's
    // range.
    if (std::isnan(value)) {
        storeLittleEndian(0, width, out);
        return;
    }
    // std::round takes halves away from zero: 2.5 becomes 3, -2.5 becomes -3.
    const double rounded = std::round(value);
    const int bits = width * 8;
    if (isSignedInteger(code)) {
        // Bounds as doubles: 2^(bits-1) is exact; compare before converting so the cast is defined.
        const double limit = std::ldexp(1.0, bits - 1);
        std::int64_t v;
        // E.g. i8: limit is 128, so 200 stores 127 and -300 stores -128. For 64 bits 2^63 does not
        // fit int64_t, so its own bounds are used directly.
        if (rounded >= limit)
            v = bits == 64 ? std::numeric_limits<std::int64_t>::max()
                           : static_cast<std::int64_t>(limit) - 1;
        else if (rounded < -limit)
            v = bits == 64 ? std::numeric_limits<std::int64_t>::min()
                           : -static_cast<std::int64_t>(limit);
        else
            v = static_cast<std::int64_t>(rounded);
        storeLittleEndian(static_cast<std::uint64_t>(v), width, out);
        return;
    }
    const double limit = std::ldexp(1.0, bits);
    std::uint64_t v;
    // E.g. u24: -5 stores 0 and 2^24 stores 16777215; for 64 bits a shift by 64 would be
    // undefined, hence the max.
    if (rounded <= 0)
        v = 0;
    else if (rounded >= limit)
        v = bits == 64 ? std::numeric_limits<std::uint64_t>::max() : (std::uint64_t{1} << bits) - 1;
    else
        v = static_cast<std::uint64_t>(rounded);
    storeLittleEndian(v, width, out);
}

std::optional<std::vector<std::uint8_t>> routingBytes(std::string_view route) {
    std::vector<std::uint8_t> hops;
    if (route == "/")
        return hops;
    if (route.empty() || route.front() != '/')
        return std::nullopt;
    std::size_t pos = 0;
    // pos sits on a '/' at the top of each pass.
    while (pos < route.size()) {
        ++pos; // skip '/'
        const std::size_t end = route.find('/', pos);
        const std::string_view piece =
            route.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // Each hop is 1 to 3 digits with no leading zero, so "//", a trailing "/" and "/04" are
        // refused; the size check also keeps from_chars far from overflow.
        if (piece.empty() || piece.size() > 3 || (piece.size() > 1 && piece.front() == '0'))
            return std::nullopt;
        unsigned value = 0;
        const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (ec != std::errc() || ptr != piece.data() + piece.size() || value > 255)
            return std::nullopt;
        hops.push_back(static_cast<std::uint8_t>(value));
        // More hops than maxRoutingBytes are refused as soon as one too many is read.
        if (hops.size() > maxRoutingBytes)
            return std::nullopt;
        pos += piece.size();
    }
    // The first hop is the last routing byte in the file.
    return std::vector<std::uint8_t>(hops.rbegin(), hops.rend());
}

// Reads the bytes last to first, undoing routingBytes: 4, 1 gives "/1/4"; four chars hold the up
// to three digits of any byte.
std::string routeText(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0)
        return "/";
    std::string text;
    text.reserve(count * 4);
    for (std::size_t i = count; i-- > 0;) {
        char digits[4];
        const auto [ptr, ec] = std::to_chars(digits, digits + sizeof digits, bytes[i]);
        text.push_back('/');
        text.append(digits, ptr);
    }
    return text;
}

} // namespace VyrFormat
