#include "simcore/vyrlog/VyrNumberText.h"

#include "simcore/vyrlog/VyrFormat.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace VyrNumberText {

char* appendDouble(char* out, double value) {
    return std::to_chars(out, out + maxChars, value).ptr;
}

char* appendValue(char* out, std::uint8_t code, const std::uint8_t* bytes) {
    if (code == static_cast<std::uint8_t>(VyrDataType::f32)) {
        std::uint32_t raw;
        std::memcpy(&raw, bytes, 4); // little-endian host
        return std::to_chars(out, out + maxChars, std::bit_cast<float>(raw)).ptr;
    }
    if (code == static_cast<std::uint8_t>(VyrDataType::f64)) {
        std::uint64_t raw;
        std::memcpy(&raw, bytes, 8);
        return std::to_chars(out, out + maxChars, std::bit_cast<double>(raw)).ptr;
    }
    if (VyrFormat::isSignedInteger(code))
        return std::to_chars(out, out + maxChars, VyrFormat::readSigned(code, bytes)).ptr;
    return std::to_chars(out, out + maxChars, VyrFormat::readUnsigned(code, bytes)).ptr;
}

std::string doubleText(double value) {
    char buffer[maxChars];
    return std::string(buffer, appendDouble(buffer, value));
}

} // namespace VyrNumberText
