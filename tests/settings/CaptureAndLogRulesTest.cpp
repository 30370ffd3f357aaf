/*
 * Tests the pure rules behind the capture and log panes. CapturePlotData::make turns a JSON
 * capture reply into points and axis titles. CaptureChartGeometry supplies ranges, ticks, labels
 * and the plot rectangle, and CaptureAutoDelay clamps the pause between automatic captures.
 * CaptureAutoLoop runs the trigger, wait-for-reply and pause cycle through its hooks on a
 * ManualScheduler, and logMessageTime formats log timestamps. The small helpers below build the
 * JSON values these cases feed in.
 */
#include "SettingsTestSupport.h"

#include "settings/CaptureAutoCapture.h"
#include "settings/CapturePlotData.h"
#include "settings/LogMessageTime.h"
#include "tests/support/DecimalLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

JSONValue num(double v) {
    return JSONValue::number(v);
}
// Builds one [x, y] row, the shape each entry of a "points" array must have to become a point.
JSONValue pair(double x, double y) {
    return JSONValue::array({num(x), num(y)});
}
JSONValue object(JSONValue::Object members) {
    return JSONValue::object(std::move(members));
}

// A rejected parse yields no points, so it can be compared with an expected list instead of
// dereferencing an empty optional.
std::vector<PlotPoint> pointsOf(const std::optional<CapturePlotData>& data) {
    return data ? data->points : std::vector<PlotPoint>{};
}

} // namespace

// With no metadata the x title defaults to "x" and both the title and the y title take the name
// passed in.
TEST(CapturePlotData, ParseTable) {
    const JSONValue first =
        object({{"points", JSONValue::array({pair(0, 1), pair(1, 3), pair(2, 2)})}});
    auto data = CapturePlotData::make(first, "T");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->points, (std::vector<PlotPoint>{{0, 1}, {1, 3}, {2, 2}}));
    EXPECT_EQ(data->title, "T");
    EXPECT_EQ(data->xTitle, "x");
    EXPECT_EQ(data->yTitle, "T");

    // A points array of bare numbers rather than pairs gives no data at all.
    EXPECT_FALSE(
        CapturePlotData::make(object({{"points", JSONValue::array({num(1), num(2)})}}), "T"));

    // Rows that are not exactly two numbers are dropped one by one: [1,"a"], [2] and [3,4,5] go,
    // leaving {0,1} and {3,4}.
    data = CapturePlotData::make(
        object({{"points",
                 JSONValue::array({pair(0, 1), JSONValue::array({num(1), JSONValue::string("a")}),
                                   JSONValue::array({num(2)}),
                                   JSONValue::array({num(3), num(4), num(5)})})}}),
        "T");
    EXPECT_EQ(pointsOf(data), (std::vector<PlotPoint>{{0, 1}, {3, 4}}));

    // An empty points array does not count as data, so the "text" member is parsed instead.
    data = CapturePlotData::make(
        object({{"points", JSONValue::array({})}, {"text", JSONValue::string("0 1\n1 2")}}), "T");
    EXPECT_EQ(pointsOf(data), (std::vector<PlotPoint>{{0, 1}, {1, 2}}));

    // Traced line by line: the "#" line and the blank line give nothing, "0\t1.5\r" gives {0,1.5},
    // "1 2 extra" keeps {1,2}, while "2,3 4" and "3 inf" give no point.
    data = CapturePlotData::make(
        object({{"text", JSONValue::string("# t v\n\n0\t1.5\r\n1 2 extra\n2,3 4\n3 inf")}}), "T");
    EXPECT_EQ(pointsOf(data), (std::vector<PlotPoint>{{0, 1.5}, {1, 2}}));

    const JSONValue::Object metadata{{"name", JSONValue::string("Sweep")},
                                     {"units", JSONValue::string("V")},
                                     {"xName", JSONValue::string("t")},
                                     {"xUnits", JSONValue::string("s")}};
    // Metadata names the chart: the name becomes the title, units go in parentheses after it for
    // the y axis, and xName with xUnits gives "t (s)".
    data = CapturePlotData::make(
        object({{"points", first.objectValue()->at("points")}, {"metadata", object(metadata)}}),
        "T");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->title, "Sweep");
    EXPECT_EQ(data->xTitle, "t (s)");
    EXPECT_EQ(data->yTitle, "Sweep (V)");

    // A non-string name and empty units fall back to the passed-in name, with no empty
    // parentheses.
    data = CapturePlotData::make(
        object({{"points", first.objectValue()->at("points")},
                {"metadata", object({{"name", num(3)}, {"units", JSONValue::string("")}})}}),
        "T");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->title, "T");
    EXPECT_EQ(data->yTitle, "T");

    // A number, a string, a bare array, an object lacking both points and text, and a missing
    // value all give nothing.
    for (const auto& value : {num(1), JSONValue::string("x"), JSONValue::array({pair(0, 1)}),
                              object({{"other", num(1)}})})
        EXPECT_FALSE(CapturePlotData::make(value, "T"));
    EXPECT_FALSE(CapturePlotData::make(std::nullopt, "T"));
}

