// A log written by the simulated core while streaming reads cleanly with the independent
// preview parser, and its HDF5 export holds exactly the values of its CSV export.
#include "SimCoreHarness.h"

#include "preview/VYRLogPreviewParser.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Passes the log path to connect, so the core logs from the start; it then streams about 1.5 s.
// Waiting for "disconnected" before returning lets the caller read a closed file. Failed waits are
// only expected, so the path is returned either way.
std::string recordLog(SimCore& core, const QTemporaryDir& dir) {
    const std::string path = dir.filePath("compat.vyr").toStdString();
    core.connect(core.runtime(), "sim://demo", "/", path.c_str());
    EXPECT_TRUE(core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "logging"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    core.disconnect(core.runtime());
    EXPECT_TRUE(core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "disconnected"); }));
    return path;
}

bool exportLog(SimCore& core, const std::string& log, const std::string& output, uint8_t format) {
    // Each format gets its own request id ("E0" for CSV, "E1" for HDF5), so the two exports'
    // results cannot be mistaken for each other.
    const std::string id = "E" + std::to_string(format);
    core.exportLog(core.runtime(), id.c_str(), log.c_str(), output.c_str(), format);
    auto result = core.waitFor([&](const ReceivedEvent& e) {
        return e.json().value("requestId").toString().toStdString() == id;
    });
    // False when no event with this id arrives, or when it arrives with ok false.
    return result && result->json().value("ok").toBool();
}

} // namespace

TEST(SimCoreLogCompat, PreviewParserReadsTheLogWithoutAMessage) {
    QTemporaryDir dir;
    SimCore core;
    const std::string path = recordLog(core, dir);
    VYRLogPreviewParser parser(path);
    const VYRLogPreview preview = parser.parse();
    // The message is dereferenced only if the expectation fails, that is, only when one is
    // present.
    EXPECT_FALSE(preview.parseMessage) << *preview.parseMessage;
    ASSERT_EQ(preview.devices.size(), 2u);
    EXPECT_EQ(preview.devices[0].name, "Hub Board");
    EXPECT_EQ(preview.devices[1].route, "/1/0");
    EXPECT_EQ(preview.streams.size(), 4u); // power; imu, environment, counter
    // Twelve columns in all, summed over the four streams.
    EXPECT_EQ(preview.columns.size(), 3u + 4 + 4 + 1);
    ASSERT_TRUE(preview.plot);
    // The default column is the hub's first: 10 samples a second for about 1.5 s.
    EXPECT_EQ(preview.plot->route, "/");
    EXPECT_EQ(preview.plot->sampleRate, 10);
    // 1.5 s at 10 Hz gives 15 samples; a floor of 12 leaves room for start-up.
    EXPECT_GE(preview.sampleCount, 12);
    EXPECT_FALSE(preview.plot->points.empty());
}

TEST(SimCoreLogCompat, Hdf5ExportHoldsTheValuesOfTheCsvExport) {
    // The system's Python carries the Debian h5py package; a Python earlier on PATH may not.
    QString python;
    // The system Python is tried first; the first executable candidate that can import h5py wins,
    // and the break keeps it.
    for (const QString& candidate :
         {QStringLiteral("/usr/bin/python3"), QStandardPaths::findExecutable("python3")}) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isExecutable() &&
            QProcess::execute(candidate, {"-c", "import h5py"}) == 0) {
            python = candidate;
            break;
        }
    }
    if (python.isEmpty())
        GTEST_SKIP() << "no python3 with h5py";
    QTemporaryDir dir;
    SimCore core;
    const std::string log = recordLog(core, dir);
    const std::string csv = dir.filePath("out.csv").toStdString();
    const std::string h5 = dir.filePath("out.h5").toStdString();
    ASSERT_TRUE(exportLog(core, log, csv, 0));
    ASSERT_TRUE(exportLog(core, log, h5, 1));
    QProcess check;
    // The scripts directory macro is a string literal, so it joins the script name at compile
    // time.
    check.start(python, {QStringLiteral(CORVANE_SIMCORE_TEST_SCRIPTS "/compare_hdf5_csv.py"),
                         QString::fromStdString(h5), QString::fromStdString(csv)});
    // Waits up to 60 s; a timeout stops the test before the exit code is read.
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();
    // Non-numeric output converts to 0, so an empty or failed comparison cannot pass this check.
    EXPECT_GT(check.readAllStandardOutput().trimmed().toLongLong(), 1000);
}
