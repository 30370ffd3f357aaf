#include "SettingsTestSupport.h"

#include "settings/RPCSliderConfiguration.h"
#include "settings/SliderRules.h"
#include "settings/SliderSendLimiter.h"
#include "settings/SliderTicks.h"

#include <QLocale>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Kind = SliderTickMark::Kind;

QString plainLabel(double v, int extra) {
    return QString::number(v, 'g', 4 + extra);
}
QString integerLabel(double v, int) {
    return QString::number(std::round(v), 'f', 0);
}
QString groupedLabel(double v, int) {
    return QLocale(QLocale::English).toString(qlonglong(std::llround(v)));
}

std::vector<double> valuesOf(const std::vector<SliderTickMark>& ticks, Kind kind) {
    std::vector<double> out;
    for (const auto& t : ticks) {
        if (t.kind == kind)
            out.push_back(t.value);
    }
    return out;
}

std::vector<double> labelledValues(const std::vector<SliderTickMark>& ticks) {
    std::vector<double> out;
    for (const auto& t : ticks) {
        if (t.label)
            out.push_back(t.value);
    }
    return out;
}

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << "at " << i;
}

} // namespace

TEST(SliderTicks, SegmentCounts) {
    const std::pair<double, int> cases[] = {{100, 1},  {300, 4},   {333, 5},   {484, 8},
                                            {800, 15}, {1200, 23}, {2000, 36}, {5000, 36}};
    for (const auto& [width, count] : cases)
        EXPECT_EQ(SliderTicks::targetMajorSegmentCount(width), count) << width;
}

TEST(SliderTicks, TickTables) {
    // 0...10 at T = 300: majors 0, 5, 10 all labelled; 18 minors every 0.5.
    auto ticks = SliderTicks::sliderTicks(0, 10, 300, plainLabel);
    expectNear(valuesOf(ticks, Kind::major), {0, 5, 10});
    expectNear(labelledValues(ticks), {0, 5, 10});
    EXPECT_EQ(valuesOf(ticks, Kind::minor).size(), 18u);
    EXPECT_DOUBLE_EQ(valuesOf(ticks, Kind::minor)[0], 0.5);

    // 0...10 at T = 100: majors 0 and 10, minor step 1.
    ticks = SliderTicks::sliderTicks(0, 10, 100, plainLabel);
    expectNear(valuesOf(ticks, Kind::major), {0, 10});
    expectNear(valuesOf(ticks, Kind::minor), {1, 2, 3, 4, 5, 6, 7, 8, 9});

    // -5...5 at T = 300: zero is a major.
    ticks = SliderTicks::sliderTicks(-5, 5, 300, plainLabel);
    expectNear(valuesOf(ticks, Kind::major), {-5, 0, 5});

    // 0...3.3 at T = 484: step 0.5; the last value is labelled despite the gap.
    ticks = SliderTicks::sliderTicks(0, 3.3, 484, plainLabel);
    expectNear(valuesOf(ticks, Kind::major), {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.3});
    expectNear(labelledValues(ticks), {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.3});

    // 0.1...0.7 at T = 300: step 0.2; 0.2 crowds 0.1; 0.7 is labelled as the last.
    ticks = SliderTicks::sliderTicks(0.1, 0.7, 300, plainLabel);
    expectNear(valuesOf(ticks, Kind::major), {0.1, 0.2, 0.4, 0.6, 0.7});
    expectNear(labelledValues(ticks), {0.1, 0.4, 0.6, 0.7});

    // 0...1 of an integer setting (value step 1): ticks only where the values are, both
    // labelled, none between.
    ticks = SliderTicks::sliderTicks(0, 1, 300, integerLabel, 1.0);
    expectNear(valuesOf(ticks, Kind::major), {0, 1});
    expectNear(labelledValues(ticks), {0, 1});
    EXPECT_TRUE(valuesOf(ticks, Kind::minor).empty());

    // No ticks for an empty span or a track that is not finite.
    EXPECT_TRUE(SliderTicks::sliderTicks(3, 3, 300, plainLabel).empty());
    EXPECT_TRUE(SliderTicks::sliderTicks(0, 1, std::numeric_limits<double>::infinity(), plainLabel)
                    .empty());
}

