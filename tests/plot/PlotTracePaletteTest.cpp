#include "plot/PlotTracePalette.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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

// A palette text's colours, filled up from the defaults given. The answer kept from the call
// before is given again only for the same text and the same defaults: the same text with the
// other appearance's defaults fills up from those, also while other threads ask for other
// palettes meanwhile.
TEST(PlotTracePalette, ColorsAndTheirCache) {
    EXPECT_EQ(colorFromHex("nope"), QColor(59, 143, 109));
    EXPECT_EQ(hexString(colorFromHex("#7E69B4")), QString("#7E69B4"));

    const std::vector<QColor> darkFilled{QColor(1, 2, 3), colorFromHex("#82B6F0"),
                                         colorFromHex(defaultDarkHexColors()[2]),
                                         colorFromHex(defaultDarkHexColors()[3]),
                                         colorFromHex(defaultDarkHexColors()[4])};
    const std::vector<QColor> lightFilled{QColor(1, 2, 3), colorFromHex("#497FC2"),
                                          colorFromHex("#B8753B"), colorFromHex("#B35F73"),
                                          colorFromHex("#7E69B4")};
    EXPECT_EQ(colors("#010203,bad", defaultDarkHexColors()), darkFilled);
    EXPECT_EQ(colors("#010203,bad", defaultDarkHexColors()), darkFilled);
    EXPECT_EQ(colors("#010203,bad", defaultLightHexColors()), lightFilled);
    EXPECT_EQ(colors("#010203,#040506", defaultLightHexColors())[1], QColor(4, 5, 6));
    EXPECT_EQ(colors("#010203,bad", defaultDarkHexColors()), darkFilled);

    std::atomic<int> wrong = 0;
    std::vector<std::thread> painters;
    for (int t = 0; t < 4; ++t)
        painters.emplace_back([&, t] {
            const bool dark = t % 2 == 0;
            const auto& defaults = dark ? defaultDarkHexColors() : defaultLightHexColors();
            for (int i = 0; i < 2000; ++i)
                if (colors("#010203,bad", defaults) != (dark ? darkFilled : lightFilled))
                    ++wrong;
        });
    for (std::thread& painter : painters)
        painter.join();
    EXPECT_EQ(wrong, 0);
}
