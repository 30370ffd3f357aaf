// The scanning parser: framing, stop messages, metadata tables, column choice, sample window.
#include "preview/VYRLogPreviewParser.h"
#include "tests/preview/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <random>
#include <sys/stat.h>

namespace {

// Collects what one scan produced. Each visited packet is stored with an empty payload, and its
// bytes go into payloads at the same index, so the two vectors stay parallel.
struct Scan {
    std::vector<VYRPacket> packets; // payloads copied below
    std::vector<Bytes> payloads;
    std::optional<std::string> message;
    std::int64_t packetCount = 0;
};

// Runs one full scan. The visitor always returns true, so only the file's contents end it. The
// message and count are read from the parser after scanFile returns.
Scan scan(const std::string& path) {
    VYRLogPreviewParser parser(path);
    Scan result;
    parser.scanFile([&](const VYRPacket& p) {
        result.packets.push_back({p.type, p.route, {}});
        result.payloads.emplace_back(p.payload.begin(), p.payload.end());
        return true;
    });
    result.message = parser.parseMessage;
    result.packetCount = parser.packetCount;
    return result;
}

// Gives a payload of size bytes, each equal to value.
Bytes filled(std::size_t size, std::uint8_t value = 0x61) {
    return Bytes(size, value);
}

// Gives a builder already holding a device, stream 1, segment 0 with the given rate and
// decimation, and column 0 of type 0x10 named "n", all on the root route. Tests then append only
// sample packets.
VyrLogBuilder uint8Stream(std::uint32_t rate = 1000, std::uint32_t decimation = 1) {
    VyrLogBuilder log;
    log.device({}, "Counter", "C-1", "abc", 1);
    log.stream({}, 1, "counts", 1, 1, 1);
    log.segment({}, 1, 0, 0, rate, decimation);
    log.column({}, 1, 0, 0x10, "n");
    return log;
}

} // namespace

// Framing: a header is 4 bytes (type, routing byte, 16-bit little-endian payload length), so a
// packet is 4 + routing length + payload bytes. Fewer than 4 bytes left are reported as trailing
// bytes. A stop type is reported at its packet's offset.
TEST(PreviewParserScan, StopMessagesAndCleanEnds) {
    ScratchDir dir;
    VyrLogBuilder twoPackets;
    twoPackets.packet(0x20, filled(5)).packet(0x21, filled(16)); // 9 and 20 bytes
    // The stop header begins at byte 29, after 9 + 20 bytes, which is the offset the expected
    // message names.
    VyrLogBuilder thenStop = twoPackets;
    thenStop.raw({13, 0, 0, 0});
    VyrLogBuilder thenPartial = twoPackets;
    // The length byte 50 declares 4 + 50 = 54 bytes, but only 6 follow, so the scan reports
    // trailing bytes rather than a stop.
    thenPartial.raw({0x20, 0, 50, 0, 1, 2}); // 6 bytes of a 54-byte packet

    // Each case gives the file bytes, the count that both packetCount and the visits must reach,
    // and the exact message, or none when the data ends on a packet boundary.
    const struct {
        const char* name;
        Bytes bytes;
        std::int64_t packets;
        std::optional<std::string> message;
    } cases[] = {
        {"empty", {}, 0, std::nullopt},
        {"one byte", {0x20}, 0, "Stopped parsing with 1 trailing byte."},
        {"three bytes", {0x20, 0, 0}, 0, "Stopped parsing with 3 trailing bytes."},
        {"zero type first", {0, 0, 0, 0, 0}, 0, "Stopped parsing at byte 0."},
        {"two packets", twoPackets.bytes(), 2, std::nullopt},
        {"stop type after two", thenStop.bytes(), 2, "Stopped parsing at byte 29."},
        {"partial packet", thenPartial.bytes(), 2, "Stopped parsing with 6 trailing bytes."},
        // Routing length 9 stops at once, though the rest of its packet is missing.
        {"routing nine", {0x20, 0x09, 0xff, 0xff}, 0, "Stopped parsing at byte 0."},
        {"types 9 and 10", {9, 0, 0, 0}, 0, "Stopped parsing at byte 0."},
        {"type 10", {10, 0, 0, 0}, 0, "Stopped parsing at byte 0."},
    };
    // Every case writes the same file name, so each scan sees only that case's bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scan s = scan(dir.write("case.vyr", c.bytes));
        EXPECT_EQ(s.packetCount, c.packets);
        // The visits and packetCount must agree, so no framed packet is counted without being
        // visited.
        EXPECT_EQ(std::int64_t(s.packets.size()), c.packets);
        EXPECT_EQ(s.message, c.message);
    }
}