// Given the drawn width of the texts, a label whose text would touch that of an end's label
// beside it gives way; short texts keep every label of the gap rule, and the ends keep theirs.
TEST(SliderTicks, EndLabelsKeepTheirTextsClearOfTheirNeighbours) {
    // The labelled values, given texts of that many points a character (none: the gap alone).
    const auto labelled = [](double lower, double upper, double trackWidth,
                             const SliderTicks::LabelFormatter& formatter,
                             std::optional<double> valueStep, std::optional<double> perCharacter) {
        SliderTicks::TextWidth textWidth;
        if (perCharacter)
            textWidth = [=](const QString& text) { return *perCharacter * double(text.size()); };
        return labelledValues(
            SliderTicks::sliderTicks(lower, upper, trackWidth, formatter, valueStep, textWidth));
    };
    const auto none = std::nullopt;

    // 0...3.3 at T = 484: short texts keep every label ("3" ends 20 points before "3.3"
    // begins); long ones drop 3 ("3" over 442...454, "3.3" over 456...492), not the end.
    expectNear(labelled(0, 3.3, 484, plainLabel, none, 6), {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.3});
    expectNear(labelled(0, 3.3, 484, plainLabel, none, 12), {0, 0.5, 1, 1.5, 2, 2.5, 3.3});
    expectNear(labelled(0.1, 0.7, 300, plainLabel, none, 6), {0.1, 0.4, 0.6, 0.7});

    // An i16 setting's whole range in the tray of a new window (T = 959): the gap alone labels
    // 30000, 41 points before 32767, whose label ends at its tick ("30,00032,767").
    const std::vector<double> wholeI16 = {-32768, -25000, -20000, -15000, -10000, -5000, 0,
                                          5000,   10000,  15000,  20000,  25000,  32767};
    std::vector<double> withThirties = wholeI16;
    withThirties.insert(withThirties.end() - 1, 30000);
    expectNear(labelled(-32768, 32767, 959, groupedLabel, 1.0, none), withThirties);
    expectNear(labelled(-32768, 32767, 959, groupedLabel, 1.0, 7), wholeI16);

    // Wider (T = 1284), the gap alone labels -30000 too, 54 points after -32768, whose label
    // begins at its tick ("-32,768" over 8...57, "-30,000" over 38...87).
    withThirties.insert(withThirties.begin() + 1, -30000);
    expectNear(labelled(-32768, 32767, 1284, groupedLabel, 1.0, none), withThirties);
    expectNear(labelled(-32768, 32767, 1284, groupedLabel, 1.0, 7), wholeI16);
}

// Texts wider than a label's 48-point frame (numbers too large to write out, in a font that wide
// or wider): every label's text stays inside the slider, the ends keep theirs, and of any two
// that would touch the later one gives way, also between two labels that are not the ends.
TEST(SliderTicks, WideLabelTextsStayApartAndInside) {
    const double largest = double(std::numeric_limits<float>::max());
    for (const double perCharacter : {6.0, 9.0, 16.0}) {
        for (const double trackWidth : {484.0, 1254.0}) {
            SCOPED_TRACE(std::to_string(perCharacter) + " a character, track " +
                         std::to_string(trackWidth));
            const SliderTicks::TextWidth textWidth = [=](const QString& text) {
                return perCharacter * double(text.size());
            };
            const auto ticks =
                SliderTicks::sliderTicks(-largest, largest, trackWidth, plainLabel, {}, textWidth);
            const SliderTrackMetrics metrics{trackWidth + 16};
            std::vector<std::pair<double, double>> spans;
            for (const SliderTickMark& tick : ticks)
                if (tick.label)
                    spans.push_back(metrics.labelTextSpan(tick.value, -largest, largest,
                                                          textWidth(*tick.label)));
            const auto labelled = labelledValues(ticks);
            ASSERT_GE(labelled.size(), 2u);
            EXPECT_EQ(labelled.front(), -largest);
            EXPECT_EQ(labelled.back(), largest);
            for (std::size_t i = 0; i < spans.size(); ++i) {
                EXPECT_GE(spans[i].first, 0) << "label " << i;
                EXPECT_LE(spans[i].second, metrics.width) << "label " << i;
                if (i > 0) {
                    EXPECT_GE(spans[i].first - spans[i - 1].second, 4)
                        << "labels " << i - 1 << " and " << i;
                }
            }
        }
    }
}