TEST(CaptureChartGeometry, RangesTicksAndLabels) {
    using namespace CaptureChartGeometry;
    // A single value 5 widens to 4..6, equal values 100 give 95..105 at 8%, and 0..100 pads 2% of
    // the span on each side; no finite values give 0..1.
    EXPECT_EQ(paddedRange({5}, 0.02), (Range{4, 6}));
    EXPECT_EQ(paddedRange({100, 100}, 0.08), (Range{95, 105}));
    EXPECT_EQ(paddedRange({0, 100}, 0.02), (Range{-2, 102}));
    EXPECT_EQ(paddedRange({}, 0.02), (Range{0, 1}));
    EXPECT_EQ(paddedRange({std::nan(""), std::numeric_limits<double>::infinity()}, 0.02),
              (Range{0, 1}));

    // A target of 6 over 0..10 gives a step of 2; a zero-width range gives its one value.
    EXPECT_EQ(majorTicks({0, 10}, 6), (std::vector<double>{0, 2, 4, 6, 8, 10}));
    EXPECT_EQ(majorTicks({0, 0}, 4), (std::vector<double>{0}));
    // Repeated addition would give 5.55e-17 near zero; the tick is exactly 0.
    const auto ticks = majorTicks({-0.3, 0.3}, 4);
    EXPECT_NE(std::find(ticks.begin(), ticks.end(), 0.0), ticks.end());
    for (double t : ticks)
        EXPECT_EQ(tickLabel(t).toStdString().find('e'), std::string::npos) << t;
    // Even a target of 200 over a million yields at most 12 ticks.
    EXPECT_LE(majorTicks({0, 1e6}, 200).size(), 12u);

    // The exponent form is every number display's; the others keep their digits, all with the
    // locale's decimal mark.
    const struct {
        double value;
        const char* point;
        const char* comma;
    } labels[] = {{0, "0", "0"},
                  {0.0005, "5.000e-04", "5,000e-04"},
                  {0.00075, "7.500e-04", "7,500e-04"},
                  {0.001, "0.001", "0,001"},
                  {2.5, "2.5", "2,5"},
                  {123.456, "123.5", "123,5"},
                  {9999, "9999", "9999"},
                  {10000, "1.000e+04", "1,000e+04"},
                  {-1.5637e307, "-1.564e+307", "-1,564e+307"}};
    // Each label is checked under both decimal marks; the scope must be entered, or the comparison
    // would run under whichever locale is current.
    for (const DecimalMark mark : {DecimalMark::point, DecimalMark::comma}) {
        DecimalLocaleScope locale(mark);
        ASSERT_TRUE(locale.entered());
        for (const auto& c : labels)
            EXPECT_EQ(tickLabel(c.value).toStdString(),
                      mark == DecimalMark::comma ? c.comma : c.point)
                << decimalMarkName(mark) << " " << c.value;
    }

    // Either side at 120 or less leaves no plot area; at 121 by 121 the margins leave a 40 by 63
    // area at (10, 16).
    EXPECT_FALSE(plotRect(120, 400));
    EXPECT_FALSE(plotRect(400, 120));
    EXPECT_EQ(plotRect(121, 121), QRectF(10, 16, 40, 63));
    EXPECT_EQ(tickTargetCount(63), 2);
    EXPECT_EQ(tickTargetCount(1000), 6);
}

