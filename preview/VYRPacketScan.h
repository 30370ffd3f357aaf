#pragma once
// The packet loop of VYRLogPreviewParser, a template so that the visitor of parse() is inlined
// into it: the per-packet cost decides the speed on logs of many small packets.
#include "preview/VYRFileAccess.h"
#include "preview/VYRLogPreviewParser.h"

#include <bit>
#include <cstring>
#include <vector>

template <typename Visit> void VYRLogPreviewParser::scanPackets(Visit&& visit) {
    constexpr std::size_t kReadSize = 65536;
    constexpr std::size_t kHeaderSize = 4;
    constexpr std::size_t kMaxRoutingLength = 8;
    constexpr std::size_t kMaxPacketSize = kHeaderSize + 65535 + kMaxRoutingLength;
    VYRFileHandle file = VYRFileHandle::openRegular(url);
    if (!file) {
        noteUnreadable();
        return;
    }
    // Bytes [begin, end) wait for the rest of their packet; a read cursor instead of
    // erasing from the front keeps the scan linear in the file size.
    // 8 bytes of slack let the routing bytes be compared as one 64-bit word.
    std::vector<std::uint8_t> buffer(kMaxPacketSize + kReadSize + 8);
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint64_t offset = 0; // file offset of buffer[begin]
    VYRPacket packet;
    packet.route = "/";
    std::size_t lastRoutingLength = 0;
    std::uint64_t lastRouting = 0;
    for (;;) {
        while (end - begin >= kHeaderSize) {
            const std::uint8_t* header = buffer.data() + begin;
            const std::uint8_t type = header[0];
            const std::size_t routingLength = header[1] & 0x0f;
            if (VYRPacketType::endsReading(type) || routingLength > kMaxRoutingLength) {
                noteBadHeader(offset);
                return;
            }
            const std::size_t payloadLength =
                std::size_t(header[2]) | (std::size_t(header[3]) << 8);
            const std::size_t packetLength = kHeaderSize + payloadLength + routingLength;
            if (end - begin < packetLength)
                break;
            packet.type = type;
            packet.payload = VYRBytes(header + kHeaderSize, payloadLength);
            const std::uint8_t* routing = header + kHeaderSize + payloadLength;
            // Consecutive packets mostly share their route; rebuild the text only on a change.
            std::uint64_t routingWord = 0;
            std::memcpy(&routingWord, routing, 8);
            if (routingLength < 8) { // keep only this packet's routing bytes
                if constexpr (std::endian::native == std::endian::little)
                    routingWord &= (std::uint64_t(1) << (8 * routingLength)) - 1;
                else
                    routingWord &=
                        routingLength ? ~std::uint64_t(0) << (8 * (8 - routingLength)) : 0;
            }
            if (routingLength != lastRoutingLength || routingWord != lastRouting) {
                packet.route = vyrRouteText(VYRBytes(routing, routingLength));
                lastRoutingLength = routingLength;
                lastRouting = routingWord;
            }
            ++packetCount;
            const bool goOn = visit(packet);
            offset += packetLength;
            begin += packetLength;
            if (!goOn)
                return;
        }
        if (begin > 0) {
            std::memmove(buffer.data(), buffer.data() + begin, end - begin);
            end -= begin;
            begin = 0;
        }
        const ssize_t count = file.read(buffer.data() + end, kReadSize);
        if (count < 0) {
            noteReadError(offset + end);
            return;
        }
        if (count == 0) {
            noteTrailingBytes(end);
            return;
        }
        end += std::size_t(count);
    }
}
