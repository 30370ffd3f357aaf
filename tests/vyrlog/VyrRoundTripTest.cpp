/*
 * Writes logs with the log writer, reads them back with the log reader, and checks that metadata,
 * values of every data type and sample times survive, along with the packet framing the writer
 * produces. writeStandardLog builds the shared two-device log from interleaved batches. The other
 * tests write their own small logs to check windowed reads, segment starts before the 24-bit
 * sample number runs out, explicit segments, the payload size limit, a full disk, rejected
 * declarations and long texts. Raw bytes are checked through walk, which splits a file into
 * packets, next to the reader's own view.
 */
#include "VyrTestLogs.h"
#include "tests/support/FileSizeLimit.h"

#include "simcore/vyrlog/VyrLogReader.h"
#include "simcore/vyrlog/VyrLogWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace VyrTest;

namespace {

// Start time in whole seconds, passed to addDevice. With a 100 Hz stream the first sample reads at
// start + 0.01, one period later.
constexpr std::uint32_t start = 1'700'000'000;

// The "mixed" stream's columns in ascending index, with values that probe each type's range.
const std::vector<VyrColumnInfo> mixedColumns = {
    column(0, VyrDataType::i24, "i24", "counts"),
    column(1, VyrDataType::u24, "u24"),
    column(2, VyrDataType::u8, "u8"),
    column(3, VyrDataType::i8, "i8"),
    column(4, VyrDataType::u16, "u16"),
    column(5, VyrDataType::i16, "i16"),
    column(6, VyrDataType::u32, "u32"),
    column(7, VyrDataType::i32, "i32"),
    column(8, VyrDataType::u64, "u64"),
    column(9, VyrDataType::i64, "i64"),
    column(10, VyrDataType::f64, "f64", "V"),
};

// Gives the value for a row and column of the mixed stream. Rows 0 and 1 of column 0 hit the i24
// limits -8388608 and 8388607, and row 0 of column 1 the u24 maximum 16777215. Column 3 spans -128
// to 127, column 6 counts down from the u32 maximum, and column 7 alternates between plus and
// minus 2147483647. The other columns grow with the row, odd rows flip the sign, and column 10
// divides by 3 so the f64 column holds fractions.
double mixedValue(std::size_t row, std::size_t col) {
    const double sign = row % 2 ? -1.0 : 1.0;
    switch (col) {
    case 0:
        return row == 0 ? -8388608.0 : row == 1 ? 8388607.0 : sign * double(row * 97);
    case 1:
        return row == 0 ? 16777215.0 : double(row * 31);
    case 2:
        return double(row % 256);
    case 3:
        return double(int(row % 256) - 128);
    case 4:
        return double(row * 7 % 65536);
    case 5:
        return sign * double(row % 32768);
    case 6:
        return 4294967295.0 - double(row);
    case 7:
        return sign * 2147483647.0;
    case 8:
        return double(row) * 1e6;
    case 9:
        return sign * double(row) * 1e9;
    default:
        return sign * double(row) / 3.0;
    }
}

// The file path together with the writer's counters as they stood after close, for comparison with
// the bytes on disk.
struct WrittenLog {
    std::filesystem::path path;
    VyrWriterCounters counters;
};

// Two devices: "/" with a 100 Hz stream of three floats, "/1/4" (unnamed) with a 50 Hz
// stream of every integer type and a double.
WrittenLog writeStandardLog(const std::filesystem::path& folder, std::size_t imuRows = 1000,
                            std::size_t mixedRows = 500) {
    WrittenLog log{folder / "standard.vyr", {}};
    VyrLogWriter writer;
    EXPECT_TRUE(writer.open(log.path)) << writer.error();

    VyrDeviceInfo hub;
    hub.route = "/";
    hub.name = "Hub";
    hub.serialNumber = "SN-001";
    hub.firmwareHash = "abc123";
    hub.sessionId = 7;
    // The columns are declared out of order (2, 0, 1). The reader lists them by index, and row
    // values are given in index order: ax, ay, az.
    hub.streams.push_back(stream(1, "imu", 100, 1,
                                 {column(2, VyrDataType::f32, "az", "m/s^2"),
                                  column(0, VyrDataType::f32, "ax", "m/s^2"),
                                  column(1, VyrDataType::f32, "ay", "m/s^2")}));
    EXPECT_TRUE(writer.addDevice(hub, start)) << writer.error();

    VyrDeviceInfo sensor;
    sensor.route = "/1/4";
    sensor.sessionId = 42;
    sensor.streams.push_back(stream(2, "mixed", 50, 1, mixedColumns));
    EXPECT_TRUE(writer.addDevice(sensor, start)) << writer.error();

    const VyrStreamHandle imu = *writer.stream("/", 1);
    const VyrStreamHandle mixed = *writer.stream("/1/4", 2);
    // Three f32 columns make 12 bytes; the eleven mixed types add up to 44.
    EXPECT_EQ(writer.sampleSize(imu), 12u);
    EXPECT_EQ(writer.sampleSize(mixed), 3 + 3 + 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 8u);
    // Interleave the streams in small batches, as a live log would.
    std::size_t a = 0, b = 0;
    // Each round sends 7 imu rows and up to 3 mixed rows. Once the mixed rows run out while imu
    // rows remain, appendRows is called for mixed with 0 rows and must still succeed.
    while (a < imuRows || b < mixedRows) {
        for (int k = 0; k < 7 && a < imuRows; ++k, ++a) {
            const double row[3] = {a * 0.5, -double(a), std::sin(a * 0.01)};
            EXPECT_TRUE(writer.appendRows(imu, row, 1));
        }
        std::vector<double> rows;
        for (int k = 0; k < 3 && b < mixedRows; ++k, ++b)
            for (std::size_t c = 0; c < mixedColumns.size(); ++c)
                rows.push_back(mixedValue(b, c));
        EXPECT_TRUE(writer.appendRows(mixed, rows.data(), rows.size() / mixedColumns.size()));
    }
    EXPECT_TRUE(writer.close()) << writer.error();
    log.counters = writer.counters();
    return log;
}

TEST(VyrRoundTrip, MetadataValuesAndTimesOfEveryType) {
    const ScratchFolder scratch("roundtrip");
    const std::filesystem::path folder = scratch;
    const WrittenLog written = writeStandardLog(folder);
    const auto bytes = readBytes(written.path);
    // The counters must match the file: fileBytes and bytes both equal its size, and 1000 + 500
    // samples were written.
    EXPECT_EQ(written.counters.fileBytes, bytes.size());
    EXPECT_EQ(written.counters.bytes, bytes.size());
    EXPECT_EQ(written.counters.samples, 1500u);

    // Framing: clean, every metadata packet before the first sample packet, none too long.
    const Walk w = walk(bytes);
    ASSERT_TRUE(w.clean);
    EXPECT_EQ(w.packets.size(), written.counters.packets);
    bool samplesSeen = false;
    // Types 128 and up are samples packets; no metadata packet may follow one.
    for (const WalkedPacket& p : w.packets) {
        EXPECT_LE(p.payload.size(), 65535u);
        if (p.type >= 128)
            samplesSeen = true;
        else
            EXPECT_FALSE(samplesSeen) << "metadata after samples";
    }

    VyrLogReader reader;
    ASSERT_TRUE(reader.open(written.path)) << reader.error();
    EXPECT_EQ(reader.fileBytes(), bytes.size());
    EXPECT_EQ(reader.packetCount(), w.packets.size());
    EXPECT_EQ(reader.sampleCount(), 1500u);
    ASSERT_EQ(reader.devices().size(), 2u);

    const VyrDeviceInfo& hub = reader.devices()[0];
    EXPECT_EQ(hub.route, "/");
    EXPECT_EQ(hub.name, "Hub");
    EXPECT_EQ(hub.serialNumber, "SN-001");
    EXPECT_EQ(hub.firmwareHash, "abc123");
    EXPECT_EQ(hub.sessionId, 7u);
    ASSERT_EQ(hub.streams.size(), 1u);
    const VyrStreamInfo& imu = hub.streams[0];
    EXPECT_EQ(imu.name, "imu");
    EXPECT_EQ(imu.samplingRate, 100u);
    EXPECT_EQ(imu.decimation, 1u);
    EXPECT_EQ(imu.sampleSize, 12u);
    EXPECT_EQ(imu.sampleCount, 1000u);
    ASSERT_EQ(imu.columns.size(), 3u);
    EXPECT_EQ(imu.columns[0].name, "ax");
    EXPECT_EQ(imu.columns[2].name, "az");
    EXPECT_EQ(imu.columns[1].units, "m/s^2");
    // The first imu sample is at start + 0.01 and the 1000th at start + 1000 * 0.01 = start + 10.
    EXPECT_DOUBLE_EQ(imu.firstTime, start + 0.01);
    EXPECT_DOUBLE_EQ(imu.lastTime, start + 10.0);

    const VyrDeviceInfo& sensor = reader.devices()[1];
    EXPECT_EQ(sensor.route, "/1/4");
    // An unnamed device reads back as "Device" followed by its session id.
    EXPECT_EQ(sensor.name, "Device 42");
    ASSERT_EQ(sensor.streams.size(), 1u);
    EXPECT_EQ(sensor.streams[0].columns.size(), mixedColumns.size());
    EXPECT_EQ(sensor.streams[0].sampleCount, 500u);

    const auto range = reader.timeRange();
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(range->start, start + 0.01);
    EXPECT_DOUBLE_EQ(range->end, start + 10.0);

    std::vector<VyrSample> ay;
    ASSERT_TRUE(reader.readColumn({"/", 1, 1}, -inf, inf, ay));
    ASSERT_EQ(ay.size(), 1000u);
    for (std::size_t i = 0; i < ay.size(); ++i) {
        EXPECT_EQ(ay[i].value, -double(i));
        EXPECT_DOUBLE_EQ(ay[i].time, start + (i + 1) * 0.01);
    }
    // Every type reads back as written (integers rounded and clamped by the writer).
    for (std::size_t c = 0; c < mixedColumns.size(); ++c) {
        std::vector<VyrSample> values;
        ASSERT_TRUE(reader.readColumn({"/1/4", 2, std::uint8_t(c)}, -inf, inf, values));
        ASSERT_EQ(values.size(), 500u);
        for (std::size_t row = 0; row < values.size(); ++row) {
            // Expected values are encoded and decoded with VyrFormat's writeValue and readValue
            // for the column's type, so the check compares the stored value rather than the double
            // that was passed in.
            std::uint8_t stored[8];
            VyrFormat::writeValue(mixedColumns[c].dataType, mixedValue(row, c), stored);
            EXPECT_EQ(values[row].value, *VyrFormat::readValue(mixedColumns[c].dataType, stored, 8))
                << "column " << c << " row " << row;
        }
        if (c == 0) {
            EXPECT_EQ(values[0].value, -8388608.0);
            EXPECT_EQ(values[1].value, 8388607.0);
        }
    }
    std::string error;
    std::vector<VyrSample> none;
    // Index 11 is past the last column (10), so the read fails and fills error.
    EXPECT_FALSE(reader.readColumn({"/1/4", 2, 11}, -inf, inf, none, &error));
    EXPECT_FALSE(error.empty());
}

TEST(VyrRoundTrip, WindowQueriesMatchAFullScan) {
    const ScratchFolder scratch("windows");
    const std::filesystem::path folder = scratch;
    // 20000 imu rows at 100 Hz cover start + 0.01 to start + 200. Only 10 mixed rows are written,
    // so most rounds pass zero mixed rows.
    const WrittenLog written = writeStandardLog(folder, 20000, 10);
    VyrLogReader reader;
    ASSERT_TRUE(reader.open(written.path)) << reader.error();
    std::vector<VyrSample> all;
    ASSERT_TRUE(reader.readColumn({"/", 1, 0}, -inf, inf, all));
    ASSERT_EQ(all.size(), 20000u);
    // Windows inside, across packet boundaries, on exact sample times, and outside.
    const std::pair<double, double> windows[] = {
        {all[0].time, all[0].time},     {all[5460].time, all[5470].time},
        {start + 50.0, start + 60.0},   {start + 199.995, start + 1000.0},
        {start - 10.0, start + 0.005},  {all[19999].time, all[19999].time},
        {start + 300.0, start + 400.0},
    };
    // The full-scan filter treats both bounds as inclusive, and the windowed read must match it
    // sample for sample.
    for (const auto& [from, to] : windows) {
        std::vector<VyrSample> expected;
        for (const VyrSample& s : all)
            if (s.time >= from && s.time <= to)
                expected.push_back(s);
        std::vector<VyrSample> got;
        ASSERT_TRUE(reader.readColumn({"/", 1, 0}, from, to, got));
        ASSERT_EQ(got.size(), expected.size()) << from << " " << to;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].time, expected[i].time);
    }
}

