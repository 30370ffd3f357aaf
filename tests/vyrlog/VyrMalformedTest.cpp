/*
 * Feeds the log reader hand-built and damaged files and checks how it reacts: which damage makes
 * open fail with a readable error and leaves the reader empty, which packets are skipped while the
 * rest opens, and which bytes are only counted as trailing. It also checks that random damage
 * never crashes the reader and that paths which are no regular file never block it. The helpers at
 * the top assemble metadata payloads byte by byte, appendPacket wraps them in packets, and
 * validHead joins them into the smallest log that samples can follow. Each case is written to one
 * file in a scratch folder through put, then opened by a fresh reader whose devices, streams and
 * column values are queried.
 */
#include "VyrTestLogs.h"

#include "simcore/vyrlog/VyrLogReader.h"
#include "simcore/vyrlog/VyrLogWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <sys/stat.h>

using namespace VyrTest;

namespace {

// Metadata payloads as the format lays them out.
std::vector<std::uint8_t> deviceRecord(std::string name, std::uint32_t session = 1) {
    std::vector<std::uint8_t> p{1,
                                0,
                                9,
                                std::uint8_t(name.size()),
                                std::uint8_t(session),
                                std::uint8_t(session >> 8),
                                std::uint8_t(session >> 16),
                                std::uint8_t(session >> 24),
                                0,
                                0,
                                1};
    for (char c : name)
        p.push_back(std::uint8_t(c));
    return p;
}

// Builds a stream payload: the stream id at byte 3, the sample size little-endian in bytes 6 and
// 7, and the one-character name 's'. Samples are checked against this size; for example,
// streamRecord(1, 1) is too small once a stream has 5 bytes of columns.
std::vector<std::uint8_t> streamRecord(std::uint8_t id, std::uint16_t sampleSize) {
    return {2, 0, 9, id, 1, 1, std::uint8_t(sampleSize), std::uint8_t(sampleSize >> 8),
            0, 0, 1, 's'};
}

// Builds a segment payload for a stream and segment id, followed by three little-endian 32-bit
// words (0, the rate, 1) and five zero bytes. The first word lands at payload bytes 12 to 15,
// where the round-trip tests read a segment's start time, so every segment built here starts at 0;
// at rate 10 the n-th sample reads at 0.1 * n s.
std::vector<std::uint8_t> segmentRecord(std::uint8_t stream, std::uint8_t id, std::uint32_t rate) {
    std::vector<std::uint8_t> p{3, 0, 27, stream, id, 0, 0, 0, 0, 0, 0, 0};
    for (std::uint32_t v : {0u, rate, 1u})
        for (int k = 0; k < 4; ++k)
            p.push_back(std::uint8_t(v >> (8 * k)));
    p.resize(p.size() + 5, 0);
    return p;
}

// Builds a column payload: stream id, column index and type byte at bytes 3 to 5, then the
// one-character name 'c'. The tests use type 0x10 for a one-byte u8 column.
std::vector<std::uint8_t> columnRecord(std::uint8_t stream, std::uint8_t index, std::uint8_t type) {
    return {4, 0, 7, stream, index, type, 1, 0, 0, 'c'};
}

// Prefixes the records with the four bytes a samples payload starts with: a 24-bit sample number
// (0 here) and the segment id in the fourth byte. The records follow back to back, each one sample
// size long.
std::vector<std::uint8_t> samples(std::uint8_t segment, std::vector<std::uint8_t> records) {
    records.insert(records.begin(), {0, 0, 0, segment});
    return records;
}

// A valid stream 1 on route "/" with one u8 column, ready for samples.
std::vector<std::uint8_t> validHead() {
    std::vector<std::uint8_t> f;
    // The order matters: samples only become readable once the stream, segment and column records
    // have all been seen, as the cases "samples before the columns" and "samples before a segment"
    // show.
    appendPacket(f, 11, deviceRecord("D"));
    appendPacket(f, 11, streamRecord(1, 1));
    appendPacket(f, 11, segmentRecord(1, 0, 10));
    appendPacket(f, 11, columnRecord(1, 0, 0x10));
    return f;
}

std::filesystem::path put(const std::filesystem::path& folder,
                          const std::vector<std::uint8_t>& bytes) {
    // Every case reuses the same file name, so each call overwrites the bytes of the previous
    // case.
    const auto path = folder / "case.vyr";
    writeBytes(path, bytes);
    return path;
}

// A device record whose serial number runs past the end of its variable part.
std::vector<std::uint8_t> deviceRecordWithSerialPastTheEnd() {
    auto p = deviceRecord("X");
    p[8] = 5; // serial-number length: 5 bytes, but only the name's 1 byte follows
    return p;
}

// What cannot be read at all, or a stream whose layout changes under its samples.
TEST(VyrMalformed, FilesWithoutALogGiveReadableErrors) {
    // what names the case in failure output; message only has to be a substring of the error, so a
    // case may check just its stable tail, as the last case does.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // Starts from a valid head, so only the packets the case appends can cause the failure.
    auto with = [](auto build) {
        std::vector<std::uint8_t> f = validHead();
        build(f);
        return f;
    };
    // Damage at byte 0 fails the whole open here, while a bad routing length or bad type after
    // good packets only ends the log (see the last cases of the next test). The last two cases
    // change stream 1's layout after samples were read, by adding column 1 or by raising the
    // sample size from 1 to 2.
    const Case cases[] = {
        {"routing length 9", {0x20, 0x09, 0, 0}, "Bad routing length 9 at byte 0"},
        {"first byte 0", {0, 0, 0, 0, 0}, "Bad packet type 0 at byte 0"},
        {"partial header alone",
         {11, 0, 5},
         "The log ends inside a packet: 3 bytes are left over at byte 0"},
        {"first packet cut",
         {11, 0, 5, 0, 1},
         "The log ends inside a packet: 5 bytes are left over at byte 0"},
        {"a column added after samples", with([](auto& f) {
             appendPacket(f, 129, samples(0, {1}));
             appendPacket(f, 11, columnRecord(1, 1, 0x10));
         }),
         "The layout of stream 1 at route / changes after its first samples"},
        {"sample size changed after samples", with([](auto& f) {
             appendPacket(f, 129, samples(0, {1}));
             appendPacket(f, 11, streamRecord(1, 2));
         }),
         "changes after its first samples"},
    };
    const ScratchFolder scratch("malformed");
    const std::filesystem::path folder = scratch;
    for (const Case& c : cases) {
        VyrLogReader reader;
        // A failed open must also leave the reader closed and without devices: nothing parsed
        // before the error survives, even when whole device and stream records came first.
        EXPECT_FALSE(reader.open(put(folder, c.bytes))) << c.what;
        EXPECT_NE(reader.error().find(c.message), std::string::npos)
            << c.what << ": " << reader.error();
        EXPECT_FALSE(reader.isOpen());
        EXPECT_TRUE(reader.devices().empty());
    }
}

// A piece the preview's parser skips is skipped here too, and the rest of the log opens: the
// device "D" with stream 1, whose readable samples are all there. Each skipped packet is
// counted as left out, and the first one is named.
TEST(VyrMalformed, UnreadablePiecesAreSkippedAndTheRestOpens) {
    // values are the readable samples expected; leftOut is a prefix that the first skipped
    // packet's description must start with, and an empty leftOut means no packet may be skipped at
    // all.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<double> values; // of column 0 of stream 1 at "/"
        const char* leftOut = "";   // the first packet left out, up to its byte
    };
    // The valid head, the damaged piece, then one good sample (7).
    auto with = [](auto damage) {
        std::vector<std::uint8_t> f = validHead();
        damage(f);
        appendPacket(f, 129, samples(0, {7}));
        return f;
    };
    // The damaged piece first, then the valid head and one good sample (7).
    auto before = [](auto damage) {
        std::vector<std::uint8_t> f;
        damage(f);
        const auto head = validHead();
        f.insert(f.end(), head.begin(), head.end());
        appendPacket(f, 129, samples(0, {7}));
        return f;
    };
    const Case cases[] = {
        {"metadata of 1 byte",
         with([](auto& f) { appendPacket(f, 11, {1}); }),
         {7},
         "Unreadable metadata record"},
        {"block L of 1",
         with([](auto& f) {
             appendPacket(f, 11, {1, 0, 1, 0});
         }),
         {7},
         "Unreadable device record"},
        {"block shorter than L",
         with([](auto& f) {
             appendPacket(f, 11, {1, 0, 9, 0, 0, 0, 0, 0, 0, 0});
         }),
         {7},
         "Unreadable device record"},
        {"device name past the end",
         with([](auto& f) {
             // Dropping the last byte leaves the name "abc" one byte shorter than the length
             // stored at byte 3.
             auto p = deviceRecord("abc");
             p.pop_back();
             appendPacket(f, 11, p);
         }),
         {7},
         "Unreadable device record"},
        {"serial number past the end, first in the file",
         before([](auto& f) { appendPacket(f, 11, deviceRecordWithSerialPastTheEnd()); }),
         {7},
         "Unreadable device record at byte 0"},
        {"serial number past the end, on a route of its own",
         with([](auto& f) { appendPacket(f, 11, deviceRecordWithSerialPastTheEnd(), {2}); }),
         {7},
         "Unreadable device record"},
        {"stream name past the end",
         with([](auto& f) {
             // Here the stream name 's' is one byte short. Stream id 2 keeps the skipped record
             // apart from stream 1, which must stay the only stream.
             auto p = streamRecord(2, 1);
             p.pop_back();
             appendPacket(f, 11, p);
         }),
         {7},
         "Unreadable stream record"},
        {"short segment record",
         with([](auto& f) {
             appendPacket(f, 11, {3, 0, 5, 1, 0, 0, 0});
         }),
         {7},
         "Unreadable segment record"},
        {"short column record",
         with([](auto& f) {
             appendPacket(f, 11, {4, 0, 5, 1, 3, 0x10});
         }),
         {7},
         "Unreadable column record"},
        {"sample payload of 3 bytes",
         with([](auto& f) {
             // Three bytes cannot hold the four-byte prefix of sample number and segment id.
             appendPacket(f, 129, {0, 0, 0});
         }),
         {7},
         "Unreadable samples of stream 1 at route /"},
        {"samples before the stream record",
         before([](auto& f) { appendPacket(f, 129, samples(0, {1})); }),
         {7},
         "Unreadable samples of stream 1 at route / at byte 0"},
        {"samples before the columns",
         [] {
             // The first samples come before the column record, so the stream has no layout yet
             // and that packet is skipped; once the column arrives, 7 reads normally.
             std::vector<std::uint8_t> f;
             appendPacket(f, 11, deviceRecord("D"));
             appendPacket(f, 11, streamRecord(1, 1));
             appendPacket(f, 11, segmentRecord(1, 0, 10));
             appendPacket(f, 129, samples(0, {1}));
             appendPacket(f, 11, columnRecord(1, 0, 0x10));
             appendPacket(f, 129, samples(0, {7}));
             return f;
         }(),
         {7},
         "Unreadable samples of stream 1 at route /"},
        {"samples before a segment",
         [] {
             // Here the segment record comes after the first samples, so that packet has no
             // segment to be timed by and is skipped.
             std::vector<std::uint8_t> f;
             appendPacket(f, 11, deviceRecord("D"));
             appendPacket(f, 11, streamRecord(1, 1));
             appendPacket(f, 11, columnRecord(1, 0, 0x10));
             appendPacket(f, 129, samples(0, {1}));
             appendPacket(f, 11, segmentRecord(1, 0, 10));
             appendPacket(f, 129, samples(0, {7}));
             return f;
         }(),
         {7},
         "Unreadable samples of stream 1 at route /"},
        {"sample size too small, mended by a later stream record",
         [] {
             // Columns 0 (u8) and 1 (type 0x42) need 5 bytes per sample while the stream declares
             // 1, so the first samples packet is skipped. The later stream record raises the size
             // to 5. Because no samples were accepted yet, this is not the layout change that
             // fails the open in the previous test, and 7 is read from the next packet.
             std::vector<std::uint8_t> f;
             appendPacket(f, 11, deviceRecord("D"));
             appendPacket(f, 11, streamRecord(1, 1));
             appendPacket(f, 11, segmentRecord(1, 0, 10));
             appendPacket(f, 11, columnRecord(1, 0, 0x10));
             appendPacket(f, 11, columnRecord(1, 1, 0x42));
             appendPacket(f, 129, samples(0, {1, 0, 0, 0, 0}));
             appendPacket(f, 11, streamRecord(1, 5));
             appendPacket(f, 129, samples(0, {7, 0, 0, 0x80, 0x3F}));
             return f;
         }(),
         {7},
         "Unreadable samples of stream 1 at route /"},
        // A header that is no packet ends the log; what came before it opens.
        {"stop type after good packets",
         with([](auto& f) {
             // A header of type 13 ends the log here. The samples packet with 7 that with()
             // appends after it is never read, yet nothing counts as skipped and fileBytes still
             // covers the whole file.
             appendPacket(f, 129, samples(0, {5}));
             f.insert(f.end(), {13, 0, 0, 0});
         }),
         {5}},
        {"bad routing length before a cut-off packet",
         with([](auto& f) {
             // A bad routing length after good packets ends the log instead of failing it, unlike
             // the same header at byte 0.
             appendPacket(f, 129, samples(0, {5}));
             f.insert(f.end(), {0x20, 0x09, 0, 0, 11, 0, 5});
         }),
         {5}},
        {"cut-off packet with a bad type",
         with([](auto& f) {
             // A header with a bad type that is also cut off ends the log in the same way; only 5
             // is read.
             appendPacket(f, 129, samples(0, {5}));
             f.insert(f.end(), {10, 0, 9, 0, 1, 2});
         }),
         {5}},
    };
    const ScratchFolder scratch("skipped");
    const std::filesystem::path folder = scratch;
    for (const Case& c : cases) {
        VyrLogReader reader;
        // Skipped pieces never set error(), and fileBytes counts the whole file, skipped bytes
        // included.
        ASSERT_TRUE(reader.open(put(folder, c.bytes))) << c.what << ": " << reader.error();
        EXPECT_TRUE(reader.error().empty()) << c.what;
        EXPECT_EQ(reader.fileBytes(), c.bytes.size()) << c.what;
        ASSERT_EQ(reader.devices().size(), 1u) << c.what << ": a skipped record creates nothing";
        EXPECT_EQ(reader.devices().front().route, "/") << c.what;
        EXPECT_EQ(reader.devices().front().name, "D") << c.what;
        ASSERT_TRUE(reader.stream("/", 1)) << c.what;
        EXPECT_EQ(reader.devices().front().streams.size(), 1u) << c.what;
        std::vector<VyrSample> values;
        ASSERT_TRUE(reader.readColumn({"/", 1, 0}, -inf, inf, values)) << c.what;
        std::vector<double> read;
        for (const VyrSample& v : values)
            read.push_back(v.value);
        EXPECT_EQ(read, c.values) << c.what;
        EXPECT_EQ(reader.sampleCount(), c.values.size()) << c.what;
        const std::string leftOut = c.leftOut;
        // Each damaged case breaks exactly one packet, so at most one is counted. firstSkipped
        // describes it, starting with leftOut and giving its byte position.
        EXPECT_EQ(reader.skippedPackets(), leftOut.empty() ? 0u : 1u) << c.what;
        EXPECT_EQ(reader.firstSkipped().substr(0, leftOut.size()), leftOut) << c.what;
        if (!leftOut.empty()) {
            EXPECT_NE(reader.firstSkipped().find(" at byte "), std::string::npos) << c.what;
        }
    }
}

