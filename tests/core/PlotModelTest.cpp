#include "core/PlotModel.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(EnumTexts, ParseWholeTextOnly) {
    EXPECT_EQ(enumFromRaw<PlotMode>(u"timeseries"), PlotMode::timeseries);
    for (const QString text : {"Timeseries", "fft ", "", "FFT"})
        EXPECT_FALSE(enumFromRaw<PlotMode>(text)) << text.toStdString();
    EXPECT_EQ(enumFromRaw<DetrendMethod>(u"quadratic"), DetrendMethod::quadratic);
    EXPECT_FALSE(enumFromRaw<ThemePreference>(u"System"));
}

TEST(EnumTexts, CaseIndexes) {
    EXPECT_EQ(caseIndex(PlotMode::fft), 1);
    EXPECT_EQ(caseIndex(VerticalAxisMode::shared), 1);
    EXPECT_EQ(caseIndex(DecimationMethod::fpcs), 1);
    EXPECT_EQ(caseIndex(ExportFormat::hdf5), 1);
    EXPECT_EQ(caseIndex(DetrendMethod::quadratic), 3);
    EXPECT_EQ(caseIndex(ThemePreference::dark), 1);
    EXPECT_EQ(caseIndex(ThemePreference::light), 2);
    EXPECT_EQ(rawText(DetrendMethod::linear), "linear");
    EXPECT_EQ(allCases<DetrendMethod>().size(), 4u);
}

TEST(ExportFormats, NormalizedPath) {
    struct Case {
        ExportFormat format;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {ExportFormat::csv, "/d/run.CSV", "/d/run.CSV"},
        {ExportFormat::csv, "/d/run.txt", "/d/run.csv"},
        {ExportFormat::csv, "/d/run", "/d/run.csv"},
        {ExportFormat::csv, "/d/run.h5", "/d/run.csv"},
        {ExportFormat::hdf5, "/d/run.HDF5", "/d/run.HDF5"},
        {ExportFormat::hdf5, "/d/run.h5", "/d/run.h5"},
        {ExportFormat::hdf5, "/d/run.csv", "/d/run.h5"},
        {ExportFormat::hdf5, "/d/archive.tar.gz", "/d/archive.tar.h5"},
        {ExportFormat::csv, "/d.x/run", "/d.x/run.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportFormats::normalizedPath(c.format, c.in), QString(c.out)) << c.in;
}

TEST(ViewConfig, EqualityCoversEveryFieldAndNaNNeverEquals) {
    ViewConfig a, b;
    EXPECT_EQ(a, b);
    b.fftLogY = false;
    EXPECT_NE(a, b);
    b = a;
    b.windowSeconds = a.windowSeconds = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(a, b);
}

TEST(PlotModel, PaneAndRestoreEquality) {
    PlotPaneSelection p{1, {}, {{"/", 1, 0}}}, q{1, {}, {{"/", 1, 1}}};
    EXPECT_NE(p, q);
    PlotPaneRestoreRequest r{{}, {{"/", 1, 0}, {"/", 1, 1}}}, s{{}, {{"/", 1, 1}, {"/", 1, 0}}};
    EXPECT_NE(r, s);
}

TEST(ColumnKey, TotalOrder) {
    std::vector<ColumnKey> keys{{"/0", 0, 0}, {"/", 10, 0}, {"/", 2, 1}, {"/", 2, 0}};
    std::sort(keys.begin(), keys.end());
    const std::vector<ColumnKey> expected{{"/", 2, 0}, {"/", 2, 1}, {"/", 10, 0}, {"/0", 0, 0}};
    EXPECT_EQ(keys, expected);
    EXPECT_LT((ColumnKey{"/1", 0, 0}), (ColumnKey{"/10", 0, 0}));
    EXPECT_LT((ColumnKey{"/10", 0, 0}), (ColumnKey{"/2", 0, 0}));
    EXPECT_LT((ColumnKey{"/", 2, -1}), (ColumnKey{"/", 2, 0}));
}