TEST(VyrRoundTrip, SegmentsStartBeforeTheSampleNumberWraps) {
    const ScratchFolder scratch("wrap");
    const std::filesystem::path folder = scratch;
    const auto path = folder / "wrap.vyr";
    constexpr std::size_t total = 16'777'000 + 3'000; // 1000 Hz: a segment holds 16,777,000
    {
        VyrLogWriter writer;
        ASSERT_TRUE(writer.open(path));
        VyrDeviceInfo dev;
        dev.streams.push_back(stream(0, "fast", 1000, 1, {column(0, VyrDataType::u8, "n")}));
        ASSERT_TRUE(writer.addDevice(dev, 100));
        const VyrStreamHandle h = *writer.stream("/", 0);
        // Records are appended raw, one byte per sample holding the row number mod 251, in batches
        // of up to 2^20.
        std::vector<std::uint8_t> records(1 << 20);
        for (std::size_t done = 0; done < total;) {
            const std::size_t n = std::min(records.size(), total - done);
            for (std::size_t i = 0; i < n; ++i)
                records[i] = static_cast<std::uint8_t>((done + i) % 251);
            ASSERT_TRUE(writer.appendRecords(h, records.data(), n));
            done += n;
        }
        // Sample n, counting from 1, is at 100 + n * 0.001, so the next one after total rows is at
        // 100 + (total + 1) * 0.001.
        EXPECT_DOUBLE_EQ(writer.nextSampleTime(h), 100 + (total + 1) * 0.001);
        ASSERT_TRUE(writer.close());
    }
    const Walk w = walk(readBytes(path));
    ASSERT_TRUE(w.clean);
    int segments = 0;
    for (const WalkedPacket& p : w.packets) {
        // Metadata kind 3 is a segment record; its start time is the little-endian word at payload
        // bytes 12 to 15. The second segment starts 16,777 s after the first: 16,777,000 samples
        // at 1000 Hz, the largest multiple of 1000 below 2^24 = 16,777,216.
        if (p.type == 11 && p.payload[0] == 3) {
            ++segments;
            const std::uint32_t startTime = p.payload[12] | p.payload[13] << 8 |
                                            p.payload[14] << 16 |
                                            std::uint32_t(p.payload[15]) << 24;
            EXPECT_EQ(startTime, segments == 1 ? 100u : 100u + 16777u);
        }
        if (p.type >= 128) {
            // The first three payload bytes hold the packet's 24-bit starting sample number. With
            // one-byte records, the payload size minus 4 is the record count, and their sum may
            // reach 2^24 but not pass it.
            const std::uint32_t number = p.payload[0] | p.payload[1] << 8 | p.payload[2] << 16;
            const std::size_t records = p.payload.size() - 4;
            EXPECT_LE(number + records, 1u << 24) << "sample numbers wrap inside a packet";
            EXPECT_LE(p.payload.size(), 65535u);
        }
    }
    EXPECT_EQ(segments, 2);

    VyrLogReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error();
    EXPECT_EQ(reader.sampleCount(), total);
    // Around the boundary the times keep their 1 ms spacing and the values their order.
    std::vector<VyrSample> around;
    // The first segment's last sample (row 16,776,999) falls exactly on boundary. The window of
    // plus or minus 10.5 ms holds rows 16,776,989 to 16,777,009, ten on each side, 21 in all.
    const double boundary = 100 + 16'777'000 * 0.001;
    ASSERT_TRUE(reader.readColumn({"/", 0, 0}, boundary - 0.0105, boundary + 0.0105, around));
    ASSERT_EQ(around.size(), 21u);
    for (std::size_t i = 0; i < around.size(); ++i) {
        const std::size_t n = 16'777'000 - 11 + i; // overall row index
        EXPECT_NEAR(around[i].time, 100 + (n + 1) * 0.001, 1e-6);
        EXPECT_EQ(around[i].value, double(n % 251));
    }
    const auto range = reader.timeRange();
    ASSERT_TRUE(range);
    // The last of the total rows is at 100 + total * 0.001.
    EXPECT_NEAR(range->end, 100 + total * 0.001, 1e-6);
}