// A log cut off inside its last packet (logging ended by a crash, a copy interrupted) opens
// with every complete packet before the cut; the rest is counted, not read.
TEST(VyrMalformed, CutOffLastPacketIsLeftOut) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint64_t samples;  // sample records indexed
        std::uint64_t trailing; // bytes left over
    };
    // Builds the head, then one samples packet per record list, then lets cut append a partial
    // packet or trim the last one; every packet before the cut is complete.
    auto with = [](std::initializer_list<std::vector<std::uint8_t>> records, auto cut) {
        std::vector<std::uint8_t> f = validHead();
        for (const auto& r : records)
            appendPacket(f, 129, samples(0, r));
        cut(f);
        return f;
    };
    // In "payload cut" the second packet carries records 3, 4 and 5 in a 7-byte payload. Dropping
    // one byte leaves 4 + 7 - 1 = 10 trailing bytes, and only the two samples of the first packet
    // are counted.
    const Case cases[] = {
        {"one byte of a header", with({{1, 2}}, [](auto& f) { f.push_back(129); }), 2, 1},
        {"a header without its payload",
         with({{1}},
              [](auto& f) {
                  // Four header bytes with no payload after them: all 4 are trailing, and only the
                  // one earlier sample counts.
                  f.insert(f.end(), {129, 0, 9, 0});
              }),
         1, 4},
        {"payload cut", with({{1, 2}, {3, 4, 5}}, [](auto& f) { f.pop_back(); }), 2, 4 + 7 - 1},
        {"routing bytes cut",
         with({{1}},
              [](auto& f) {
                  // Route {4, 2} adds two routing bytes, so the packet is 4 + 6 + 2 bytes long;
                  // dropping one byte leaves 4 + 6 + 1 trailing.
                  appendPacket(f, 129, samples(0, {7, 8}), {4, 2});
                  f.pop_back();
              }),
         1, 4 + 6 + 1},
        {"a metadata packet cut",
         with({{1}},
              [](auto& f) {
                  // A 10-byte column payload in a 14-byte packet, cut by 3, leaves 11 trailing
                  // bytes. Column 1 is never added, so the stream keeps a single column.
                  appendPacket(f, 11, columnRecord(1, 1, 0x10));
                  f.resize(f.size() - 3);
              }),
         1, 4 + 10 - 3},
    };
    const ScratchFolder scratch("cut");
    const std::filesystem::path folder = scratch;
    for (const Case& c : cases) {
        VyrLogReader reader;
        // A cut is not damage: error() stays empty, skippedPackets stays 0, and the left-over
        // bytes show up only in trailingBytes.
        ASSERT_TRUE(reader.open(put(folder, c.bytes))) << c.what << ": " << reader.error();
        EXPECT_TRUE(reader.error().empty()) << c.what;
        EXPECT_EQ(reader.sampleCount(), c.samples) << c.what;
        EXPECT_EQ(reader.trailingBytes(), c.trailing) << c.what;
        EXPECT_EQ(reader.fileBytes(), c.bytes.size()) << c.what;
        EXPECT_EQ(reader.skippedPackets(), 0u) << c.what;
        // The layout stays that of the complete packets (the cut column record is not read).
        const VyrStreamInfo* s = reader.stream("/", 1);
        ASSERT_TRUE(s) << c.what;
        EXPECT_EQ(s->columns.size(), 1u) << c.what;
        std::vector<VyrSample> values;
        ASSERT_TRUE(reader.readColumn({"/", 1, 0}, -inf, inf, values)) << c.what;
        ASSERT_EQ(values.size(), c.samples) << c.what;
        EXPECT_EQ(values.front().value, 1.0) << c.what;
        // The only segment starts at 0 with rate 10, so the last of c.samples samples sits at 0.1
        // * c.samples.
        EXPECT_DOUBLE_EQ(values.back().time, 0.1 * double(c.samples)) << c.what;
    }
}