// The low nibble of header byte 1 is the routing length and the high nibble is ignored. The route
// text lists the routing bytes last to first, and empty routing reads as "/".
TEST(PreviewParserScan, FramesRoutesAndIgnoresHighNibble) {
    ScratchDir dir;
    VyrLogBuilder log;
    // Type 0x0B with no routing frames as an ordinary packet and does not stop the scan.
    log.packet(0x0B, filled(5));              // 0B 00 05 00: 9 bytes
    log.packet(0x20, {1, 2, 3}, {3, 0}, 0x3); // header byte 1 is 0x32
    // Routing {1, 2, 12} reads back as "/12/2/1" because the bytes are listed in reverse.
    log.packet(0x85, {}, {1, 2, 12});
    const Scan s = scan(dir.write("routes.vyr", log));
    ASSERT_EQ(s.packets.size(), 3u);
    EXPECT_EQ(s.packets[0].route, "/");
    EXPECT_EQ(s.payloads[0].size(), 5u);
    EXPECT_EQ(s.packets[1].route, "/0/3");
    EXPECT_EQ(s.payloads[1], (Bytes{1, 2, 3}));
    EXPECT_EQ(s.packets[2].type, 0x85);
    EXPECT_EQ(s.packets[2].route, "/12/2/1");
    EXPECT_FALSE(s.message);
}

// Each entry pairs a routing with its expected text. Cases include a repeat, a shorter routing
// after a longer one, the same bytes swapped, and a change in only the last of eight bytes.
TEST(PreviewParserScan, RouteTextFollowsEveryRoutingChange) {
    // Route texts are reused while the routing bytes stay the same; every change must show.
    ScratchDir dir;
    const std::vector<std::pair<Routing, std::string>> routes = {
        {{}, "/"},
        {{0}, "/0"},
        {{0, 0}, "/0/0"},
        {{}, "/"},
        {{3, 0}, "/0/3"},
        {{3, 0}, "/0/3"},
        {{0, 3}, "/3/0"},
        {{1, 2, 3, 4, 5, 6, 7, 8}, "/8/7/6/5/4/3/2/1"},
        {{1, 2, 3, 4, 5, 6, 7, 9}, "/9/7/6/5/4/3/2/1"},
        {{0}, "/0"},
    };
    VyrLogBuilder log;
    // Every packet carries the same one-byte payload, so only the routing differs between them.
    for (const auto& [routing, text] : routes)
        log.packet(0x20, {0xAB}, routing);
    const Scan s = scan(dir.write("routes.vyr", log));
    ASSERT_EQ(s.packets.size(), routes.size());
    for (std::size_t i = 0; i < routes.size(); ++i)
        EXPECT_EQ(s.packets[i].route, routes[i].second) << i;
}