// Every tick of a slider stands at a place of its own, in order, with an identity of its own.
TEST(SliderTicks, TicksAreStrictlyOrdered) {
    for (double width : {50.0, 300.0, 700.0, 3000.0}) {
        const auto ticks = SliderTicks::sliderTicks(-7.3, 123.1, width, plainLabel);
        QSet<QString> identities;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            if (i > 0) {
                EXPECT_LT(ticks[i - 1].value, ticks[i].value) << width;
            }
            EXPECT_FALSE(identities.contains(ticks[i].id())) << width;
            identities.insert(ticks[i].id());
        }
    }
}

TEST(SliderTicks, SnappingAndGeometry) {
    const SliderTrackMetrics metrics{316}; // T = 300
    EXPECT_DOUBLE_EQ(SliderTicks::snappedValue(-20, metrics, 0, 10, 1.0), 0);
    EXPECT_DOUBLE_EQ(SliderTicks::snappedValue(400, metrics, 0, 10, 1.0), 10);
    EXPECT_DOUBLE_EQ(SliderTicks::snappedValue(8 + 0.37 * 300, metrics, 0, 10, 1.0), 4);
    EXPECT_DOUBLE_EQ(SliderTicks::snappedValue(200, metrics, 3, 3, std::nullopt), 3);
    // A lower end that is not a multiple of the step stays reachable.
    EXPECT_DOUBLE_EQ(SliderTicks::snappedValue(0, metrics, 0.4, 10, 1.0), 0.4);
    EXPECT_DOUBLE_EQ(SliderTicks::snappedValue(400, metrics, 0, 9.6, 1.0), 9.6);

    EXPECT_DOUBLE_EQ(metrics.x(3, 3, 3), 8);
    EXPECT_DOUBLE_EQ(metrics.x(std::nan(""), 0, 10), 8);
    EXPECT_DOUBLE_EQ(metrics.x(std::numeric_limits<double>::infinity(), 0, 10), 308);
    EXPECT_DOUBLE_EQ(metrics.x(-std::numeric_limits<double>::infinity(), 0, 10), 8);
    EXPECT_EQ(metrics.labelAlignment(0, 0, 10), SliderTrackMetrics::LabelAlignment::leading);
    EXPECT_EQ(metrics.labelAlignment(10, 0, 10), SliderTrackMetrics::LabelAlignment::trailing);
    EXPECT_DOUBLE_EQ(metrics.labelFrameX(0, 0, 10), 32);
    EXPECT_DOUBLE_EQ(metrics.labelFrameX(10, 0, 10), 284);
    EXPECT_DOUBLE_EQ(metrics.labelFrameX(5, 0, 10), 158);
}