// Opens two logs that are odd but not damaged, an empty file and one stream on a route without a
// device record, and checks that none of it counts as a skipped packet.
TEST(VyrMalformed, TolerableOddities) {
    const ScratchFolder scratch("oddities");
    const std::filesystem::path folder = scratch;
    {
        VyrLogReader reader;
        // Zero bytes open as a log with no devices and no time range.
        ASSERT_TRUE(reader.open(put(folder, {}))) << "an empty log is a log without data";
        EXPECT_TRUE(reader.devices().empty());
        EXPECT_FALSE(reader.timeRange());
    }
    // Unknown packet types and metadata kinds are skipped; a segment with rate 0 gives no
    // samples; an unknown segment id uses the stream's first segment; an unknown column type
    // still takes its width.
    std::vector<std::uint8_t> f;
    // Packet type 5 and metadata kind 9 are unknown; both are passed over without being counted as
    // skipped.
    appendPacket(f, 5, {1, 2, 3});
    appendPacket(f, 11, {9, 0, 2, 0});
    // Route bytes {3, 0} read back as route /0/3. No device record is sent there, so the device
    // gets an empty name. The sample size 1 + 5 + 2 = 8 matches columns of 1, 5 and 2 bytes, as
    // columnOffset 6 for column 2 confirms.
    appendPacket(f, 11, streamRecord(1, 1 + 5 + 2), {3, 0});
    // Segment 4 runs at rate 10 and segment 5 at rate 0. Segment 4 is the stream's first segment,
    // the one that samples with an unknown segment id fall back to.
    appendPacket(f, 11, segmentRecord(1, 4, 10), {3, 0});
    appendPacket(f, 11, segmentRecord(1, 5, 0), {3, 0});
    appendPacket(f, 11, columnRecord(1, 0, 0x10), {3, 0});
    appendPacket(f, 11, columnRecord(1, 1, 0x55), {3, 0});
    appendPacket(f, 11, columnRecord(1, 2, 0x21), {3, 0});
    // Eight bytes make one record, but in segment 5, with rate 0, it yields no sample.
    appendPacket(f, 129, samples(5, {9, 0, 0, 0, 0, 0, 1, 0}), {3, 0}); // rate 0: skipped
    // Segment 77 is unknown, so segment 4 (rate 10) applies and the 8-byte record becomes sample 1
    // at 0.1 s; the ninth byte is a partial record and is dropped. Its column 2 bytes 0x00, 0x80
    // at offset 6 read as a signed 16-bit little-endian -32768.
    appendPacket(f, 129, samples(77, {7, 0, 0, 0, 0, 0, 0x00, 0x80, 1}),
                 {3, 0}); // + partial record
    VyrLogReader reader;
    ASSERT_TRUE(reader.open(put(folder, f))) << reader.error();
    const VyrStreamInfo* s = reader.stream("/0/3", 1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sampleCount, 1u);
    EXPECT_EQ(reader.device("/0/3")->name, "");
    EXPECT_EQ(*reader.columnOffset({"/0/3", 1, 2}), 6u);
    std::vector<VyrSample> values;
    ASSERT_TRUE(reader.readColumn({"/0/3", 1, 2}, -inf, inf, values));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].value, -32768.0);
    EXPECT_DOUBLE_EQ(values[0].time, 0.1);
    values.clear();
    EXPECT_TRUE(reader.readColumn({"/0/3", 1, 1}, -inf, inf, values)) << "unknown type: no values";
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(reader.skippedPackets(), 0u) << "nothing here is damage: " << reader.firstSkipped();
}