TEST(VyrRoundTrip, StartSegmentMovesTheTimeLine) {
    const ScratchFolder scratch("segment");
    const std::filesystem::path folder = scratch;
    const auto path = folder / "gap.vyr";
    VyrLogWriter writer;
    ASSERT_TRUE(writer.open(path));
    VyrDeviceInfo dev;
    // Rate 10 with decimation 2 gives one sample every 0.2 s, so from start 10 the samples fall at
    // 10.2, 10.4 and 10.6.
    dev.streams.push_back(stream(3, "slow", 10, 2, {column(0, VyrDataType::i16, "v")}));
    ASSERT_TRUE(writer.addDevice(dev, 10));
    const VyrStreamHandle h = *writer.stream("/", 3);
    const double first[] = {1, 2, 3};
    ASSERT_TRUE(writer.appendRows(h, first, 3));
    // A new segment at 50 restarts the time line: the next sample is at 50.2, not 10.8.
    ASSERT_TRUE(writer.startSegment(h, 50));
    EXPECT_DOUBLE_EQ(writer.nextSampleTime(h), 50.2);
    const double second[] = {4, 5};
    ASSERT_TRUE(writer.appendRows(h, second, 2));
    ASSERT_TRUE(writer.close());

    VyrLogReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error();
    std::vector<VyrSample> s;
    ASSERT_TRUE(reader.readColumn({"/", 3, 0}, -inf, inf, s));
    const double times[] = {10.2, 10.4, 10.6, 50.2, 50.4};
    ASSERT_EQ(s.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(s[i].time, times[i]);
        EXPECT_EQ(s[i].value, double(i + 1));
    }
}

