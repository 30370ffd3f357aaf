#include "core/PlotModel.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

TEST(EnumTexts, ParseWholeTextOnly) {
    EXPECT_EQ(enumFromRaw<PlotMode>(u"timeseries"), PlotMode::timeseries);
    for (const QString text : {"Timeseries", "fft ", "", "FFT"})
        EXPECT_FALSE(enumFromRaw<PlotMode>(text)) << text.toStdString();
    EXPECT_EQ(enumFromRaw<DetrendMethod>(u"quadratic"), DetrendMethod::quadratic);
    EXPECT_FALSE(enumFromRaw<ThemePreference>(u"System"));
}

// The texts that board layouts, defaults and the core's events hold: each case is written as
// its text and read back as itself, and no other text names it.
template <typename Enum>
void expectStoredTexts(const std::vector<std::pair<Enum, const char*>>& expected) {
    ASSERT_EQ(allCases<Enum>().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [value, text] = expected[i];
        SCOPED_TRACE(text);
        EXPECT_EQ(allCases<Enum>()[i], value);
        EXPECT_EQ(rawText(value), QString::fromLatin1(text));
        EXPECT_EQ(enumFromRaw<Enum>(QString::fromLatin1(text)), value);
    }
}

TEST(EnumTexts, EveryCaseIsStoredAndReadAsItsText) {
    expectStoredTexts<PlotMode>({{PlotMode::timeseries, "timeseries"}, {PlotMode::fft, "fft"}});
    expectStoredTexts<VerticalAxisMode>(
        {{VerticalAxisMode::independent, "independent"}, {VerticalAxisMode::shared, "shared"}});
    expectStoredTexts<DetrendMethod>({{DetrendMethod::none, "none"},
                                      {DetrendMethod::mean, "mean"},
                                      {DetrendMethod::linear, "linear"},
                                      {DetrendMethod::quadratic, "quadratic"}});
    expectStoredTexts<DecimationMethod>(
        {{DecimationMethod::none, "none"}, {DecimationMethod::fpcs, "fpcs"}});
    expectStoredTexts<ExportFormat>({{ExportFormat::csv, "csv"}, {ExportFormat::hdf5, "hdf5"}});
    expectStoredTexts<ThemePreference>({{ThemePreference::system, "system"},
                                        {ThemePreference::dark, "dark"},
                                        {ThemePreference::light, "light"}});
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

// Two view configurations differ as soon as one field does (a changed pane is sent to the core
// and saved), and then hash apart too; a NaN window never equals anything.
TEST(ViewConfig, EqualityCoversEveryFieldAndNaNNeverEquals) {
    const ViewConfig a;
    EXPECT_EQ(a, ViewConfig{});
    const std::pair<const char*, std::function<void(ViewConfig&)>> changes[] = {
        {"mode", [](ViewConfig& c) { c.mode = PlotMode::fft; }},
        {"windowSeconds", [](ViewConfig& c) { c.windowSeconds = 2.5; }},
        {"resolutionMultiplier", [](ViewConfig& c) { c.resolutionMultiplier = 50; }},
        {"plotWidthPixels", [](ViewConfig& c) { c.plotWidthPixels = 640; }},
        {"decimationMethod", [](ViewConfig& c) { c.decimationMethod = DecimationMethod::none; }},
        {"detrend", [](ViewConfig& c) { c.detrend = DetrendMethod::linear; }},
        {"fftLogX", [](ViewConfig& c) { c.fftLogX = false; }},
        {"fftLogY", [](ViewConfig& c) { c.fftLogY = false; }},
    };
    for (const auto& [field, change] : changes) {
        SCOPED_TRACE(field);
        ViewConfig b = a;
        change(b);
        EXPECT_NE(a, b);
        EXPECT_NE(qHash(a), qHash(b));
        EXPECT_EQ((QSet<ViewConfig>{a, b}.size()), 2);
    }
    ViewConfig n = a, m = a;
    n.windowSeconds = m.windowSeconds = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(n, m);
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
    // A pane that lacks one of the columns is another pane.
    EXPECT_EQ((std::unordered_set<PlotPaneSelection>{p, q, {1, a, {{"/", 2, 0}}}}.size()), 2u);

    // A restore request's columns are a list: the order counts.
    const PlotPaneRestoreRequest r{a, {{"/", 1, 0}, {"/", 1, 1}}};
    const PlotPaneRestoreRequest s{a, {{"/", 1, 1}, {"/", 1, 0}}};
    EXPECT_EQ(qHash(r), qHash(PlotPaneRestoreRequest{a, {{"/", 1, 0}, {"/", 1, 1}}}));
    EXPECT_EQ((QSet<PlotPaneRestoreRequest>{r, s, r}.size()), 2);
    EXPECT_EQ((std::unordered_set<PlotPaneRestoreRequest>{r, s, r}.size()), 2u);
}