// Writes a real log, opens every prefix of it from 0 bytes up to the full length, and checks each
// prefix against the whole log.
TEST(VyrMalformed, EveryPrefixOfALogOpensOrFailsCleanly) {
    const ScratchFolder scratch("prefix");
    const std::filesystem::path folder = scratch;
    const auto path = folder / "full.vyr";
    {
        VyrLogWriter writer;
        ASSERT_TRUE(writer.open(path));
        VyrDeviceInfo dev;
        dev.route = "/3";
        dev.name = "P";
        dev.streams.push_back(stream(
            1, "s", 10, 1, {column(0, VyrDataType::i24, "a"), column(1, VyrDataType::f64, "b")}));
        ASSERT_TRUE(writer.addDevice(dev, 0));
        const VyrStreamHandle h = *writer.stream("/3", 1);
        // The flush after every tenth row writes the buffered rows out, so the 40 samples do not
        // all end up in a single packet.
        for (int i = 0; i < 40; ++i) {
            const double row[2] = {double(-i), i * 0.25};
            ASSERT_TRUE(writer.appendRows(h, row, 1));
            if (i % 10 == 9) {
                ASSERT_TRUE(writer.flush());
            }
        }
        ASSERT_TRUE(writer.close());
    }
    const auto bytes = readBytes(path);
    // boundaries holds the end offset of each complete packet: 4 header bytes, the payload, and
    // one routing byte for route /3 (none for /). The last offset must equal the file size, or the
    // walk and this sum disagree.
    std::vector<std::size_t> boundaries{0};
    for (const WalkedPacket& p : walk(bytes).packets)
        boundaries.push_back(boundaries.back() + 4 + p.payload.size() + (p.route == "/" ? 0 : 1));
    ASSERT_EQ(boundaries.back(), bytes.size());
    // Every prefix past the first packet opens with the packets that are complete in it, and
    // reads as the same prefix of the whole log's samples.
    VyrLogReader whole;
    ASSERT_TRUE(whole.open(path)) << whole.error();
    std::vector<VyrSample> all;
    ASSERT_TRUE(whole.readColumn({"/3", 1, 0}, -inf, inf, all));
    ASSERT_EQ(all.size(), 40u);
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        VyrLogReader reader;
        const bool opened =
            reader.open(put(folder, {bytes.begin(), bytes.begin() + std::ptrdiff_t(n)}));
        // An empty prefix opens as an empty log (see TolerableOddities); any other prefix shorter
        // than the first packet holds no complete packet and fails.
        if (n > 0 && n < boundaries[1]) {
            EXPECT_FALSE(opened) << n << ": no complete packet is no log";
            EXPECT_NE(reader.error().find("ends inside a packet"), std::string::npos) << n;
            continue;
        }
        ASSERT_TRUE(opened) << n << ": " << reader.error();
        // The largest boundary not above n is where the complete packets end; the rest of the
        // prefix must be reported as trailing bytes.
        const std::size_t complete =
            *(std::upper_bound(boundaries.begin(), boundaries.end(), n) - 1);
        EXPECT_EQ(reader.trailingBytes(), n - complete) << n;
        EXPECT_EQ(reader.fileBytes(), n) << n;
        std::vector<VyrSample> values;
        // Column reads fail until the column record is complete. After that, the samples read must
        // be the first ones of the whole log, with the same times and values.
        if (reader.readColumn({"/3", 1, 0}, -inf, inf, values)) {
            EXPECT_EQ(values.size(), reader.sampleCount()) << n;
            ASSERT_LE(values.size(), all.size()) << n;
            for (std::size_t i = 0; i < values.size(); ++i) {
                EXPECT_EQ(values[i].time, all[i].time) << n << " " << i;
                EXPECT_EQ(values[i].value, all[i].value) << n << " " << i;
            }
        } else {
            EXPECT_EQ(reader.sampleCount(), 0u) << n << ": the column record is not complete yet";
        }
    }
}

