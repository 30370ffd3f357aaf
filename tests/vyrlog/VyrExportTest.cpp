/*
 * Exercises the export of logs to CSV and HDF5 and the tab-separated view data. Each test writes a
 * small log with VyrLogWriter in a scratch folder, exports it, and reads the result back: CSV as
 * text lines, HDF5 through the HDF5 C library. The results are compared with the values that were
 * written or with what VyrLogReader yields. The tests that produce text run once per decimal mark,
 * so locale-dependent formatting would show as a mismatch. The failure tests limit the file size,
 * feed malformed input, lock the folder or kill the process, then check that the destination keeps
 * its old content and no hidden temporary file remains.
 */
#include "VyrTestLogs.h"
#include "tests/support/DecimalLocale.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/PeakMemory.h"

#include "simcore/vyrlog/VyrExport.h"
#include "simcore/vyrlog/VyrLogReader.h"
#include "simcore/vyrlog/VyrLogWriter.h"
#include "simcore/vyrlog/VyrViewData.h"

#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace VyrTest;

namespace {

// A log with a 100 Hz stream of three columns on "/" and a 50 Hz stream on "/2" (types that
// need exact export: 24-bit, a 64-bit integer beyond 2^53, a float).
std::filesystem::path writeLog(const std::filesystem::path& folder, std::size_t fastRows,
                               std::size_t slowRows, bool secondStream = true) {
    // The hub is added with 1000 as its second argument. The expected times in the CSV tests show
    // that sample i of a stream lands at that start plus (i+1)/rate, e.g. 1000.01 for the first
    // 100 Hz row.
    const auto path = folder / "export.vyr";
    VyrLogWriter writer;
    EXPECT_TRUE(writer.open(path));
    VyrDeviceInfo hub;
    hub.name = "Hub";
    hub.serialNumber = "S1";
    hub.streams.push_back(stream(1, "fast", 100, 1,
                                 {column(0, VyrDataType::i24, "raw", "counts"),
                                  column(1, VyrDataType::f32, "volts, filtered", "V"),
                                  column(2, VyrDataType::u64, "ticks")}));
    EXPECT_TRUE(writer.addDevice(hub, 1000));
    if (secondStream) {
        VyrDeviceInfo sensor;
        sensor.route = "/2";
        sensor.name = "Thermo";
        sensor.streams.push_back(
            stream(4, "slow", 50, 1, {column(0, VyrDataType::i16, "temp", "cC")}));
        EXPECT_TRUE(writer.addDevice(sensor, 1000));
    }
    const VyrStreamHandle fast = *writer.stream("/", 1);
    for (std::size_t i = 0; i < fastRows; ++i) {
        // raw alternates between the top and bottom of the 24-bit range: even i gives 8388607 - i
        // and odd i gives -8388608 + i, so rows 0 and 1 are 8388607 and -8388607. ticks is 2^60
        // plus i*4096. Doubles near 2^60 are spaced 256 apart, so these multiples of 4096 pass
        // through the double row exactly.
        const double row[3] = {i % 2 ? -8388608.0 + double(i) : 8388607.0 - double(i), i * 0.1,
                               1152921504606846976.0 + double(i) * 4096};
        EXPECT_TRUE(writer.appendRows(fast, row, 1));
    }
    if (secondStream) {
        const VyrStreamHandle slow = *writer.stream("/2", 4);
        for (std::size_t i = 0; i < slowRows; ++i) {
            // The slow stream's values are 0, -1, -2, and so on, in an i16 column.
            const double v = -double(i);
            EXPECT_TRUE(writer.appendRows(slow, &v, 1));
        }
    }
    EXPECT_TRUE(writer.close());
    return path;
}

// The exports that write numbers as text run in a point-decimal and in a comma-decimal locale:
// their text is the same in both.
using VyrExportText = EachDecimalMarkTest;
// Each parameterized suite runs once per decimal mark returned by eachDecimalMark().
INSTANTIATE_TEST_SUITE_P(Locales, VyrExportText, eachDecimalMark(), decimalMarkTestName);
using VyrViewDataInLocales = EachDecimalMarkTest;
INSTANTIATE_TEST_SUITE_P(Locales, VyrViewDataInLocales, eachDecimalMark(), decimalMarkTestName);

// Returns the file's lines without their newlines. A file that cannot be opened gives an empty
// vector.
std::vector<std::string> lines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// With a single stream, the headers have no route or stream prefix. A name containing a comma is
// quoted. The last row traces to i = 999: raw -8388608 + 999 = -8387609, volts 99.9, ticks 2^60 +
// 999*4096.
TEST_P(VyrExportText, CsvHasAHeaderAndOneRowPerSampleTime) {
    const ScratchFolder scratch("csv-one");
    const std::filesystem::path folder = scratch;
    const auto log = writeLog(folder, 1000, 0, false);
    const auto out = folder / "out.csv";
    const VyrExportResult r = vyrExportLog(log, out, VyrExportFormat::csv);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.rows, 1000u);
    EXPECT_EQ(r.bytes, std::filesystem::file_size(out));
    const auto text = lines(out);
    ASSERT_EQ(text.size(), 1001u);
    EXPECT_EQ(text[0], "time (s),raw (counts),\"volts, filtered (V)\",ticks");
    EXPECT_EQ(text[1], "1000.01,8388607,0,1152921504606846976");
    EXPECT_EQ(text[2], "1000.02,-8388607,0.1,1152921504606851072");
    EXPECT_EQ(text[1000], "1010,-8387609,99.9,1152921504610938880");
}