// A tick's identity tells it from every other tick by its kind and value alone, however close
// two values are (0.1 + 0.2 is not 0.3); its label plays no part. Equal ticks hash alike, the one
// at -0 as the one at 0.
TEST(SliderTicks, TickIdentity) {
    const auto tick = [](double value, Kind kind, std::optional<QString> label = std::nullopt) {
        return SliderTickMark{value, std::move(label), kind};
    };
    EXPECT_NE(tick(0.1 + 0.2, Kind::minor).id(), tick(0.3, Kind::minor).id());
    EXPECT_NE(tick(1e-05, Kind::major).id(), tick(1.00000000000001e-05, Kind::major).id());
    EXPECT_NE(tick(5, Kind::major).id(), tick(5, Kind::minor).id());
    EXPECT_EQ(tick(5, Kind::major, QStringLiteral("5")).id(), tick(5, Kind::major).id());
    EXPECT_EQ(tick(0.25, Kind::minor).id(), tick(0.25, Kind::minor).id());
    EXPECT_EQ(tick(0.0, Kind::minor), tick(-0.0, Kind::minor));
    EXPECT_EQ(qHash(tick(0.0, Kind::minor)), qHash(tick(-0.0, Kind::minor)));
}

TEST(RPCSliderConfiguration, IdentityEqualityAndHash) {
    RPCSliderConfiguration a{"/", "gain", 0, 10, std::nullopt, false, true};
    RPCSliderConfiguration b = a;
    b.maximumEdited = true;
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    RPCSliderConfiguration negativeZero = a;
    negativeZero.minimum = -0.0;
    EXPECT_EQ(a, negativeZero);
    EXPECT_EQ(qHash(a), qHash(negativeZero));
    RPCSliderConfiguration emptyName = a;
    emptyName.maximumRPCName = QString();
    EXPECT_NE(a, emptyName);
}

TEST(RPCSliderConfiguration, NewSliderRange) {
    auto gain = makeRpc("/", "gain", "f32", true, true, JSONValue::number(42));
    auto companion = makeRpc("/", "gain.max", "f32", true, true, JSONValue::number(50));
    auto made = RPCSliderConfiguration::make(gain, &companion);
    EXPECT_EQ(made.maximum, 50);
    EXPECT_EQ(made.maximumRPCName, QString("gain.max"));
    made = RPCSliderConfiguration::make(gain, nullptr);
    EXPECT_EQ(made.maximum, 100);
    EXPECT_FALSE(made.maximumRPCName.has_value());
    gain.value = JSONValue::number(1e308);
    made = RPCSliderConfiguration::make(gain, nullptr);
    EXPECT_TRUE(std::isfinite(made.maximum));
    gain.value = JSONValue::number(0);
    EXPECT_EQ(RPCSliderConfiguration::make(gain, nullptr).maximum, 1);
}

// The power-of-ten rule stops at the largest value the setting's type can hold.
TEST(RPCSliderConfiguration, NewSliderRangeStaysWithinTheType) {
    struct Case {
        const char* argType;
        double value;
        std::optional<double> companion;
        double maximum;
    };
    const Case cases[] = {
        {"u8", 188, std::nullopt, 255},
        {"u8", 5, std::nullopt, 10},
        {"u8", 188, 300, 255},
        {"i8", -120, std::nullopt, 127},
        {"i8", -100, std::nullopt, 100},
        {"u16", 60000, std::nullopt, 65535},
        {"i16", 20000, std::nullopt, 32767},
        {"u32", 3e9, std::nullopt, 4294967295.0},
        {"i32", 2e9, std::nullopt, 2147483647.0},
        {"u64<le>", 1.2e19, std::nullopt, 18446744073709549568.0},
        {"i64", 5e18, std::nullopt, 9223372036854774784.0},
        {"f32", 3e38, std::nullopt, double(std::numeric_limits<float>::max())},
        {"f64", 3e38, std::nullopt, 1e39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.argType) + " " + std::to_string(c.value));
        const auto rpc = makeRpc("/", "s", c.argType, true, true, JSONValue::number(c.value));
        std::optional<RpcInfo> companion;
        if (c.companion)
            companion =
                makeRpc("/", "s.max", c.argType, true, true, JSONValue::number(*c.companion));
        const auto made = RPCSliderConfiguration::make(rpc, companion ? &*companion : nullptr);
        EXPECT_EQ(made.maximum, c.maximum);
    }
}