// Damages a valid log 400 times with a fixed seed, so every run sees the same bytes. The test only
// requires that opening and reading never crash and that every failed open explains itself.
TEST(VyrMalformed, RandomDamageNeverCrashes) {
    const ScratchFolder scratch("random");
    const std::filesystem::path folder = scratch;
    std::vector<std::uint8_t> base = validHead();
    // Twenty samples packets carrying 0 to 57 bytes of 0x5A, so random hits fall on headers,
    // metadata and records alike.
    for (int i = 0; i < 20; ++i)
        appendPacket(base, 129, samples(0, std::vector<std::uint8_t>(std::size_t(i) * 3, 0x5A)));
    std::mt19937 random(1234);
    int opened = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> bytes = base;
        // Every fourth round replaces the whole log with up to 299 random bytes; the other rounds
        // overwrite 1 to 4 random bytes of the valid log.
        if (round % 4 == 0) {
            bytes.resize(random() % 300);
            for (auto& b : bytes)
                b = std::uint8_t(random());
        } else {
            for (int k = 0, n = 1 + int(random() % 4); k < n; ++k)
                bytes[random() % bytes.size()] = std::uint8_t(random());
        }
        VyrLogReader reader;
        if (reader.open(put(folder, bytes))) {
            ++opened;
            for (const VyrDeviceInfo& d : reader.devices())
                for (const VyrStreamInfo& s : d.streams)
                    for (const VyrColumnInfo& c : s.columns) {
                        std::vector<VyrSample> out;
                        // The result is ignored: any answer is fine, as long as reading each
                        // declared column returns.
                        reader.readColumn({d.route, s.id, c.index}, -inf, inf, out);
                    }
        } else {
            EXPECT_FALSE(reader.error().empty());
        }
    }
    // Some damaged logs must still open, so the reading loop above is actually exercised.
    EXPECT_GT(opened, 0);
}

TEST(VyrMalformed, PathsThatAreNoLogFiles) {
    const ScratchFolder scratch("paths");
    const std::filesystem::path folder = scratch;
    VyrLogReader reader;
    EXPECT_FALSE(reader.open((folder / "missing.vyr").string()));
    // The system's own words for a missing file, in the language the run is in.
    EXPECT_NE(reader.error().find(std::strerror(ENOENT)), std::string::npos) << reader.error();
    // A directory is rejected before any reading.
    EXPECT_FALSE(reader.open(folder.string()));
    EXPECT_NE(reader.error().find("not a regular file"), std::string::npos) << reader.error();
    const auto fifo = folder / "fifo";
    // mkfifo creates a named pipe. Opening one for reading can wait for a writer, so the reader
    // has to reject it as not a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(reader.open(fifo.string())) << "a FIFO must not block the reader";
    EXPECT_NE(reader.error().find("not a regular file"), std::string::npos) << reader.error();
}

} // namespace
