/*
 * Checks the status-bar and export-naming text helpers against tables of inputs and expected
 * strings. Each row goes through the helper in a loop, and its input is streamed into the failure
 * message so a failing row names itself. Export naming is checked in two steps: the format picked
 * from a chosen path and the last format, then that path normalized for the picked format.
 */
#include "app/document/ExportNaming.h"
#include "widgets/StatusFormatters.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QScopeGuard>

#include <cmath>
#include <limits>

TEST(StatusFormatters, FileSize) {
    // A comma locale must not leak into the texts; the locale found is restored afterwards.
    const QLocale found;
    // The guard restores the default locale when the test leaves scope, so later tests do not
    // inherit German.
    const auto restore = qScopeGuard([found] { QLocale::setDefault(found); });
    // German writes a decimal comma, so a formatter that followed the default locale would give
    // "1,2 MB".
    QLocale::setDefault(QLocale(QLocale::German));
    // Below 1'000'000'000 bytes the text stays in MB with one decimal, so 999'999'999 rounds to
    // "1000.0 MB" rather than "1.00 GB".
    struct Case {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0.0 MB"},
                 {1'234'567, "1.2 MB"},
                 {999'999'999, "1000.0 MB"},
                 {1'000'000'000, "1.00 GB"},
                 {12'345'678'901, "12.35 GB"}};
    for (const Case& c : cases)
        EXPECT_EQ(formatFileSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(StatusFormatters, PlaybackTime) {
    const double inf = std::numeric_limits<double>::infinity();
    // Seconds round to the nearest whole second (3599.5 becomes "1:00:00"), negatives show "0:00",
    // hours do not wrap at 24, and infinity, NaN and 1e300 show "--:--".
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{59.5, "1:00"},    {3599.4, "59:59"},       {3599.5, "1:00:00"},  {-3, "0:00"},
                 {inf, "--:--"},    {std::nan(""), "--:--"}, {90'000, "25:00:00"}, {75.4, "1:15"},
                 {3725, "1:02:05"}, {0.49, "0:00"},          {1e300, "--:--"}};
    for (const Case& c : cases)
        EXPECT_EQ(formatPlaybackTime(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

// A fraction of a second is dropped rather than rounded; zero, negative and NaN give an empty
// string.
TEST(StatusFormatters, TimeReference) {
    EXPECT_EQ(formatTimeReference(1709647629.0), QStringLiteral("2024-03-05T14:07:09Z"));
    EXPECT_EQ(formatTimeReference(1709647629.9), QStringLiteral("2024-03-05T14:07:09Z"));
    EXPECT_EQ(formatTimeReference(0), QString());
    EXPECT_EQ(formatTimeReference(-5), QString());
    EXPECT_EQ(formatTimeReference(std::nan("")), QString());
}

TEST(ExportNaming, DefaultNamesAndFormats) {
    using namespace ExportNaming;
    EXPECT_EQ(exportDefaultFilename(QString(), ExportFormat::csv), QStringLiteral("Untitled.csv"));
    EXPECT_EQ(exportDefaultFilename("/logs/run.vyr", ExportFormat::csv), QStringLiteral("run.csv"));
    EXPECT_EQ(exportDefaultFilename("/logs/run.vyr", ExportFormat::hdf5), QStringLiteral("run.h5"));
    EXPECT_EQ(exportDefaultFilename("/logs/.vyr", ExportFormat::csv),
              QStringLiteral(".vyr.csv")); // a leading dot is a name, not an extension
    EXPECT_EQ(exportBaseName("/logs/a.b.vyr"), QStringLiteral("a.b"));

    // A recognised extension picks the format in any letter case and is kept; otherwise the last
    // format is used and its extension replaces or is added, so "/out/data.txt" with hdf5 gives
    // "/out/data.h5".
    struct Case {
        const char* chosen;
        ExportFormat last;
        ExportFormat format;
        const char* destination;
    } cases[] = {
        {"/out/data.HDF5", ExportFormat::csv, ExportFormat::hdf5, "/out/data.HDF5"},
        {"/out/data.txt", ExportFormat::csv, ExportFormat::csv, "/out/data.csv"},
        {"/out/data.txt", ExportFormat::hdf5, ExportFormat::hdf5, "/out/data.h5"},
        {"/out/data.h5", ExportFormat::csv, ExportFormat::hdf5, "/out/data.h5"},
        {"/out/data.CSV", ExportFormat::hdf5, ExportFormat::csv, "/out/data.CSV"},
        {"/out/data", ExportFormat::csv, ExportFormat::csv, "/out/data.csv"},
    };
    for (const Case& c : cases) {
        const ExportFormat format = selectedExportFormat(c.chosen, c.last);
        EXPECT_EQ(format, c.format) << c.chosen;
        EXPECT_EQ(ExportFormats::normalizedPath(format, c.chosen),
                  QString::fromLatin1(c.destination));
    }
}
