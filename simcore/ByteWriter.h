// Little-endian byte buffer writer for typed events and plot frames.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace simcore {

// Each multi-byte value is written least significant byte first by shifting, not by copying
// memory, so the output is the same on any host byte order.
class ByteWriter {
public:
    void u8(uint8_t v) { bytes_.push_back(v); }
    void u16(uint16_t v) { little(v, 2); }
    void u32(uint32_t v) { little(v, 4); }
    void u64(uint64_t v) { little(v, 8); }
    void i64(int64_t v) { little(static_cast<uint64_t>(v), 8); }
    // The double's bit pattern is copied into an integer with memcpy and then written
    // little-endian, so 1.0 (bits 0x3FF0000000000000) becomes 00 00 00 00 00 00 F0 3F.
    void f64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        little(bits, 8);
    }
    void flag(bool v) { u8(v ? 1 : 0); }
    // u32 byte length, then the bytes, no terminator.
    void string(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        raw(s.data(), s.size());
    }
    void raw(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    void reserve(size_t n) { bytes_.reserve(n); }
    size_t size() const { return bytes_.size(); }
    std::vector<uint8_t>& bytes() { return bytes_; }
    // Moves the buffer out instead of copying it.
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    // Byte i holds bits 8*i to 8*i+7 of v, so u16(0x1234) appends 34 and then 12.
    void little(uint64_t v, int count) {
        for (int i = 0; i < count; ++i)
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

} // namespace simcore