// For each case, writes enough rows for a little over nine full packets, then checks every samples
// payload: whole records only, never over 65535 bytes, and full ones exactly 4 + perPacket *
// sampleSize.
TEST(VyrRoundTrip, PacketsStayWithinThePayloadLimit) {
    struct Case {
        std::size_t columns;
        VyrDataType type;
        std::size_t sampleSize;
    };
    const Case cases[] = {
        {1, VyrDataType::u8, 1}, {1, VyrDataType::i24, 3}, {100, VyrDataType::f64, 800}};
    const ScratchFolder scratch("limit");
    const std::filesystem::path folder = scratch;
    for (const Case& c : cases) {
        const auto path = folder / ("limit" + std::to_string(c.sampleSize) + ".vyr");
        VyrLogWriter writer;
        ASSERT_TRUE(writer.open(path));
        VyrDeviceInfo dev;
        std::vector<VyrColumnInfo> cols;
        for (std::size_t i = 0; i < c.columns; ++i)
            cols.push_back(column(std::uint8_t(i), c.type, "c" + std::to_string(i)));
        dev.streams.push_back(stream(5, "s", 1000, 1, cols));
        ASSERT_TRUE(writer.addDevice(dev, 0));
        const VyrStreamHandle h = *writer.stream("/", 5);
        ASSERT_EQ(writer.sampleSize(h), c.sampleSize);
        // For example, 600017 rows for u8, 200015 for i24 and 767 for 100 f64 columns.
        const std::size_t rows = 200'000 / c.sampleSize * 3 + 17;
        std::vector<double> values(rows * c.columns, 1.0);
        ASSERT_TRUE(writer.appendRows(h, values.data(), rows));
        ASSERT_TRUE(writer.close());

        // 65531 is the 65535-byte payload limit less the 4-byte prefix. That gives 65531, 21843
        // and 81 records per packet, and rows / perPacket is 9 in all three cases.
        const std::size_t perPacket = 65531 / c.sampleSize;
        const Walk w = walk(readBytes(path));
        ASSERT_TRUE(w.clean);
        std::size_t records = 0, full = 0;
        for (const WalkedPacket& p : w.packets) {
            if (p.type < 128)
                continue;
            ASSERT_LE(p.payload.size(), 65535u);
            EXPECT_EQ((p.payload.size() - 4) % c.sampleSize, 0u);
            records += (p.payload.size() - 4) / c.sampleSize;
            full += p.payload.size() == 4 + perPacket * c.sampleSize;
        }
        EXPECT_EQ(records, rows);
        EXPECT_EQ(full, rows / perPacket) << "packets are filled to the limit";
    }
}