// Typed bounds and a live companion maximum stay inside what the setting's type can hold, as
// a new range does; a minimum typed at the type's largest value leaves an empty range there.
TEST(SliderRules, BoundsStayWithinTheType) {
    struct Case {
        const char* argType;
        double typedMinimum;
        double typedMaximum;
        double minimum;
        double maximum;
    };
    const double floatMax = double(std::numeric_limits<float>::max());
    const Case cases[] = {
        {"i16", -40000, 40000, -32768, 32767},
        {"u8", -5, 300, 0, 255},
        {"i64", -1e19, 1e19, -0x1p63, 9223372036854774784.0},
        {"f32", -1e39, 1e39, -floatMax, floatMax},
        {"f64", -1e300, 1e300, -1e300, 1e300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argType);
        const auto limits = SliderValueLimits::ofType(c.argType);
        RPCSliderConfiguration slider{"/", "s", 0, 10, std::nullopt, false, true};
        SliderRules::applyTypedMinimum(slider, c.typedMinimum, std::nullopt, limits);
        SliderRules::applyTypedMaximum(slider, c.typedMaximum, std::nullopt, limits);
        EXPECT_EQ(slider.minimum, c.minimum);
        EXPECT_EQ(SliderRules::effectiveMaximum(slider, std::nullopt, limits), c.maximum);
    }
    const auto i16 = SliderValueLimits::ofType("i16");
    RPCSliderConfiguration companion{"/", "s", 0, 10, QString("s.max"), false, true};
    EXPECT_EQ(SliderRules::effectiveMaximum(companion, 40000, i16), 32767);
    // A minimum at or past the top stops below it: Max stays above Min.
    RPCSliderConfiguration top{"/", "s", 0, 10, std::nullopt, false, true};
    SliderRules::applyTypedMinimum(top, 40000, std::nullopt, i16);
    EXPECT_EQ(top.minimum, 32766);
    EXPECT_EQ(SliderRules::effectiveMaximum(top, std::nullopt, i16), 32767);
}

TEST(SliderRules, CompanionMaximum) {
    RPCSliderConfiguration c{"/", "gain", 0, 10, QString("gain.max"), false, true};
    EXPECT_EQ(SliderRules::effectiveMaximum(c, 50.0), 50);
    EXPECT_EQ(SliderRules::effectiveMaximum(c, 80.0), 80);
    SliderRules::applyTypedMaximum(c, 20, 80.0);
    EXPECT_EQ(SliderRules::effectiveMaximum(c, 80.0), 20);
    EXPECT_TRUE(c.maximumEdited);
    // A non-finite typed maximum stores the maximum shown.
    SliderRules::applyTypedMaximum(c, std::numeric_limits<double>::infinity(), 80.0);
    EXPECT_EQ(c.maximum, 20);

    RPCSliderConfiguration plain{"/", "gain", 0, 10, std::nullopt, false, true};
    SliderRules::applyTypedMinimum(plain, 15, std::nullopt);
    EXPECT_EQ(SliderRules::effectiveMaximum(plain, std::nullopt), 16);
    EXPECT_EQ(plain.maximum, 10);
    EXPECT_FALSE(plain.maximumEdited);
    SliderRules::applyTypedMinimum(plain, 5, std::nullopt);
    EXPECT_EQ(SliderRules::effectiveMaximum(plain, std::nullopt), 10);
    SliderRules::applyTypedMinimum(plain, std::nan(""), std::nullopt);
    EXPECT_EQ(plain.minimum, 5);
    // Where adding 1 no longer changes the number, the maximum is forced and marked edited.
    SliderRules::applyTypedMinimum(plain, 1e300, std::nullopt);
    EXPECT_TRUE(plain.maximumEdited);
    EXPECT_TRUE(std::isfinite(plain.maximum));
}