TEST(CaptureAutoDelay, DelayTable) {
    // NaN falls back to 0.5 s; other values are clamped into 0.05..10 s before nanoseconds
    // converts them, so 0.01 gives 0.05 and 25 gives 10.
    EXPECT_EQ(CaptureAutoDelay::effectiveSeconds(std::nan("")), 0.5);
    EXPECT_EQ(CaptureAutoDelay::nanoseconds(std::nan("")), 500'000'000u);
    EXPECT_EQ(CaptureAutoDelay::effectiveSeconds(0.01), 0.05);
    EXPECT_EQ(CaptureAutoDelay::nanoseconds(0.05), 50'000'000u);
    EXPECT_EQ(CaptureAutoDelay::effectiveSeconds(25), 10);
    EXPECT_EQ(CaptureAutoDelay::nanoseconds(25), 10'000'000'000u);
    EXPECT_EQ(CaptureAutoDelay::nanoseconds(0.3), 300'000'000u);
}

namespace {

// A capture setting whose replies the test delivers by raising the counter.
struct LoopFixture {
    ManualScheduler scheduler;
    bool enabled = true;
    bool exists = true;
    std::uint64_t replies = 0;
    double delay = 0.5;
    int triggers = 0;
    bool failNextReply = false;
    CaptureAutoLoop loop{CaptureAutoLoop::Hooks{[this] { return enabled; },
                                                [this]() -> std::optional<RpcInfo> {
                                                    if (!exists)
                                                        return std::nullopt;
                                                    return makeRpc("/", "scope.capture", "capture");
                                                },
                                                [this] { return replies; },
                                                [this](const RpcInfo&) { ++triggers; },
                                                [this] { return delay; }},
                         scheduler};
};

} // namespace

// The loop polls the reply count every 20 ms; once a raised count is seen, it waits the 0.5 s
// delay, so the next trigger comes 520 ms after the reply.
TEST(CaptureAutoLoop, TriggersWaitsForReplyAndPauses) {
    using namespace std::chrono;
    LoopFixture f;
    f.loop.start();
    EXPECT_EQ(f.triggers, 1);
    f.scheduler.advance(seconds(3)); // no reply: keeps polling, no second trigger
    EXPECT_EQ(f.triggers, 1);
    EXPECT_TRUE(f.loop.isRunning());
    f.replies = 1; // the first reply of a setting never answered before
    f.scheduler.advance(milliseconds(20));
    f.scheduler.advance(milliseconds(499));
    EXPECT_EQ(f.triggers, 1);
    f.scheduler.advance(milliseconds(1));
    EXPECT_EQ(f.triggers, 2);
    // A failed reply counts like a successful one: the loop goes on.
    f.replies = 2;
    f.scheduler.advance(milliseconds(520));
    EXPECT_EQ(f.triggers, 3);
}

// Switching off is noticed at the next poll: the loop stops, leaves nothing scheduled, and later
// replies trigger nothing.
TEST(CaptureAutoLoop, SwitchOffEndsWaitWithinOnePoll) {
    using namespace std::chrono;
    LoopFixture f;
    f.loop.start();
    f.scheduler.advance(milliseconds(100));
    f.enabled = false;
    f.scheduler.advance(milliseconds(20));
    EXPECT_FALSE(f.loop.isRunning());
    EXPECT_EQ(f.scheduler.pendingCount(), 0u);
    f.replies = 5;
    f.scheduler.advance(seconds(5));
    EXPECT_EQ(f.triggers, 1);
}

// When the setting hook returns nothing, the loop stops at its next poll without triggering again.
TEST(CaptureAutoLoop, StopsWhenSettingIsGoneAndRestartsAtOnce) {
    using namespace std::chrono;
    LoopFixture f;
    f.loop.start();
    f.replies = 1;
    f.exists = false;
    f.scheduler.advance(seconds(2));
    EXPECT_FALSE(f.loop.isRunning());
    EXPECT_EQ(f.triggers, 1);

    // A restart (new delay, say) triggers at once without waiting for an outstanding reply.
    f.exists = true;
    f.loop.start();
    EXPECT_EQ(f.triggers, 2);
    f.delay = 2;
    f.loop.start();
    EXPECT_EQ(f.triggers, 3);
    f.replies = 2;
    // With a 2 s delay the reply is seen at the 20 ms poll, so the next trigger falls at 2020 ms:
    // none at 2010, one by 2030.
    f.scheduler.advance(milliseconds(20));
    f.scheduler.advance(milliseconds(1990));
    EXPECT_EQ(f.triggers, 3);
    f.scheduler.advance(milliseconds(20));
    EXPECT_EQ(f.triggers, 4);

    // With the switch off a new task ends without triggering.
    f.enabled = false;
    // start checks the switch first, so nothing triggers and the loop does not run.
    f.loop.start();
    EXPECT_EQ(f.triggers, 4);
    EXPECT_FALSE(f.loop.isRunning());
}

TEST(LogMessageTime, Table) {
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00.000"},
        {3600 + 120 + 3.4567, "01:02:03.457"},
        {90000, "25:00:00.000"},
        {360000, "100:00:00.000"},
        {86400, "24:00:00.000"},
        {-5, "00:00:00.000"},
        {std::nan(""), "00:00:00.000"},
        {std::numeric_limits<double>::infinity(), "00:00:00.000"},
        {0.0005, "00:00:00.001"},
        {0.0004, "00:00:00.000"},
        {-0.0004, "00:00:00.000"},
        {2.0004, "00:00:02.000"},
        {2.0005, "00:00:02.001"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(logMessageTime(seconds).toStdString(), text) << seconds;
    // Huge times saturate instead of overflowing.
    EXPECT_EQ(logMessageTime(1e300), logMessageTime(9.3e15));
    EXPECT_FALSE(logMessageTime(1e300).contains('-'));
}