// A disk that fills up in the middle of a batch: the writer fails, and the file it leaves ends
// at its last whole packet, holding exactly the bytes it reports.
TEST(VyrRoundTrip, AFullDiskLeavesTheLogAtItsLastWholePacket) {
    const ScratchFolder scratch("full");
    const auto path = std::filesystem::path(scratch) / "full.vyr";
    VyrLogWriter writer;
    ASSERT_TRUE(writer.open(path));
    VyrDeviceInfo dev;
    dev.streams.push_back(stream(
        2, "imu", 1000, 1, {column(0, VyrDataType::f64, "x"), column(1, VyrDataType::i24, "y")}));
    ASSERT_TRUE(writer.addDevice(dev, 0));
    ASSERT_TRUE(writer.flush());
    const VyrStreamHandle h = *writer.stream("/", 2);
    // An f64 plus an i24 make 11 bytes per row, so a full samples payload holds 65531 / 11 = 5957
    // records. A full packet on route / is then 4 + 4 + 5957 * 11 = 65535 bytes, so three fit in
    // the room and the fourth is cut.
    std::vector<double> rows(2 * 1000, 3.0);
    {
        // Room for a little over three packets more: the fourth is cut off mid-packet.
        const FileSizeLimit full(std::filesystem::file_size(path) + 3 * 65535 + 1234);
        ASSERT_TRUE(full.isActive());
        bool failed = false;
        // 200 batches of 1000 rows far exceed the room, so a write fails either in an append or in
        // the final flush.
        for (int second = 0; second < 200 && !failed; ++second)
            failed = !writer.appendRows(h, rows.data(), 1000);
        ASSERT_TRUE(failed || !writer.flush());
        EXPECT_EQ(writer.error().rfind("Could not write the log: ", 0), 0u) << writer.error();
        EXPECT_FALSE(writer.close());
    }
    const std::vector<std::uint8_t> bytes = readBytes(path);
    // The counters report exactly what reached the disk, and walk finds no partial packet at the
    // end.
    EXPECT_EQ(bytes.size(), writer.counters().fileBytes);
    const Walk w = walk(bytes);
    EXPECT_TRUE(w.clean) << "the file ends inside a packet";
    std::size_t samplePackets = 0;
    for (const WalkedPacket& p : w.packets)
        samplePackets += p.type >= 128;
    EXPECT_EQ(samplePackets, 3u);
    VyrLogReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error();
    EXPECT_GT(reader.stream("/", 2)->sampleCount, 0u);
}