TEST(SliderRules, NumberTexts) {
    const auto unsignedRpc = makeRpc("/", "count", "u16");
    const auto signedRpc = makeRpc("/", "offset", "i16");
    const auto floatRpc = makeRpc("/", "gain", "f64");
    EXPECT_EQ(SliderRules::argumentText(-0.6, unsignedRpc), "0");
    EXPECT_EQ(SliderRules::argumentText(2.5, signedRpc), "3");
    EXPECT_EQ(SliderRules::argumentText(-2.5, signedRpc), "-3");
    EXPECT_EQ(SliderRules::argumentText(-0.4, signedRpc), "0");
    EXPECT_EQ(SliderRules::argumentText(0.1, floatRpc), "0.10000000000000001");
    EXPECT_EQ(SliderRules::valueText(-0.2, signedRpc), "0");
    EXPECT_EQ(SliderRules::valueText(5, floatRpc), "5.000");
    EXPECT_EQ(SliderRules::clampToRange(std::nan(""), 2, 9), 2);
    EXPECT_EQ(SliderRules::quantized(-0.6, unsignedRpc), 0);
}

TEST(SliderRules, RateTable) {
    using namespace std::chrono;
    const std::pair<double, nanoseconds> cases[] = {
        {0, seconds(1)},
        {-5, seconds(1)},
        {1, seconds(1)},
        {10, milliseconds(100)},
        {500, nanoseconds(8'333'333)},
        {std::nan(""), milliseconds(100)},
        {std::numeric_limits<double>::infinity(), milliseconds(100)},
    };
    for (const auto& [rate, interval] : cases)
        EXPECT_EQ(SliderRules::sendInterval(rate), interval) << rate;
}

TEST(SliderSendLimiter, HeldSendKeepsItsDeadline) {
    using namespace std::chrono;
    ManualScheduler scheduler;
    scheduler.advance(seconds(5)); // a quiet period
    SliderSendLimiter limiter(scheduler);
    std::vector<std::pair<int, long long>> sent; // value, ms since the first move
    const auto start = scheduler.now();
    auto move = [&](int value) {
        limiter.submit(
            [&, value] {
                sent.emplace_back(value,
                                  duration_cast<milliseconds>(scheduler.now() - start).count());
            },
            false, milliseconds(100));
    };
    move(1);
    scheduler.advance(milliseconds(30));
    move(2);
    scheduler.advance(milliseconds(30));
    move(3);
    scheduler.advance(milliseconds(100));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], std::make_pair(1, 0LL));
    EXPECT_EQ(sent[1], std::make_pair(3, 100LL));
}

TEST(SliderSendLimiter, ForcedSendCancelsHeldSend) {
    using namespace std::chrono;
    ManualScheduler scheduler;
    SliderSendLimiter limiter(scheduler);
    std::vector<int> sent;
    limiter.submit([&] { sent.push_back(1); }, false, milliseconds(100));
    scheduler.advance(milliseconds(20));
    limiter.submit([&] { sent.push_back(2); }, false, milliseconds(100));
    EXPECT_TRUE(limiter.hasHeldSend());
    scheduler.advance(milliseconds(30)); // release 50 ms after the send
    limiter.submit([&] { sent.push_back(3); }, true, milliseconds(100));
    scheduler.advance(seconds(1));
    EXPECT_EQ(sent, (std::vector<int>{1, 3}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // A limiter that goes away drops its held send.
    {
        SliderSendLimiter shortLived(scheduler);
        shortLived.submit([&] { sent.push_back(4); }, false, milliseconds(100));
        shortLived.submit([&] { sent.push_back(5); }, false, milliseconds(100));
    }
    scheduler.advance(seconds(1));
    EXPECT_EQ(sent, (std::vector<int>{1, 3, 4}));
}