// With two streams, each header is prefixed route:stream:column. At 1000.01 only the fast stream
// has a sample, so the slow cell is empty. The slow stream's first value, 0, lands at 1000.02, and
// its -1 at 1000.04.
TEST_P(VyrExportText, CsvMergesStreamsByTime) {
    const ScratchFolder scratch("csv-two");
    const std::filesystem::path folder = scratch;
    const auto log = writeLog(folder, 100, 50);
    const auto out = folder / "out.csv";
    const VyrExportResult r = vyrExportLog(log, out, VyrExportFormat::csv);
    ASSERT_TRUE(r.ok) << r.error;
    // The 50 Hz times are every other 100 Hz time: 100 distinct times in all.
    EXPECT_EQ(r.rows, 100u);
    const auto text = lines(out);
    ASSERT_EQ(text.size(), 101u);
    EXPECT_EQ(text[0], "time (s),/:fast:raw (counts),\"/:fast:volts, filtered (V)\",/:fast:ticks,"
                       "/2:slow:temp (cC)");
    EXPECT_EQ(text[1], "1000.01,8388607,0,1152921504606846976,");
    EXPECT_EQ(text[2], "1000.02,-8388607,0.1,1152921504606851072,0");
    EXPECT_EQ(text[4], "1000.04,-8388605,0.3,1152921504606859264,-1");
}

// A long export is turned into text in batches on several threads: its rows still come out
// whole and in time order.
TEST_P(VyrExportText, CsvOfALongLogKeepsItsRowsInOrder) {
    // 300,000 fast rows at 100 Hz from start 1000 end at 1000 + 300000/100 = 4000, which is the
    // last line's time. Four commas per line means all five cells are present.
    const ScratchFolder scratch("csv-long");
    const std::filesystem::path folder = scratch;
    const auto log = writeLog(folder, 300'000, 150'000);
    const auto out = folder / "long.csv";
    const VyrExportResult r = vyrExportLog(log, out, VyrExportFormat::csv);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.rows, 300'000u);
    const auto text = lines(out);
    ASSERT_EQ(text.size(), 300'001u);
    double previous = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        ASSERT_EQ(std::count(text[i].begin(), text[i].end(), ','), 4) << i;
        double t = 0;
        std::from_chars(text[i].data(), text[i].data() + text[i].find(','), t);
        ASSERT_GT(t, previous) << i;
        previous = t;
    }
    EXPECT_EQ(text[300'000].substr(0, 5), "4000,");
}

// Streams of 20 Hz and 100 Hz from time 0: every 20 Hz time is a 100 Hz time, though the two
// are computed differently (3 x 0.05 and 15 x 0.01 differ in the last bit).
TEST_P(VyrExportText, CsvPutsTheSamplesOfOneInstantInOneRow) {
    const ScratchFolder scratch("csv-instant");
    const auto log = std::filesystem::path(scratch) / "rates.vyr";
    {
        VyrLogWriter writer;
        ASSERT_TRUE(writer.open(log));
        VyrDeviceInfo dev;
        dev.streams.push_back(stream(1, "slow", 20, 1, {column(0, VyrDataType::u16, "a")}));
        dev.streams.push_back(stream(2, "fast", 100, 1, {column(0, VyrDataType::u16, "b")}));
        ASSERT_TRUE(writer.addDevice(dev, 0));
        const std::vector<double> ones(10000, 1.0), twos(10000, 2.0);
        ASSERT_TRUE(writer.appendRows(*writer.stream("/", 1), ones.data(), 2000));
        ASSERT_TRUE(writer.appendRows(*writer.stream("/", 2), twos.data(), 10000));
        ASSERT_TRUE(writer.close());
    }
    const auto out = std::filesystem::path(scratch) / "rates.csv";
    const VyrExportResult r = vyrExportLog(log, out, VyrExportFormat::csv);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.rows, 10000u);
    const auto text = lines(out);
    ASSERT_EQ(text.size(), 10001u);
    EXPECT_EQ(text[15].substr(text[15].find(',')), ",1,2") << text[15];
    std::size_t shared = 0;
    for (std::size_t i = 1; i < text.size(); ++i)
        shared += text[i].find(",1,2") != std::string::npos;
    EXPECT_EQ(shared, 2000u);
}

// The rows of a plain merge, one row at a time: the earliest next time (the first stream on a
// tie) with the next value of every stream at that instant, within rounding.
std::vector<std::string> rowByRowMerge(const VyrLogReader& reader, std::size_t streamCount) {
    // Gathers each stream's times and little-endian u16 values through the reader. The streams are
    // those with ids 1 to streamCount on route "/".
    std::vector<std::vector<std::pair<double, std::uint16_t>>> records(streamCount);
    for (std::size_t i = 0; i < streamCount; ++i) {
        EXPECT_TRUE(reader.forEachRecord("/", static_cast<std::uint8_t>(i + 1), -inf, inf,
                                         [&](double t, const std::uint8_t* record) {
                                             records[i].emplace_back(
                                                 t, std::uint16_t(record[0] | record[1] << 8));
                                             return true;
                                         }));
    }
    std::vector<std::size_t> at(streamCount, 0);
    std::vector<std::string> rows;
    for (;;) {
        // Picks the smallest head time. The strict comparison lets the first stream win a tie.
        std::optional<double> t;
        for (std::size_t i = 0; i < streamCount; ++i)
            if (at[i] < records[i].size() && (!t || records[i][at[i]].first < *t))
                t = records[i][at[i]].first;
        if (!t)
            return rows;
        char text[32];
        std::string row(text, std::to_chars(text, text + sizeof text, *t).ptr);
        // All heads are at or after t, so a head joins this row when it lies within the tolerance
        // after t. The tolerance is about 16 machine epsilons relative to t, e.g. about 3.6e-12 at
        // t = 1000. This absorbs the last-bit differences between rates.
        const double tolerance =
            16 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(*t), 1.0);
        for (std::size_t i = 0; i < streamCount; ++i) {
            row += ',';
            if (at[i] < records[i].size() && records[i][at[i]].first - *t <= tolerance)
                row += std::to_string(records[i][at[i]++].second);
        }
        rows.push_back(row);
    }
}

