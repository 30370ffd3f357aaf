#include "plot/PlotTracePalette.h"

#include <gtest/gtest.h>

using namespace PlotTracePalette;

TEST(PlotTracePalette, NormalizedHex) {
    EXPECT_EQ(normalizedHex(" #3b8f6d\n"), QString("#3B8F6D"));
    EXPECT_EQ(normalizedHex("3b8f6d"), QString("#3B8F6D"));
    for (const char* bad : {"#3b8f6", "#3b8f6d0", "##3b8f6d", "#3b8g6d", ""})
        EXPECT_FALSE(normalizedHex(bad)) << bad;
}

TEST(PlotTracePalette, HexColorsAndRawValue) {
    const QStringList& light = defaultLightHexColors();
    EXPECT_EQ(hexColors("#111111,,nope,#222222", light),
              (QStringList{"#111111", "#222222", "#B8753B", "#B35F73", "#7E69B4"}));
    EXPECT_EQ(hexColors("#000001,#000002,#000003,#000004,#000005,#000006,#000007", light),
              (QStringList{"#000001", "#000002", "#000003", "#000004", "#000005"}));
    EXPECT_EQ(hexColors("", light), light);
    EXPECT_EQ(rawValue({"#abcdef", "nope"}, light),
              QString("#ABCDEF,#497FC2,#B8753B,#B35F73,#7E69B4"));
    // The dark palette's text, stored as the user's, reads back as the dark colours, not as the
    // light ones it would fill up from.
    EXPECT_EQ(hexColors(defaultDarkRawValue(), light), defaultDarkHexColors());
    EXPECT_EQ(hexColors(defaultLightRawValue(), defaultDarkHexColors()), light);
}

// Each appearance draws five traces a user tells apart, and the dark appearance's traces are
// lighter than the light one's, so that each stands out from its own background.
TEST(PlotTracePalette, DefaultTracesStandApartAndOutOfTheirBackground) {
    const QStringList& light = defaultLightHexColors();
    const QStringList& dark = defaultDarkHexColors();
    for (const QStringList* palette : {&light, &dark}) {
        ASSERT_EQ(palette->size(), 5);
        for (int i = 0; i < palette->size(); ++i) {
            EXPECT_EQ(normalizedHex(palette->at(i)), palette->at(i));
            for (int j = 0; j < i; ++j)
                EXPECT_NE(palette->at(i), palette->at(j));
        }
    }
    for (int i = 0; i < light.size(); ++i)
        EXPECT_GT(colorFromHex(dark[i]).lightness(), colorFromHex(light[i]).lightness())
            << dark[i].toStdString() << " over " << light[i].toStdString();
}

TEST(PlotTracePalette, ColorsAndTheirCache) {
    EXPECT_EQ(colorFromHex("nope"), QColor(59, 143, 109));
    EXPECT_EQ(hexString(colorFromHex("#7E69B4")), QString("#7E69B4"));

    const int before = cacheMissCount();
    const auto first = colors("#010203,bad", defaultDarkHexColors());
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[0], QColor(1, 2, 3));
    EXPECT_EQ(first[1], colorFromHex("#82B6F0"));
    colors("#010203,bad", defaultDarkHexColors());
    EXPECT_EQ(cacheMissCount(), before + 1);
    colors("#010203,bad", defaultLightHexColors()); // other defaults: recomputed
    EXPECT_EQ(cacheMissCount(), before + 2);
}
