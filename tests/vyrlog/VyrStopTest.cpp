// Work on a large log stops at the reader's read check: opening, reading a column, walking
// records, a cursor and both exports ask it before every read and end at the first refusal,
// without reading further and, for an export, without leaving a file.
#include "VyrTestLogs.h"

#include "simcore/vyrlog/VyrExport.h"
#include "simcore/vyrlog/VyrLogReader.h"
#include "tests/support/LargeVyrLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>

namespace {

constexpr double all = std::numeric_limits<double>::infinity();

// Counts the reads it is asked about and allows the first `allowed` of them.
struct ReadGate {
    std::size_t asked = 0;
    std::size_t allowed = std::numeric_limits<std::size_t>::max();

    static VyrLogReader::ReadCheck install(const std::shared_ptr<ReadGate>& gate) {
        return [gate](std::size_t) { return ++gate->asked <= gate->allowed; };
    }
};

struct Operation {
    const char* name;
    std::function<bool(const VyrLogReader&, std::string& error)> run;
};

const Operation operations[] = {
    {"column",
     [](const VyrLogReader& log, std::string& error) {
         std::vector<VyrSample> samples;
         return log.readColumn({"/1/0", 1, 0}, -all, all, samples, &error);
     }},
    {"records",
     [](const VyrLogReader& log, std::string& error) {
         return log.forEachRecord(
             "/1/0", 1, -all, all, [](double, const std::uint8_t*) { return true; }, &error);
     }},
    {"cursor",
     [](const VyrLogReader& log, std::string& error) {
         auto cursor = log.openCursor("/1/0", 1);
         double time;
         const std::uint8_t* record;
         while (cursor->next(time, record)) {
         }
         error = cursor->error();
         return error.empty();
     }},
};

class VyrStop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LargeVyrLog::write(log.string(), 6 << 20)); }

    // What is in the folder besides the log.
    std::vector<std::string> otherFiles() const {
        std::vector<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(static_cast<const std::filesystem::path&>(folder)))
            if (entry.path() != log)
                names.push_back(entry.path().filename().string());
        return names;
    }

    VyrTest::ScratchFolder folder{"stop"};
    std::filesystem::path log = std::filesystem::path(folder) / "large.vyr";
};

} // namespace

TEST_F(VyrStop, OpeningEndsAtTheFirstRefusedRead) {
    auto gate = std::make_shared<ReadGate>();
    VyrLogReader reader;
    reader.setReadCheck(ReadGate::install(gate));
    ASSERT_TRUE(reader.open(log.string())) << reader.error();
    const std::size_t wholeOpen = gate->asked;
    ASSERT_GT(wholeOpen, 4u); // a read per megabyte, about

    *gate = ReadGate{0, 2};
    EXPECT_FALSE(reader.open(log.string()));
    EXPECT_EQ(reader.error(), VyrLogReader::stoppedError);
    EXPECT_EQ(gate->asked, 3u); // nothing read after the refusal
    EXPECT_FALSE(reader.isOpen());

    // The check stays with the reader: allowed again, the log opens.
    gate->allowed = std::numeric_limits<std::size_t>::max();
    EXPECT_TRUE(reader.open(log.string())) << reader.error();
}

TEST_F(VyrStop, ReadsOfAnOpenLogEndAtTheFirstRefusedRead) {
    auto gate = std::make_shared<ReadGate>();
    VyrLogReader reader;
    reader.setReadCheck(ReadGate::install(gate));
    ASSERT_TRUE(reader.open(log.string())) << reader.error();
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        *gate = ReadGate{};
        std::string error;
        ASSERT_TRUE(op.run(reader, error)) << error;
        const std::size_t wholeRead = gate->asked;
        ASSERT_GT(wholeRead, 3u);

        *gate = ReadGate{0, 1};
        error.clear();
        EXPECT_FALSE(op.run(reader, error));
        EXPECT_EQ(error, VyrLogReader::stoppedError);
        EXPECT_EQ(gate->asked, 2u);
    }
}

// Also where the unfinished file has a hidden temporary name (a file system without unnamed
// files): that name goes too.
TEST_F(VyrStop, StoppedExportFailsAndLeavesNoFile) {
    for (const VyrTest::ExportFile kind : VyrTest::eachExportFile) {
        SCOPED_TRACE(VyrTest::exportFileName(kind));
        const VyrTest::ExportFilesMadeAs madeAs(kind);
        for (const VyrExportFormat format : {VyrExportFormat::csv, VyrExportFormat::hdf5}) {
            const std::string name = format == VyrExportFormat::csv ? "out.csv" : "out.h5";
            SCOPED_TRACE(name);
            auto gate = std::make_shared<ReadGate>();
            const std::filesystem::path out = std::filesystem::path(folder) / name;
            ASSERT_TRUE(
                vyrExportLog(log.string(), out.string(), format, ReadGate::install(gate)).ok);
            const std::size_t wholeExport = gate->asked;
            std::filesystem::remove(out);

            // Stopped while opening the source, then while its samples are read.
            for (const std::size_t allowed : {std::size_t{1}, wholeExport / 2}) {
                *gate = ReadGate{0, allowed};
                const VyrExportResult result =
                    vyrExportLog(log.string(), out.string(), format, ReadGate::install(gate));
                EXPECT_FALSE(result.ok);
                EXPECT_THAT(result.error, ::testing::HasSubstr(VyrLogReader::stoppedError));
                EXPECT_EQ(gate->asked, allowed + 1);
                EXPECT_THAT(otherFiles(), ::testing::IsEmpty());
            }
        }
    }
}