// The first packet ends at 65526. The 100-byte second packet then spans 65526 to 65625, crossing
// the 65536 boundary. The third is larger than 65536 bytes on its own: 4 + 8 + 65535.
TEST(PreviewParserScan, PacketsAcrossReadsAreVisitedWhole) {
    ScratchDir dir;
    VyrLogBuilder log;
    log.packet(0x20, filled(65522)); // 65526 bytes: the next starts 10 bytes before 65536
    // Payload bytes count 0 to 95, so a byte lost or shifted at the boundary changes the
    // comparison.
    Bytes straddling(96);
    for (std::size_t i = 0; i < straddling.size(); ++i)
        straddling[i] = std::uint8_t(i);
    log.packet(0x21, straddling);                                    // 100 bytes
    // A 16-bit length allows at most 65535 payload bytes, and 8 is the longest routing that still
    // parses.
    log.packet(0x22, filled(65535, 0x62), {1, 2, 3, 4, 5, 6, 7, 8}); // the longest packet
    // A small packet after the giant one checks that framing resumes at the right offset.
    log.packet(0x23, {9});
    const Scan s = scan(dir.write("straddle.vyr", log));
    ASSERT_EQ(s.packets.size(), 4u);
    EXPECT_EQ(s.payloads[1], straddling);
    EXPECT_EQ(s.payloads[2], filled(65535, 0x62));
    EXPECT_EQ(s.packets[2].route, "/8/7/6/5/4/3/2/1");
    EXPECT_EQ(s.payloads[3], Bytes{9});
    EXPECT_FALSE(s.message);
}

// Returning false from the visitor ends the scan. The packet whose visit returned false still
// counts, and the unread trailing byte produces no message.
TEST(PreviewParserScan, VisitorCanEndTheScan) {
    ScratchDir dir;
    VyrLogBuilder log;
    log.packet(0x20, {}).packet(0x21, {}).raw({0x22}); // trailing byte never reached
    VYRLogPreviewParser parser(dir.write("stop.vyr", log));
    int visits = 0;
    // ++visits < 2 is true at the first visit and false at the second, so exactly two visits
    // happen.
    parser.scanFile([&](const VYRPacket&) { return ++visits < 2; });
    EXPECT_EQ(visits, 2);
    EXPECT_EQ(parser.packetCount, 2);
    EXPECT_FALSE(parser.parseMessage);
}

