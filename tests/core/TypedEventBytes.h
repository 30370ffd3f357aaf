/*
 * Test helper that builds event byte arrays through chained appends. Each method adds to the
 * public bytes buffer and returns *this, so a whole event reads as one expression. Strings are a
 * u32 byte length followed by the raw UTF-8. Optional fields start with a presence byte. A key is
 * a route string, a stream byte and a u64 index.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

// Builds typed binary events byte by byte, little-endian, as the core writes them.
class TypedEventBytes {
public:
    // The event code goes first, as a u16.
    explicit TypedEventBytes(std::uint16_t code) { u16(code); }
    TypedEventBytes() = default;

    TypedEventBytes& u8(std::uint8_t v) {
        bytes.append(char(v));
        return *this;
    }
    TypedEventBytes& u16(std::uint16_t v) { return le(v, 2); }
    TypedEventBytes& u32(std::uint32_t v) { return le(v, 4); }
    TypedEventBytes& u64(std::uint64_t v) { return le(v, 8); }
    // The double's bit pattern is copied unchanged into a u64 and written little-endian like any
    // other integer.
    TypedEventBytes& f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        return u64(bits);
    }
    TypedEventBytes& str(const QByteArray& utf8) {
        u32(std::uint32_t(utf8.size()));
        bytes.append(utf8);
        return *this;
    }
    TypedEventBytes& absent() { return u8(0); }
    TypedEventBytes& present(std::uint8_t marker = 1) { return u8(marker); }
    TypedEventBytes& key(const QByteArray& route, std::uint8_t stream, std::uint64_t index) {
        return str(route).u8(stream).u64(index);
    }
    TypedEventBytes& raw(const QByteArray& more) {
        bytes.append(more);
        return *this;
    }

    QByteArray bytes;

private:
    // Byte i takes bits 8i to 8i+7, so u16(0x0201) appends 0x01 then 0x02.
    TypedEventBytes& le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
};