TEST(VyrRoundTrip, WriterRejectsBadDeclarationsWithoutWriting) {
    struct Case {
        const char* what;
        VyrDeviceInfo device;
    };
    auto device = [](std::string route, std::vector<VyrStreamInfo> streams) {
        VyrDeviceInfo d;
        d.route = std::move(route);
        d.streams = std::move(streams);
        return d;
    };
    const auto f = [](std::uint8_t i) { return column(i, VyrDataType::f32, "x"); };
    VyrColumnInfo unknown = f(1);
    // 0x55 is not a known type. The writer rejects it, although the reader tolerates unknown
    // column types in the malformed-log tests.
    unknown.dataType = 0x55;
    const Case cases[] = {
        {"bad route", device("/1/x", {stream(1, "s", 10, 1, {f(0)})})},
        {"stream id", device("/", {stream(128, "s", 10, 1, {f(0)})})},
        {"zero rate", device("/", {stream(1, "s", 0, 1, {f(0)})})},
        {"zero decimation", device("/", {stream(1, "s", 10, 0, {f(0)})})},
        {"no columns", device("/", {stream(1, "s", 10, 1, {})})},
        {"repeated index", device("/", {stream(1, "s", 10, 1, {f(0), f(0)})})},
        {"unknown type", device("/", {stream(1, "s", 10, 1, {f(0), unknown})})},
        {"repeated stream",
         device("/", {stream(1, "s", 10, 1, {f(0)}), stream(1, "t", 10, 1, {f(0)})})},
    };
    const ScratchFolder scratch("reject");
    const std::filesystem::path folder = scratch;
    for (const Case& c : cases) {
        VyrLogWriter writer;
        ASSERT_TRUE(writer.open(folder / "r.vyr"));
        EXPECT_FALSE(writer.addDevice(c.device, 0)) << c.what;
        EXPECT_FALSE(writer.error().empty()) << c.what;
        // A rejected device writes no packet at all, not even its device record.
        EXPECT_EQ(writer.counters().packets, 0u) << c.what;
    }
    VyrLogWriter writer;
    ASSERT_TRUE(writer.open(folder / "twice.vyr"));
    ASSERT_TRUE(writer.addDevice(device("/2", {stream(1, "s", 10, 1, {f(0)})}), 0));
    // A second device on a route already in use is rejected.
    EXPECT_FALSE(writer.addDevice(device("/2", {stream(2, "s", 10, 1, {f(0)})}), 0));
    // Handle 99 was never returned by stream(), so appending to it fails.
    EXPECT_FALSE(writer.appendRows(99, nullptr, 1));
    // Opening a file inside a folder that does not exist fails.
    EXPECT_FALSE(VyrLogWriter().open((folder / "missing" / "x.vyr").string()));
}