TEST(PreviewParserScan, UnreadableAndSpecialFiles) {
    ScratchDir dir;
    VYRLogPreviewParser missing(dir.path("missing.vyr"));
    missing.scanFile([](const VYRPacket&) { return true; });
    EXPECT_EQ(missing.parseMessage, "Could not read file.");

    // A FIFO without a writer would block a plain open(); it counts as unreadable instead.
    const std::string fifo = dir.path("pipe.vyr");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The parser runs on another thread, and wait_for bounds the check to ten seconds, so a
    // blocking open fails the assertion.
    auto done = std::async(std::launch::async, [&] {
        VYRLogPreviewParser parser(fifo);
        parser.scanFile([](const VYRPacket&) { return true; });
        return parser.parseMessage;
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(done.get(), "Could not read file.");
}

TEST(PreviewParserScan, ReadErrorIsReportedNotTakenAsEnd) {
    // Reading this process's memory at offset 0 fails with EIO: a read error on a regular file.
    VYRLogPreviewParser parser("/proc/self/mem");
    int visits = 0;
    // The comma expression counts the visit and then returns true.
    parser.scanFile([&](const VYRPacket&) { return ++visits, true; });
    EXPECT_EQ(visits, 0);
    // A read failure adds a reason to the message, unlike the plain stop message for a stop type.
    EXPECT_EQ(parser.parseMessage,
              "Stopped parsing at byte 0: the file could not be read further.");
}

// Records from devices, streams, columns and unusable metadata arrive in mixed order. Only
// well-formed records may create or fill device entries keyed by route text.
TEST(PreviewParserMetadata, DeviceAndStreamRecords) {
    ScratchDir dir;
    VyrLogBuilder log;
    // A stream record that arrives before its device is kept and is found under the device created
    // later.
    log.stream({5}, 1, "early", 2, 1, 8);       // stream before its device
    // Session id 0x1234 is 4660 in decimal, hence the expected name "Device 4660".
    log.device({5}, "", "SN", "fw", 3, 0x1234); // empty name: named by session id
    log.device({6}, "x", "y", "z", 1);
    log.metadata(1, {9, 3, 0, 0, 0, 0, 0, 0, 1, 'a'}, {7}); // name runs past: ignored
    log.metadata(2, {8, 1, 1, 1, 1, 0, 0, 0}, {8});         // fixed part too short: ignored
    log.metadata(9, {9, 0, 0, 0, 0, 0, 0, 0, 0}, {9});      // unknown kind
    log.packet(11, {1}, {10});                              // payload under 2 bytes
    // A column on a route with no device record still creates that device with an empty name and
    // no stream metadata. Each 0xFF byte in units becomes U+FFFD, which is EF BF BD in UTF-8.
    log.column({11}, 4, 2, 0x42, "x", "nT\xFF\xFF\xFF\xFF\xFF", "");
    VYRLogPreviewParser parser(dir.write("meta.vyr", log));
    // Only packets of type 11 are handed to applyMetadata, so the plain packet type 11 with a
    // one-byte payload on route {10} is the one that must be rejected by size.
    parser.scanFile([&](const VYRPacket& p) {
        if (p.type == 11)
            parser.applyMetadata(p);
        return true;
    });
    // Only /5, /6 and /11 exist; the rejected records on /7, /8, /9 and /10 add nothing.
    ASSERT_EQ(parser.devices.size(), 3u);
    const VYRDeviceMetadata& five = parser.devices.at("/5");
    EXPECT_EQ(five.name, "Device 4660");
    EXPECT_EQ(five.serialNumber, "SN");
    EXPECT_EQ(five.nStreams, 3);
    ASSERT_TRUE(five.streams.count(1));
    EXPECT_EQ(five.streams.at(1).metadata->name, "early");
    EXPECT_EQ(five.streams.at(1).metadata->sampleSize, 8);
    const VYRDeviceMetadata& eleven = parser.devices.at("/11");
    EXPECT_EQ(eleven.name, "");
    EXPECT_EQ(eleven.nStreams, 0);
    EXPECT_FALSE(eleven.streams.at(4).metadata);
    EXPECT_EQ(eleven.streams.at(4).columns.at(2).units,
              "nT\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(PreviewParserMetadata, ColumnTextsPastTheEndAreEmpty) {
    ScratchDir dir;
    VyrLogBuilder log;
    // name "ab" present; units claim 9 bytes but only 1 follows; description after them.
    log.metadata(4, {7, 1, 0, 0x10, 2, 9, 1, 'a', 'b', 'u'});
    // Both texts after the overrunning units come back empty, while the name before them is kept.
    VYRLogPreviewParser parser(dir.write("col.vyr", log));
    parser.scanFile([&](const VYRPacket& p) { return parser.applyMetadata(p), true; });
    const VYRColumnMetadata& column = parser.devices.at("/").streams.at(1).columns.at(0);
    EXPECT_EQ(column.name, "ab");
    EXPECT_EQ(column.units, "");
    EXPECT_EQ(column.description, "");
}

// The first segment seen stays current even when others arrive. A repeated record for that segment
// replaces its fields, so the rate comes from the last record: 10 with decimation 1 gives 10.0.
TEST(PreviewParserMetadata, SegmentsKeepTheFirstAsCurrent) {
    ScratchDir dir;
    VyrLogBuilder log;
    log.segment({}, 1, 4, 0, 100, 1).segment({}, 1, 2, 0, 50, 2).segment({}, 1, 4, 9, 10, 1);
    VYRLogPreviewParser parser(dir.write("seg.vyr", log));
    parser.scanFile([&](const VYRPacket& p) { return parser.applyMetadata(p), true; });
    const VYRStreamState& stream = parser.devices.at("/").streams.at(1);
    EXPECT_EQ(stream.currentSegmentID, 4);
    EXPECT_EQ(stream.segments.at(4).startTime, 9u); // replaced by the later record
    EXPECT_EQ(stream.sampleRate(), 10.0);
}

// The choice is made when the first plottable column appears and does not move. Stream 2's column
// wins though a later full search, defaultPlotKey, would prefer stream 1.
TEST(PreviewParserChoice, FirstQualifyingColumnStaysChosen) {
    ScratchDir dir;
    VyrLogBuilder log;
    log.stream({}, 2, "second", 1, 1, 1).column({}, 2, 0, 0x10, "b");
    log.stream({}, 1, "first", 1, 1, 1).column({}, 1, 0, 0x10, "a");
    VYRLogPreviewParser parser(dir.write("choice.vyr", log));
    const VYRLogPreview preview = parser.parse();
    EXPECT_EQ(preview.selectedKeyDescription, "/ second.b");
    EXPECT_EQ(parser.defaultPlotKey(), (VYRColumnKey{"/", 1, 0})); // would sort first
}

// The reference calls defaultPlotKey after each packet until it first gets a key. The incremental
// side checks only the key that applyMetadata reports as touched.
TEST(PreviewParserChoice, IncrementalChoiceMatchesFullRescan) {
    // Random metadata sequences: the incremental check must choose exactly what a full
    // defaultPlotKey() after every metadata packet would.
    ScratchDir dir;
    // A fixed seed makes each round reproducible, so a failing round number can be rerun.
    std::mt19937 random(7);
    // The list mixes types used as plottable elsewhere (0x10, 0x42) with types shown as
    // unplottable (0x55, 0x05).
    const std::uint8_t types[] = {0x10, 0x42, 0x55, 0x05, 0x31};
    for (int round = 0; round < 200; ++round) {
        VyrLogBuilder log;
        const int packets = 1 + int(random() % 12);
        for (int i = 0; i < packets; ++i) {
            // Routes and ids come from tiny ranges so records often land on the same device,
            // stream and column.
            const Routing routing = random() % 2 ? Routing{} : Routing{std::uint8_t(random() % 3)};
            const std::uint8_t stream = std::uint8_t(random() % 3);
            switch (random() % 4) {
            case 0:
                log.stream(routing, stream, "s", 2, 1, 4);
                break;
            case 1:
                log.column(routing, stream, std::uint8_t(random() % 3), types[random() % 5], "c");
                break;
            case 2:
                log.device(routing, "d", "s", "f", 1);
                break;
            default:
                log.segment(routing, stream, 0, 0, 10, 1);
                break;
            }
        }
        const std::string path = dir.write("random.vyr", log);
        VYRLogPreviewParser reference(path);
        std::optional<VYRColumnKey> expected;
        reference.scanFile([&](const VYRPacket& p) {
            reference.applyMetadata(p);
            if (!expected)
                expected = reference.defaultPlotKey();
            return true;
        });
        VYRLogPreviewParser incremental(path);
        std::optional<VYRColumnKey> chosen;
        incremental.scanFile([&](const VYRPacket& p) {
            auto touched = incremental.applyMetadata(p);
            if (!chosen && touched)
                chosen = incremental.firstPlottableColumn(*touched);
            return true;
        });
        ASSERT_EQ(chosen, expected) << "round " << round;
    }
}

// The first sample sets windowStart at 10. A sample exactly 100 seconds later is taken, and the
// next one, past the window, ends the scan. Later packets are never visited.
TEST(PreviewParserSamples, WindowBoundaryEndsTheScan) {
    ScratchDir dir;
    VyrLogBuilder log;
    log.stream({}, 1, "s", 1, 1, 8).segment({}, 1, 0, 9, 1024, 1).column({}, 1, 0, 0x82, "v");
    // t = (n + 1) / 1024 + 9: n = 1023 gives 10, n = 103423 gives 110 (taken), the next 110 +
    // 1/1024.
    log.samples({}, 1, 1023, 0, RecordWriter().f64(1).bytes());
    // Only its first record, at 110, is taken; the second, at 110 + 1/1024, ends the scan
    // mid-packet.
    log.samples({}, 1, 103423, 0, RecordWriter().f64(2).f64(3).f64(4).bytes());
    log.samples({}, 1, 103500, 0, RecordWriter().f64(5).bytes());
    log.raw({0x20}); // would be a trailing byte if the scan went on
    VYRLogPreviewParser parser(dir.write("window.vyr", log));
    const VYRLogPreview preview = parser.parse();
    ASSERT_TRUE(preview.plot);
    EXPECT_TRUE(preview.plot->reachedPreviewLimit);
    EXPECT_EQ(preview.plot->windowStart, 10.0);
    ASSERT_EQ(preview.plot->points.size(), 2u);
    EXPECT_EQ(preview.plot->points[1].x, 110.0);
    EXPECT_EQ(preview.plot->points[1].y, 2.0);
    EXPECT_EQ(preview.sampleCount, 2);
    EXPECT_EQ(preview.plot->totalSamples, 2);
    // The count is 3 metadata packets plus 2 sample packets. The packet after them is never
    // reached.
    EXPECT_EQ(preview.packetCount, 5); // the one that ended the window is counted
    EXPECT_FALSE(preview.parseMessage);
}

// Records are 2 bytes and column a reads byte 0. The time of sample n is (n + 1) / rate, and the
// first segment stays current. Only the packets that pass every check add points.
TEST(PreviewParserSamples, PacketsThatCannotBeUsedAreIgnored) {
    ScratchDir dir;
    VyrLogBuilder log;
    log.samples({}, 1, 0, 0, {7}); // before any column is chosen
    log.stream({}, 1, "s", 2, 2, 2).column({}, 1, 0, 0x10, "a").column({}, 1, 1, 0x10, "b");
    log.samples({}, 1, 0, 0, {1, 1}); // no segment yet
    log.segment({}, 1, 3, 0, 10, 1);
    log.segment({}, 1, 4, 0, 0, 1);      // rate 0
    log.samples({}, 1, 0, 9, {2, 2});    // unknown segment: uses segment 3 -> t 0.1
    log.samples({}, 1, 1, 4, {3, 3});    // rate 0: ignored
    log.samples({5}, 1, 2, 3, {4, 4});   // other route
    log.samples({}, 2, 2, 3, {4, 4});    // other stream
    log.samples({}, 1, 2, 3, {5, 5, 6}); // a partial record is dropped -> t 0.3
    log.samples({}, 1, 3, 3, {});        // header without records
    VYRLogPreviewParser parser(dir.write("ignored.vyr", log));
    const VYRLogPreview preview = parser.parse();
    ASSERT_TRUE(preview.plot);
    ASSERT_EQ(preview.plot->points.size(), 2u);
    EXPECT_DOUBLE_EQ(preview.plot->points[0].x, 0.1);
    EXPECT_EQ(preview.plot->points[0].y, 2.0);
    EXPECT_DOUBLE_EQ(preview.plot->points[1].x, 0.3);
    EXPECT_EQ(preview.plot->points[1].y, 5.0);
    EXPECT_FALSE(preview.plot->reachedPreviewLimit);
}

// Records are 2 bytes, but type 0x42 is a 4-byte float, so the column does not fit. A plot exists
// but holds no samples.
TEST(PreviewParserSamples, SampleSizeTooSmallForTheColumnGivesNothing) {
    ScratchDir dir;
    VyrLogBuilder log;
    log.stream({}, 1, "s", 1, 1, 2).segment({}, 1, 0, 0, 10, 1).column({}, 1, 0, 0x42, "f");
    log.samples({}, 1, 0, 0, {1, 2, 3, 4});
    VYRLogPreviewParser parser(dir.write("small.vyr", log));
    const VYRLogPreview preview = parser.parse();
    ASSERT_TRUE(preview.plot);
    EXPECT_TRUE(preview.plot->points.empty());
    EXPECT_EQ(preview.sampleCount, 0);
}

// NaN and both infinities are dropped and are not counted. The value 2 is record 4, so its time is
// (4 + 1) / 10 = 0.5.
TEST(PreviewParserSamples, NonFiniteValuesAreSkipped) {
    ScratchDir dir;
    VyrLogBuilder log;
    log.stream({}, 1, "s", 1, 1, 4).segment({}, 1, 0, 0, 10, 1).column({}, 1, 0, 0x42, "f");
    log.samples({}, 1, 0, 0,
                RecordWriter()
                    .f32(1)
                    .f32(std::numeric_limits<float>::quiet_NaN())
                    .f32(std::numeric_limits<float>::infinity())
                    .f32(-std::numeric_limits<float>::infinity())
                    .f32(2)
                    .bytes());
    VYRLogPreviewParser parser(dir.write("nan.vyr", log));
    const VYRLogPreview preview = parser.parse();
    ASSERT_EQ(preview.plot->points.size(), 2u);
    EXPECT_DOUBLE_EQ(preview.plot->points[1].x, 0.5);
    EXPECT_EQ(preview.sampleCount, 2);
    EXPECT_EQ(preview.plot->totalSamples, 2);
}

// compact replaces each adjacent pair with the mean of its x and y, and an odd last point stays as
// it is. Two points are left unchanged.
TEST(PreviewParserSamples, CompactHalvesInPairs) {
    auto points = [](std::initializer_list<double> xs) {
        VYRPlotAccumulator a;
        for (double x : xs)
            a.points.push_back({x, x * 10});
        return a;
    };
    VYRPlotAccumulator two = points({1, 2});
    two.compact();
    EXPECT_EQ(two.points.size(), 2u);
    VYRPlotAccumulator three = points({1, 2, 4});
    three.compact();
    ASSERT_EQ(three.points.size(), 2u);
    EXPECT_EQ(three.points[0].x, 1.5);
    EXPECT_EQ(three.points[0].y, 15);
    EXPECT_EQ(three.points[1].x, 4);
    VYRPlotAccumulator four = points({1, 2, 4, 8});
    four.compact();
    ASSERT_EQ(four.points.size(), 2u);
    EXPECT_EQ(four.points[1].x, 6);
}

TEST(PreviewParserSamples, FiftyThousandAndOneSamplesHalveToTwentyFiveThousandAndOne) {
    ScratchDir dir;
    VyrLogBuilder log = uint8Stream();
    // Packets of 1000 one-byte samples, plus a last packet of 1. Every byte of a packet holds n /
    // 1000.
    for (std::uint32_t n = 0; n < 50001; n += 1000) {
        const std::size_t count = std::min<std::uint32_t>(1000, 50001 - n);
        log.samples({}, 1, n, 0, Bytes(count, std::uint8_t(n / 1000)));
    }
    VYRLogPreviewParser parser(dir.write("many.vyr", log));
    const VYRLogPreview preview = parser.parse();
    ASSERT_TRUE(preview.plot);
    // 25001 is 25000 pair means plus the unpaired last sample, whose x, 50.001, is (50000 + 1) /
    // 1000.
    EXPECT_EQ(preview.plot->points.size(), 25001u);
    EXPECT_EQ(preview.plot->totalSamples, 50001);
    EXPECT_EQ(preview.sampleCount, 50001);
    EXPECT_FALSE(preview.plot->reachedPreviewLimit);
    EXPECT_DOUBLE_EQ(preview.plot->points.front().x, 0.0015); // mean of 0.001 and 0.002
    EXPECT_DOUBLE_EQ(preview.plot->points.back().x, 50.001);  // the odd last point stays
}
