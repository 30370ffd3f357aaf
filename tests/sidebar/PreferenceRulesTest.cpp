/*
 * Table tests for the pure rules behind the settings window: clamping and rounding, fallbacks for
 * NaN and infinity, hysteresis percentages, theme parsing, the log-scale smoke threshold, the
 * resolution readout, trace-colour lists and favourite-list edits. Each rule is called directly,
 * without any widget or store.
 */
#include "sidebar/PreferenceRules.h"

#include "plot/PlotTracePalette.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace P = PreferenceRules;

TEST(PreferenceRules, ClampTables) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double in;
        double out;
        // std::function lets rules with different parameter types share one table.
        std::function<double(double)> rule;
    };
    // NaN and infinity fall back to each rule's default (window 10, rate 10, delay 0.5, hysteresis
    // 0.25). The exception is precision, where infinity clamps to the 1e6 ceiling.
    const Case cases[] = {
        {"window 2.4", 2.4, 2, P::defaultWindowWrite},
        {"window 2.5", 2.5, 3, P::defaultWindowWrite},
        {"window 0", 0, 1, P::defaultWindowWrite},
        {"window 5000", 5000, 1000, P::defaultWindowWrite},
        {"window nan", NAN, 10, P::defaultWindowWrite},
        {"window read inf", inf, 10, P::defaultWindowRead},
        {"rate 0.5", 0.5, 1, P::sliderRate},
        {"rate 500", 500, 120, P::sliderRate},
        {"rate nan", NAN, 10, P::sliderRate},
        {"delay 0.01", 0.01, 0.05, P::captureDelay},
        {"delay 60", 60, 10, P::captureDelay},
        {"delay inf", inf, 0.5, P::captureDelay},
        {"precision 0", 0, 0.001, P::floatPrecisionRead},
        {"precision 5e6", 5e6, 1e6, P::floatPrecisionRead},
        {"precision inf", inf, 1e6, P::floatPrecisionRead},
        {"hysteresis 0.97", 0.97, 0.95, P::hysteresis},
        {"hysteresis -0.1", -0.1, 0, P::hysteresis},
        {"hysteresis nan", NAN, 0.25, P::hysteresis},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.rule(c.in), c.out) << c.name;
    // A write of NaN returns an empty result, which callers treat as "store nothing".
    EXPECT_FALSE(P::floatPrecisionWrite(NAN)); // refused, never stored
    EXPECT_EQ(P::floatPrecisionWrite(5e6), 1e6);
    EXPECT_EQ(P::scrollback(0), 1);
    EXPECT_EQ(P::scrollback(250000), 100000);
    EXPECT_EQ(P::hysteresisPercentText(0.25), "25%");
    // 0.125 rounds half up to 13%. 0.97 is clamped to 0.95 before formatting, and negatives clamp
    // to 0%.
    EXPECT_EQ(P::hysteresisPercentText(0.125), "13%");
    EXPECT_EQ(P::hysteresisPercentText(0.97), "95%");
    EXPECT_EQ(P::hysteresisPercentText(-0.1), "0%");
    // Matching is case-sensitive: "Dark" is not recognised and falls back to system.
    EXPECT_EQ(P::theme("Dark"), ThemePreference::system);
    EXPECT_EQ(P::theme("dark"), ThemePreference::dark);
}

TEST(PreferenceRules, Smoke) {
    // The position is log10 of the megabytes (log10 1024 = 3.0103). Values under 1 MB and NaN give
    // 0.
    EXPECT_NEAR(P::smokeSliderPosition(1024), 3.0103, 1e-4);
    EXPECT_EQ(P::smokeSliderPosition(0.5), 0);
    EXPECT_EQ(P::smokeSliderPosition(NAN), 0);
    EXPECT_DOUBLE_EQ(P::smokeStoredMegabytes(0), 1);
    // Stored megabytes are 10^position: 2.5 gives 316.2278.
    EXPECT_NEAR(P::smokeStoredMegabytes(2.5), 316.2278, 1e-3);
    EXPECT_DOUBLE_EQ(P::smokeStoredMegabytes(3), 1000);
    EXPECT_DOUBLE_EQ(P::smokeStoredMegabytes(9), 100000);
    // 1000 MB or more reads in GB with two decimals (1024 becomes "1.02 GB"). Less reads in MB
    // with one decimal.
    EXPECT_EQ(P::smokeReadout(1024), "1.02 GB");
    EXPECT_EQ(P::smokeReadout(1), "1.0 MB");
    EXPECT_EQ(P::smokeReadout(P::smokeStoredMegabytes(2.5)), "316.2 MB");
    EXPECT_EQ(P::smokeReadout(100000), "100.00 GB");
    EXPECT_EQ(P::smokeReadout(0.5), "0.5 MB");
    // Huge or broken values saturate rather than overflow.
    EXPECT_EQ(P::smokeThresholdBytes(1e30), std::numeric_limits<std::uint64_t>::max());
    // Zero and NaN become 1,000,000 bytes, and 1e30 saturates at the largest uint64_t.
    EXPECT_EQ(P::smokeThresholdBytes(0), 1'000'000u);
    EXPECT_EQ(P::smokeThresholdBytes(NAN), 1'000'000u);
}

TEST(PreferenceRules, ResolutionReadout) {
    // The locale is set because the readout uses its decimal separator.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(P::resolutionReadout(100), "1.00x");
    EXPECT_EQ(P::resolutionReadout(20), "0.20x");
    EXPECT_EQ(P::resolutionReadout(200), "2.00x");
}

TEST(PreferenceRules, TraceColorWells) {
    const auto& light = PlotTracePalette::defaultLightHexColors();
    // Index 2 is replaced in a one-entry list. The other slots are filled from the light defaults
    // and written as upper-case hex.
    EXPECT_EQ(P::pickTraceColor("#111111", light, 2, QColor(255, 0, 0)),
              "#111111,#497FC2,#FF0000,#B35F73,#7E69B4");
    const QString lower = "#3b8f6d,#497fc2,#b8753b,#b35f73,#7e69b4";
    EXPECT_EQ(P::traceColor(lower, light, 0), QColor("#3B8F6D"));
    EXPECT_FALSE(P::palettesAreDefault(lower, PlotTracePalette::defaultDarkRawValue()));
    EXPECT_TRUE(P::palettesAreDefault(PlotTracePalette::defaultLightRawValue(),
                                      PlotTracePalette::defaultDarkRawValue()));
    // An empty list with an out-of-range index yields the same colour as index 0 of the list
    // above.
    EXPECT_EQ(P::traceColor("", light, 9), QColor("#3B8F6D"));
}

TEST(FavoriteListEdits, Table) {
    const QStringList abc{"a", "b", "c"};
    // Renaming to an entry already present drops the old one instead of duplicating it, and a
    // blank new name removes the entry.
    EXPECT_EQ(FavoriteListEdits::updated(abc, "a", "b"), (QStringList{"b", "c"}));
    EXPECT_EQ(FavoriteListEdits::updated(abc, "c", "a"), (QStringList{"a", "b"}));
    EXPECT_EQ(FavoriteListEdits::updated(abc, "b", "  "), (QStringList{"a", "c"}));
    EXPECT_EQ(FavoriteListEdits::added(abc, " d "), (QStringList{"a", "b", "c", "d"}));
    // Adding an existing entry leaves the list as it was. New entries are trimmed.
    EXPECT_EQ(FavoriteListEdits::added(abc, "b"), abc);
    EXPECT_EQ(FavoriteListEdits::removed(abc, "b"), (QStringList{"a", "c"}));
}
