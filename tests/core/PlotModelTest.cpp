#include "core/PlotModel.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <unordered_set>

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

namespace {
// "é" precomposed, and "e" followed by a combining acute accent: canonically equivalent.
const QString composedE = QStringLiteral("/caf\u00E9");
const QString decomposedE = QStringLiteral("/cafe\u0301");
} // namespace

TEST(ColumnKey, CanonicallyEquivalentRoutesAreOneKey) {
    const ColumnKey a{composedE, 1, 2}, b{decomposedE, 1, 2};
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(std::hash<ColumnKey>{}(a), std::hash<ColumnKey>{}(b));
    EXPECT_EQ((std::set<ColumnKey>{a, b}.size()), 1u);
    EXPECT_EQ((QSet<ColumnKey>{a, b}.size()), 1);
    EXPECT_NE(a, (ColumnKey{decomposedE, 1, 3}));
    EXPECT_NE(a, (ColumnKey{QStringLiteral("/cafe"), 1, 2}));
}

TEST(ColumnKey, RoutesOrderByUnicodeScalarValue) {
    // U+FF21 (fullwidth A) is below U+1F600 as a scalar value, though its UTF-16 unit (FF21)
    // is above the surrogates that encode U+1F600.
    const ColumnKey fullwidth{QStringLiteral("/\uFF21"), 0, 0};
    const ColumnKey emoji{QString::fromUcs4(U"/\U0001F600"), 0, 0};
    EXPECT_LT(fullwidth, emoji);
    EXPECT_GT(emoji, fullwidth);
    // The order is that of the composed forms: "é" (U+00E9) comes after "z", though "e" and a
    // combining accent would come before it.
    EXPECT_LT((ColumnKey{QStringLiteral("/cafez"), 0, 0}), (ColumnKey{decomposedE, 0, 0}));
    EXPECT_LT((ColumnKey{QStringLiteral("/cafe"), 0, 0}), (ColumnKey{decomposedE, 0, 0}));
}

TEST(PlotModel, ViewConfigPaneAndRestoreHashes) {
    ViewConfig a, b;
    a.windowSeconds = 0.0;
    b.windowSeconds = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(std::hash<ViewConfig>{}(a), std::hash<ViewConfig>{}(b));
    b = a;
    b.fftLogY = false;
    EXPECT_NE(qHash(a), qHash(b));
    EXPECT_EQ((QSet<ViewConfig>{a, b, a}.size()), 2);

    // Pane columns are a set: equal sets hash equally, with equivalent routes too.
    const PlotPaneSelection p{1, a, {{composedE, 1, 0}, {"/", 2, 0}}};
    const PlotPaneSelection q{1, a, {{"/", 2, 0}, {decomposedE, 1, 0}}};
    EXPECT_EQ(p, q);
    EXPECT_EQ(qHash(p), qHash(q));
    EXPECT_EQ(std::hash<PlotPaneSelection>{}(p), std::hash<PlotPaneSelection>{}(q));
    EXPECT_EQ((std::unordered_set<PlotPaneSelection>{p, q, {2, a, {}}}.size()), 2u);

    // A restore request's columns are a list: the order counts.
    const PlotPaneRestoreRequest r{a, {{"/", 1, 0}, {"/", 1, 1}}};
    const PlotPaneRestoreRequest s{a, {{"/", 1, 1}, {"/", 1, 0}}};
    EXPECT_EQ(qHash(r), qHash(PlotPaneRestoreRequest{a, {{"/", 1, 0}, {"/", 1, 1}}}));
    EXPECT_EQ((QSet<PlotPaneRestoreRequest>{r, s, r}.size()), 2);
    EXPECT_EQ((std::unordered_set<PlotPaneRestoreRequest>{r, s, r}.size()), 2u);
}