// Rows where one stream has a sample alone are taken a run at a time: across packets and
// batches of rows, where streams share instants and where a stream's times go back, the rows
// are those of a plain row-by-row merge.
TEST_P(VyrExportText, CsvRowsAreThoseOfARowByRowMerge) {
    // backAfter counts the rows written before a new segment starts 30 s back. The row > 0 guard
    // makes 0 mean never.
    struct Stream {
        std::uint32_t rate;
        std::size_t rows;
        std::size_t backAfter = 0; // rows before its times go back 30 s; 0 for never
    };
    const struct {
        const char* name;
        std::vector<Stream> streams;
    } cases[] = {
        {"one stream", {{1000, 70'000}}},
        {"shared tenths", {{100, 50'000}, {30, 15'000}}},
        {"same rates", {{50, 20'000}, {50, 20'000}, {7, 3'000}}},
        {"going back", {{100, 6'000, 4'000}, {40, 3'000}}},
    };
    const ScratchFolder scratch("csv-merge");
    const std::filesystem::path folder = scratch;
    for (const auto& c : cases) {
        const auto log = folder / "merge.vyr";
        {
            VyrLogWriter writer;
            ASSERT_TRUE(writer.open(log));
            VyrDeviceInfo dev;
            for (std::size_t i = 0; i < c.streams.size(); ++i)
                dev.streams.push_back(stream(std::uint8_t(i + 1), "s" + std::to_string(i),
                                             c.streams[i].rate, 1,
                                             {column(0, VyrDataType::u16, "v")}));
            ASSERT_TRUE(writer.addDevice(dev, 100));
            for (std::size_t i = 0; i < c.streams.size(); ++i) {
                const VyrStreamHandle h = *writer.stream("/", std::uint8_t(i + 1));
                for (std::size_t row = 0; row < c.streams[i].rows; ++row) {
                    if (row > 0 && row == c.streams[i].backAfter) {
                        ASSERT_TRUE(
                            writer.startSegment(h, std::uint32_t(writer.nextSampleTime(h)) - 30));
                    }
                    // Values wrap at 60,000 so that they fit the u16 column.
                    const double value = double(row % 60'000);
                    ASSERT_TRUE(writer.appendRows(h, &value, 1));
                }
            }
            ASSERT_TRUE(writer.close());
        }
        VyrLogReader reader;
        ASSERT_TRUE(reader.open(log)) << reader.error();
        // The expected rows are derived from the same reader the export uses, so only the merging
        // is compared, not the timing.
        const std::vector<std::string> expected = rowByRowMerge(reader, c.streams.size());
        const auto out = folder / "merge.csv";
        const VyrExportResult r = vyrExportCsv(reader, out);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.rows, expected.size()) << c.name;
        std::vector<std::string> text = lines(out);
        ASSERT_FALSE(text.empty()) << c.name;
        // Drops the header line. Only the data rows are compared.
        text.erase(text.begin());
        ASSERT_EQ(text.size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < text.size(); ++i)
            ASSERT_EQ(text[i], expected[i]) << c.name << ", row " << i;
    }
}

// Reads a whole 1-D dataset in the given memory type.
template <typename T>
std::vector<T> readDataset(hid_t file, const std::string& path, hid_t memoryType) {
    // Reads the first dimension's full extent. If the dataset cannot be opened, it records a
    // failure and returns an empty vector.
    const hid_t set = H5Dopen2(file, path.c_str(), H5P_DEFAULT);
    EXPECT_GE(set, 0) << path;
    if (set < 0)
        return {};
    const hid_t space = H5Dget_space(set);
    hsize_t n = 0;
    H5Sget_simple_extent_dims(space, &n, nullptr);
    std::vector<T> values(n);
    EXPECT_GE(H5Dread(set, memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
    H5Sclose(space);
    H5Dclose(set);
    return values;
}

// Reads the attribute into a buffer as large as its type and cuts the text at the first NUL byte.
std::string stringAttribute(hid_t file, const std::string& object, const char* name) {
    const hid_t a = H5Aopen_by_name(file, object.c_str(), name, H5P_DEFAULT, H5P_DEFAULT);
    EXPECT_GE(a, 0) << object << " " << name;
    if (a < 0)
        return {};
    const hid_t type = H5Aget_type(a);
    std::string value(H5Tget_size(type), '\0');
    H5Aread(a, type, value.data());
    H5Tclose(type);
    H5Aclose(a);
    return value.substr(0, value.find('\0'));
}

TEST(VyrExport, Hdf5HoldsTheLoggedSamples) {
    const ScratchFolder scratch("hdf5");
    const std::filesystem::path folder = scratch;
    // The HDF5 row count is the sum of the samples of all streams, 70000 + 35000, not a count of
    // merged instants as in the CSV.
    const auto log = writeLog(folder, 70000, 35000); // more than one block of rows per write
    const auto out = folder / "out.h5";
    const VyrExportResult r = vyrExportLog(log, out, VyrExportFormat::hdf5);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.rows, 105000u);
    EXPECT_EQ(r.bytes, std::filesystem::file_size(out));

    VyrLogReader reader;
    ASSERT_TRUE(reader.open(log));
    const hid_t file = H5Fopen(out.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    const auto time = readDataset<double>(file, "/route/stream_1/time", H5T_NATIVE_DOUBLE);
    const auto raw = readDataset<std::int32_t>(file, "/route/stream_1/raw", H5T_NATIVE_INT32);
    const auto volts =
        readDataset<float>(file, "/route/stream_1/volts, filtered", H5T_NATIVE_FLOAT);
    const auto ticks = readDataset<std::uint64_t>(file, "/route/stream_1/ticks", H5T_NATIVE_UINT64);
    // Route "/" becomes group "route" and "/2" becomes "route_2". The original route is kept in
    // the group's "route" attribute.
    const auto temp = readDataset<std::int16_t>(file, "/route_2/stream_4/temp", H5T_NATIVE_INT16);
    ASSERT_EQ(time.size(), 70000u);
    ASSERT_EQ(temp.size(), 35000u);
    std::vector<VyrSample> logged;
    ASSERT_TRUE(reader.readColumn({"/", 1, 0}, -inf, inf, logged));
    for (std::size_t i = 0; i < time.size(); ++i) {
        ASSERT_EQ(time[i], logged[i].time) << i;
        ASSERT_EQ(raw[i], logged[i].value) << i;
        ASSERT_EQ(volts[i], float(i * 0.1)) << i;
        ASSERT_EQ(ticks[i], 1152921504606846976ull + i * 4096) << i;
    }
    for (std::size_t i = 0; i < temp.size(); ++i)
        ASSERT_EQ(temp[i], std::max(-double(i), -32768.0)) << i;
    EXPECT_EQ(stringAttribute(file, "/route/stream_1/raw", "units"), "counts");
    EXPECT_EQ(stringAttribute(file, "/route/stream_1/raw", "data_type"), "i24");
    EXPECT_EQ(stringAttribute(file, "/route/stream_1/time", "units"), "s");
    EXPECT_EQ(stringAttribute(file, "/route_2", "route"), "/2");
    EXPECT_EQ(stringAttribute(file, "/route_2", "name"), "Thermo");
    EXPECT_EQ(stringAttribute(file, "/route_2/stream_4", "name"), "slow");
    H5Fclose(file);
}

// Every column type, at its extremes, through both exports: CSV cells exact, HDF5 values the
// stored bits (24-bit values widened to 32 bits, the signed ones with their sign).
TEST_P(VyrExportText, EveryColumnTypeComesOutExactly) {
    // Each column gives, for its three rows, the stored bits, the exact CSV text and the bits of
    // the HDF5 value. For example, i24 0x800000 is -8388608 and widens with its sign to
    // 0xFF800000.
    struct Column {
        VyrDataType type;
        std::array<std::uint64_t, 3> raw; // little-endian bits as stored in the log
        std::array<const char*, 3> text;
        std::array<std::uint64_t, 3> hdf5; // the bits of the value in its HDF5 type
    };
    const auto f32 = [](float v) { return std::uint64_t{std::bit_cast<std::uint32_t>(v)}; };
    const auto f64 = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const std::uint64_t top = std::uint64_t{1} << 63;
    const std::vector<Column> columns = {
        {VyrDataType::u8, {0, 255, 7}, {"0", "255", "7"}, {0, 255, 7}},
        {VyrDataType::i8, {0x80, 0x7F, 0xFF}, {"-128", "127", "-1"}, {0x80, 0x7F, 0xFF}},
        {VyrDataType::u16, {0, 0xFFFF, 1234}, {"0", "65535", "1234"}, {0, 0xFFFF, 1234}},
        {VyrDataType::i16,
         {0x8000, 0x7FFF, 0xFFFE},
         {"-32768", "32767", "-2"},
         {0x8000, 0x7FFF, 0xFFFE}},
        {VyrDataType::u24,
         {0, 0xFFFFFF, 0x800000},
         {"0", "16777215", "8388608"},
         {0, 0xFFFFFF, 0x800000}},
        {VyrDataType::i24,
         {0x800000, 0x7FFFFF, 0xFFFFFF},
         {"-8388608", "8388607", "-1"},
         {0xFF800000, 0x7FFFFF, 0xFFFFFFFF}},
        {VyrDataType::u32,
         {0, 0xFFFFFFFF, 0x80000000},
         {"0", "4294967295", "2147483648"},
         {0, 0xFFFFFFFF, 0x80000000}},
        {VyrDataType::i32,
         {0x80000000, 0x7FFFFFFF, 0xFFFFFFFF},
         {"-2147483648", "2147483647", "-1"},
         {0x80000000, 0x7FFFFFFF, 0xFFFFFFFF}},
        {VyrDataType::f32,
         {f32(0.1f), f32(-1.5f), f32(std::numeric_limits<float>::max())},
         {"0.1", "-1.5", "3.4028235e+38"},
         {f32(0.1f), f32(-1.5f), f32(std::numeric_limits<float>::max())}},
        {VyrDataType::u64,
         {0, ~std::uint64_t{0}, top},
         {"0", "18446744073709551615", "9223372036854775808"},
         {0, ~std::uint64_t{0}, top}},
        {VyrDataType::i64,
         {top, top - 1, ~std::uint64_t{0}},
         {"-9223372036854775808", "9223372036854775807", "-1"},
         {top, top - 1, ~std::uint64_t{0}}},
        {VyrDataType::f64,
         {f64(0.1), f64(-2.5e-300), f64(1e300)},
         {"0.1", "-2.5e-300", "1e+300"},
         {f64(0.1), f64(-2.5e-300), f64(1e300)}},
    };
    const ScratchFolder scratch("types");
    const std::filesystem::path folder = scratch;
    const auto log = folder / "types.vyr";
    {
        VyrLogWriter writer;
        ASSERT_TRUE(writer.open(log));
        std::vector<VyrColumnInfo> infos;
        for (std::size_t i = 0; i < columns.size(); ++i)
            infos.push_back(column(std::uint8_t(i), columns[i].type, "c" + std::to_string(i)));
        VyrDeviceInfo dev;
        // At 4 Hz from start 0, the times are 0.25, 0.5 and 0.75, which are exact in binary, so
        // the expected time text is fixed.
        dev.streams.push_back(stream(1, "all", 4, 1, infos)); // exact times
        ASSERT_TRUE(writer.addDevice(dev, 0));
        const VyrStreamHandle h = *writer.stream("/", 1);
        for (std::size_t row = 0; row < 3; ++row) {
            std::vector<std::uint8_t> record;
            // Builds each record by concatenating every column's value, little-endian, at its
            // type's width. The size check confirms it matches the stream's record layout.
            for (const Column& c : columns)
                for (int b = 0; b < VyrFormat::typeWidth(std::uint8_t(c.type)); ++b)
                    record.push_back(std::uint8_t(c.raw[row] >> (8 * b)));
            ASSERT_EQ(record.size(), writer.sampleSize(h));
            ASSERT_TRUE(writer.appendRecords(h, record.data(), 1));
        }
        ASSERT_TRUE(writer.close());
    }

    ASSERT_TRUE(vyrExportLog(log, folder / "types.csv", VyrExportFormat::csv).ok);
    const auto text = lines(folder / "types.csv");
    ASSERT_EQ(text.size(), 4u);
    for (std::size_t row = 0; row < 3; ++row) {
        std::string expected = row == 0 ? "0.25" : row == 1 ? "0.5" : "0.75";
        for (const Column& c : columns)
            expected += std::string(",") + c.text[row];
        EXPECT_EQ(text[row + 1], expected);
    }

    ASSERT_TRUE(vyrExportLog(log, folder / "types.h5", VyrExportFormat::hdf5).ok);
    const hid_t file = H5Fopen((folder / "types.h5").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string path = "/route/stream_1/c" + std::to_string(i);
        const hid_t set = H5Dopen2(file, path.c_str(), H5P_DEFAULT);
        ASSERT_GE(set, 0) << path;
        const hid_t type = H5Dget_type(set); // little-endian, as this host
        const std::size_t width = H5Tget_size(type);
        std::vector<std::uint8_t> bytes(3 * width);
        EXPECT_GE(H5Dread(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, bytes.data()), 0) << path;
        for (std::size_t row = 0; row < 3; ++row) {
            std::uint64_t value = 0;
            // Copies each value's width into the low bytes of a zeroed u64. This matches the
            // expected bits only on a little-endian host.
            std::memcpy(&value, bytes.data() + row * width, width);
            EXPECT_EQ(value, columns[i].hdf5[row]) << path << " row " << row;
        }
        H5Tclose(type);
        H5Dclose(set);
    }
    H5Fclose(file);
}

// Runs `export` with the file size limited to 4 KiB, so writing fails part way.
VyrExportResult withSmallFileLimit(const std::function<VyrExportResult()>& run) {
    // The limit applies only while the FileSizeLimit object lives, that is, during run().
    const FileSizeLimit small(4096);
    return run();
}

// Names in a folder that are hidden, as an unfinished export's temporary name is.
std::vector<std::string> hiddenNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with('.'))
            names.push_back(entry.path().filename().string());
    return names;
}

// Whether the export's file is unnamed until complete or has a hidden temporary name (where
// the file system makes no unnamed files), a failed export leaves the destination as it was
// and nothing beside it.
TEST(VyrExport, AFailedExportLeavesTheDestinationAlone) {
    // Runs once for each way an unfinished export can be held, unnamed or under a hidden name.
    // Every failure must leave the old content "precious" and no hidden name in the folder.
    for (const ExportFile kind : eachExportFile) {
        SCOPED_TRACE(exportFileName(kind));
        const ExportFilesMadeAs madeAs(kind);
        const ScratchFolder scratch("failed");
        const std::filesystem::path folder = scratch;
        const auto log = writeLog(folder, 5000, 100);
        auto untouched = [&](const std::filesystem::path& dest, const VyrExportResult& r,
                             const char* what) {
            EXPECT_FALSE(r.ok) << what;
            EXPECT_FALSE(r.error.empty()) << what;
            EXPECT_EQ(lines(dest), std::vector<std::string>{"precious"}) << what;
            EXPECT_EQ(hiddenNames(dest.parent_path()), std::vector<std::string>{})
                << what << ": temporary file left behind";
        };
        const auto dest = folder / "out";
        std::filesystem::create_directories(dest);
        for (VyrExportFormat format : {VyrExportFormat::csv, VyrExportFormat::hdf5}) {
            const auto target = dest / (format == VyrExportFormat::csv ? "x.csv" : "x.h5");
            std::ofstream(target) << "precious\n";
            untouched(target, withSmallFileLimit([&] { return vyrExportLog(log, target, format); }),
                      "writing fails");

            // A packet type no log may hold, before any packet: no log at all.
            writeBytes(folder / "bad.vyr", {10, 0, 0, 0});
            const VyrExportResult r = vyrExportLog(folder / "bad.vyr", target, format);
            untouched(target, r, "malformed source");
            EXPECT_NE(r.error.find("Bad packet type 10"), std::string::npos) << r.error;

            // Leaving only read and search permission on the folder stops any new file from being
            // created in it. Restoring full permission lets the next format and the scratch
            // cleanup proceed.
            if (::geteuid() != 0) { // root writes into read-only folders anyway
                std::filesystem::permissions(dest, std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_exec);
                untouched(target, vyrExportLog(log, target, format), "read-only folder");
                std::filesystem::permissions(dest, std::filesystem::perms::owner_all);
            }
        }
        // A destination whose parent folders do not exist fails when the file is created, before
        // any data is written.
        const VyrExportResult r =
            vyrExportLog(log, folder / "no" / "such" / "x.csv", VyrExportFormat::csv);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("Could not create a file in"), std::string::npos) << r.error;
        // A folder in the destination's place is not replaced: the finished file cannot take
        // its name and goes.
        std::filesystem::create_directories(folder / "taken.csv");
        EXPECT_FALSE(vyrExportLog(log, folder / "taken.csv", VyrExportFormat::csv).ok);
        EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.csv"));
        EXPECT_EQ(hiddenNames(folder), std::vector<std::string>{}) << "temporary file left behind";
    }
}

// Exports with the kernel's default answer to a file that grows past 64 KiB: the process is
// killed in the middle of writing.
void exportUntilTheFileLimitKills(const std::filesystem::path& log,
                                  const std::filesystem::path& target, VyrExportFormat format) {
    // Runs in the forked child. Turning off core dumps keeps the kill from leaving a core file.
    // SIGXFSZ's default action terminates the process once a write passes the 64 KiB soft limit;
    // the hard limit stays as it was.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit small{};
    ::getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    vyrExportLog(log, target, format);
    // Reached only if the export returns without being killed. Exiting with status 0 then makes
    // EXPECT_EXIT fail, since it expects death by SIGXFSZ.
    std::_Exit(0);
}

// A process killed in the middle of an export (here by the kernel, at a file-size limit with
// the signal's default action) leaves the destination as it was and no partial file beside it.
TEST(VyrExport, AKilledExportLeavesNothingBehind) {
    // Forked, not run afresh: the child exports into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    const ScratchFolder scratch("killed");
    const std::filesystem::path folder = scratch;
    const auto log = writeLog(folder, 20000, 100);
    for (VyrExportFormat format : {VyrExportFormat::csv, VyrExportFormat::hdf5}) {
        const bool csv = format == VyrExportFormat::csv;
        const auto dest = folder / (csv ? "csv" : "hdf5");
        std::filesystem::create_directories(dest);
        const auto target = dest / (csv ? "x.csv" : "x.h5");
        std::ofstream(target) << "precious\n";
        // The fast death-test style forks without re-running the binary, so the child uses this
        // test's log and folders.
        EXPECT_EXIT(exportUntilTheFileLimitKills(log, target, format),
                    testing::KilledBySignal(SIGXFSZ), "");
        // After the kill, the folder must list only the target, and the target must still hold the
        // old line.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dest))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{target.filename().string()});
        EXPECT_EQ(lines(target), std::vector<std::string>{"precious"});
    }
}

// The HDF5 file is written as the log is read: chunked datasets that grow block by block, and
// memory for one block, not for the whole file, whatever the log's size.
TEST(VyrExport, Hdf5IsWrittenToDiskAsItGoes) {
    const ScratchFolder scratch("hdf5-large");
    const std::filesystem::path folder = scratch;
    const auto log = writeLog(folder, 2'000'000, 1'000'000); // a 31 MB log
    const auto out = folder / "large.h5";
    const PeakMemory memory;
    const VyrExportResult r = vyrExportLog(log, out, VyrExportFormat::hdf5);
    // Memory growth is measured straight after the export, before anything else allocates. The 24
    // MiB limit is far below the size of 3,000,000 rows held at once.
    const std::uint64_t growth = memory.growth();
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.rows, 3'000'000u);
    EXPECT_LT(growth, 24u << 20) << "the export held " << (growth >> 20) << " MiB";

    const hid_t file = H5Fopen(out.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    // Each dataset must be chunked with an unlimited maximum extent, which lets it grow block by
    // block. Its final size must equal its stream's rows.
    for (const char* path :
         {"/route/stream_1/time", "/route/stream_1/raw", "/route_2/stream_4/temp"}) {
        const hid_t set = H5Dopen2(file, path, H5P_DEFAULT);
        ASSERT_GE(set, 0) << path;
        const hid_t dcpl = H5Dget_create_plist(set);
        EXPECT_EQ(H5Pget_layout(dcpl), H5D_CHUNKED) << path;
        const hid_t space = H5Dget_space(set);
        hsize_t size = 0, limit = 0;
        H5Sget_simple_extent_dims(space, &size, &limit);
        EXPECT_EQ(limit, H5S_UNLIMITED) << path;
        EXPECT_EQ(size,
                  std::string(path).find("temp") != std::string::npos ? 1'000'000u : 2'000'000u);
        H5Sclose(space);
        H5Pclose(dcpl);
        H5Dclose(set);
    }
    H5Fclose(file);
}

TEST(VyrExport, LogsWithoutSamplesExportEmptyTables) {
    const ScratchFolder scratch("empty");
    const std::filesystem::path folder = scratch;
    // Writes a log with devices and streams but no samples. The CSV is then just a header line,
    // and the HDF5 datasets exist with zero length.
    const auto log = writeLog(folder, 0, 0);
    const VyrExportResult csv = vyrExportLog(log, folder / "out.csv", VyrExportFormat::csv);
    ASSERT_TRUE(csv.ok) << csv.error;
    EXPECT_EQ(csv.rows, 0u);
    EXPECT_EQ(lines(folder / "out.csv").size(), 1u);
    const VyrExportResult h5 = vyrExportLog(log, folder / "out.h5", VyrExportFormat::hdf5);
    ASSERT_TRUE(h5.ok) << h5.error;
    EXPECT_EQ(h5.rows, 0u);
    const hid_t file = H5Fopen((folder / "out.h5").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    EXPECT_TRUE(readDataset<double>(file, "/route_2/stream_4/time", H5T_NATIVE_DOUBLE).empty());
    H5Fclose(file);

    // A zero-byte file has no streams at all and exports as the time header alone.
    writeBytes(folder / "nothing.vyr", {});
    const VyrExportResult none =
        vyrExportLog(folder / "nothing.vyr", folder / "none.csv", VyrExportFormat::csv);
    ASSERT_TRUE(none.ok) << none.error;
    EXPECT_EQ(lines(folder / "none.csv"), std::vector<std::string>{"time (s)"});
}

TEST(VyrExport, AnExportReplacesAnOlderFile) {
    for (const ExportFile kind : eachExportFile) {
        SCOPED_TRACE(exportFileName(kind));
        const ExportFilesMadeAs madeAs(kind);
        const ScratchFolder scratch("replace");
        const std::filesystem::path folder = scratch;
        // Ten rows plus the header give 11 lines, which shows the old one-line file was replaced,
        // not appended to.
        const auto log = writeLog(folder, 10, 0, false);
        const auto out = folder / "out.csv";
        std::ofstream(out) << "old\n";
        ASSERT_TRUE(vyrExportLog(log, out, VyrExportFormat::csv).ok);
        EXPECT_EQ(lines(out).size(), 11u);
        EXPECT_EQ(hiddenNames(folder), std::vector<std::string>{});
    }
}

TEST_P(VyrViewDataInLocales, TabSeparatedRowsMergedByTime) {
    const std::vector<VyrSample> a = {{1.0, 10}, {2.0, 20}, {3.0, 30}};
    const std::vector<VyrSample> b = {{2.0, -0.5}, {4.5, 1e-7}};
    // A tab in a name becomes a space, and an empty unit drops the parentheses. Times 1, 2, 3 and
    // 4.5 give 4 rows, with 2.0 shared. A value missing at a time leaves its cell empty, and 1e-7
    // is written as 1e-07.
    const VyrViewDataText t = vyrViewDataText({{"a", "V", a}, {"b\tx", "", b}});
    EXPECT_EQ(t.rows, 4u);
    EXPECT_EQ(t.text, "time (s)\ta (V)\tb x\n"
                      "1\t10\t\n"
                      "2\t20\t-0.5\n"
                      "3\t30\t\n"
                      "4.5\t\t1e-07\n");
    const VyrViewDataText empty = vyrViewDataText({});
    EXPECT_EQ(empty.rows, 0u);
    EXPECT_EQ(empty.text, "time (s)\n");
}

TEST_P(VyrViewDataInLocales, FromALogWindow) {
    const ScratchFolder scratch("view");
    const std::filesystem::path folder = scratch;
    const auto log = writeLog(folder, 100, 50);
    VyrLogReader reader;
    ASSERT_TRUE(reader.open(log));
    VyrViewDataText t;
    // The window 1000.095 to 1000.155 holds the fast stream's times 1000.10 to 1000.15, six rows.
    // The slow stream's 1000.10, 1000.12 and 1000.14 fall on those same rows.
    ASSERT_TRUE(vyrViewDataFromLog(reader, {{"/", 1, 1}, {"/2", 4, 0}}, 1000.095, 1000.155, t));
    EXPECT_EQ(t.rows, 6u);
    std::istringstream in(t.text);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "time (s)\tvolts, filtered (V)\ttemp (cC)");
    std::string error;
    // An unknown route makes the call fail and fill in the error text.
    EXPECT_FALSE(vyrViewDataFromLog(reader, {{"/9", 1, 1}}, 0, 1, t, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