TEST(VyrRoundTrip, LongTextsAreCutAtACharacterBoundary) {
    const ScratchFolder scratch("texts");
    const std::filesystem::path folder = scratch;
    std::string longName;
    // 200 two-byte characters make 400 bytes. Texts come back cut to 254 bytes, an even count, so
    // the cut falls after the 127th whole character.
    for (int i = 0; i < 200; ++i)
        longName += "\xC3\xA9"; // U+00E9, two bytes
    VyrLogWriter writer;
    ASSERT_TRUE(writer.open(folder / "t.vyr"));
    VyrDeviceInfo dev;
    dev.name = longName;
    dev.streams.push_back(stream(1, longName, 10, 1, {column(0, VyrDataType::u8, longName, "°C")}));
    ASSERT_TRUE(writer.addDevice(dev, 0));
    ASSERT_TRUE(writer.close());
    VyrLogReader reader;
    ASSERT_TRUE(reader.open(folder / "t.vyr")) << reader.error();
    const VyrDeviceInfo& d = reader.devices().at(0);
    EXPECT_EQ(d.name, longName.substr(0, 254));
    EXPECT_EQ(d.streams.at(0).name, longName.substr(0, 254));
    // Short texts such as the units are kept whole.
    EXPECT_EQ(d.streams.at(0).columns.at(0).units, "°C");
    EXPECT_FALSE(reader.timeRange()) << "no samples, no range";
}

} // namespace
