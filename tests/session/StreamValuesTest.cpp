#include "SessionTestSupport.h"

#include "session/BridgeEventProfiler.h"

#include <cmath>
#include <limits>

namespace {

class StreamValues : public SessionTest {
protected:
    const ColumnKey ax = key("/", 1, 0);
    const ColumnKey ay = key("/", 1, 1);

    BridgeClient& withDevice() {
        BridgeClient& s = started();
        s.handleMetadataDevices(MetadataEvent{
            {device("/", "Board",
                    {stream(1, "imu", {column("/", 1, 0, "ax"), column("/", 1, 1, "ay")})})}});
        return s;
    }
    void values(std::vector<StreamValueEvent> list) {
        client->handleStreamValuesEvent(StreamValuesEvent{std::move(list)}, {});
    }
    std::optional<double> shown(std::size_t column) const {
        return client->devices()[0].streams[0].columns[column].displayValue;
    }
};

} // namespace

TEST_F(StreamValues, FirstValueIsShownAtOnceThenSmoothed) {
    BridgeClient& s = withDevice();
    values({{ax, 0}});
    EXPECT_EQ(shown(0), 0.0);
    scheduler.advanceSeconds(0.1);
    values({{ax, 1}});
    EXPECT_EQ(shown(0), 0.0) << "within 0.2 s the write waits";
    scheduler.advanceSeconds(0.1);
    ASSERT_TRUE(shown(0));
    EXPECT_NEAR(*shown(0), 1 - std::exp(-0.25), 1e-12);
    (void)s;
}

// A saved log's values at a new playback position are the log's own: nothing of the old
// position is blended into them, however soon after the seek they arrive.
TEST_F(StreamValues, AfterASeekTheLogsValuesShowAsTheyAre) {
    BridgeClient& s = withDevice();
    s.handlePlaybackEvent(PlaybackEvent{0, 100, 100, {}, {}});
    values({{ax, 0}, {ay, 1}});
    scheduler.advanceSeconds(1);
    for (const double position : {40.0, 70.0}) {
        s.setPlaybackPosition(position);
        scheduler.advanceSeconds(0.05);
        values({{ax, 22099 + position}, {ay, 3}});
        scheduler.advanceSeconds(0.2);
        EXPECT_EQ(shown(0), 22099 + position);
        EXPECT_EQ(shown(1), 3.0);
    }
}

TEST_F(StreamValues, ReadoutsChangeAtMostFiveTimesASecond) {
    BridgeClient& s = withDevice();
    std::vector<double> writes;
    QObject::connect(&s, &BridgeClient::devicesChanged,
                     [&] { writes.push_back(scheduler.nowSeconds()); });
    for (int i = 0; i < 20; ++i) { // every 50 ms for one second
        values({{ax, double(i)}});
        scheduler.advanceSeconds(0.05);
    }
    ASSERT_GE(writes.size(), 5u);
    for (std::size_t i = 1; i < writes.size(); ++i)
        EXPECT_GE(writes[i] - writes[i - 1], 0.2 - 1e-9) << i;
    EXPECT_LE(scheduler.pendingCount(), 2u); // one write, and the check for values that stay
}

TEST_F(StreamValues, SameColumnTwiceAndNonFiniteValues) {
    withDevice();
    values({{ax, 5}});
    scheduler.advanceSeconds(1);
    values({{ax, 1}, {ax, 2}});
    EXPECT_EQ(shown(0), 2.0) << "the second occurrence has dt 0: taken raw";
    scheduler.advanceSeconds(1);
    values({{ax, std::numeric_limits<double>::infinity()}});
    EXPECT_EQ(shown(0), std::numeric_limits<double>::infinity());
    scheduler.advanceSeconds(1);
    values({{ax, 3}});
    EXPECT_EQ(shown(0), 3.0);
}

TEST_F(StreamValues, UnknownColumnsAndUnchangedFlushes) {
    BridgeClient& s = withDevice();
    values({{ax, 1}});
    scheduler.advanceSeconds(1);
    QSignalSpy devicesChanged(&s, &BridgeClient::devicesChanged);
    values({{key("/9", 7, 7), 4}});
    EXPECT_EQ(devicesChanged.count(), 0) << "nothing shown changed";
    // The flush still counted as a publication: the next event within 0.2 s waits.
    scheduler.advanceSeconds(0.1);
    values({{ay, 2}});
    EXPECT_EQ(devicesChanged.count(), 0);
    scheduler.advanceSeconds(0.1);
    EXPECT_EQ(devicesChanged.count(), 1);
}

// Disconnecting ends the stream: the scheduled write goes, and the read-outs, which stay with
// the devices, show what each column last sent rather than a value on the way to it.
TEST_F(StreamValues, DisconnectLeavesTheLastValuesSent) {
    BridgeClient& s = withDevice();
    values({{ax, 1}, {ay, 5}});
    scheduler.advanceSeconds(0.05);
    values({{ax, 2}, {ay, 5}});
    s.disconnectDevice();
    EXPECT_EQ(shown(0), 2.0);
    EXPECT_EQ(shown(1), 5.0);
    QSignalSpy devicesChanged(&s, &BridgeClient::devicesChanged);
    scheduler.advanceSeconds(5);
    EXPECT_EQ(devicesChanged.count(), 0) << "nothing scheduled outlives the connection";
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// Smoothed while values arrive, a read-out settles on the value the device last sent once
// that value stays: when the stream stops (a counter that sent 49 reads 49, not 25.433), and
// when a column keeps sending one value (a released button reads 0, never 8.26e-06).
TEST_F(StreamValues, ReadoutsSettleOnTheLastValueSent) {
    struct Case {
        const char* name;
        std::vector<double> sent; // one value every 50 ms on ax
        bool keepsSending;        // the last value again every 50 ms afterwards
    };
    const Case cases[] = {
        {"counter that stops", {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 49}, false},
        {"button released and held", {1, 1, 1, 1, 1, 0}, true},
        {"button pressed, then the stream stops", {0, 0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeClient& s = withDevice();
        for (const double v : c.sent) {
            values({{ax, v}});
            scheduler.advanceSeconds(0.05);
        }
        scheduler.advanceSeconds(0.2);
        ASSERT_TRUE(shown(0));
        EXPECT_NE(*shown(0), c.sent.back()) << "smoothed while values arrive";
        for (int i = 0; i < 60; ++i) { // three seconds
            if (c.keepsSending)
                values({{ax, c.sent.back()}});
            scheduler.advanceSeconds(0.05);
        }
        EXPECT_EQ(shown(0), c.sent.back());
        s.disconnectDevice();
    }
}

TEST_F(StreamValues, EmptyEventWritesPendingValues) {
    BridgeClient& s = withDevice();
    values({{ax, 1}});
    scheduler.advanceSeconds(0.05);
    values({{ax, 2}});
    const auto before = s.connectionProgress();
    scheduler.advanceSeconds(0.01);
    values({});
    EXPECT_EQ(s.connectionProgress(), before);
    scheduler.advanceSeconds(0.3);
    ASSERT_TRUE(shown(0));
    EXPECT_GT(*shown(0), 1.0);
}

TEST(EventProfiler, Switch) {
    EXPECT_TRUE(BridgeEventProfiler::isEnabled(QStringLiteral("YES")));
    EXPECT_TRUE(BridgeEventProfiler::isEnabled(QStringLiteral("On")));
    EXPECT_FALSE(BridgeEventProfiler::isEnabled(QStringLiteral(" yes")));
    EXPECT_FALSE(BridgeEventProfiler::isEnabled(std::nullopt));
    EXPECT_FALSE(BridgeEventProfiler::isEnabled(QStringLiteral("2")));
}

TEST(EventProfiler, OneLinePerSecondAndName) {
    std::uint64_t now = 10'000'000'000ULL;
    std::vector<std::string> lines;
    BridgeEventProfiler profiler(
        true, [&] { return now; }, [&](const std::string& line) { lines.push_back(line); });
    const std::uint64_t origin = now;
    for (int i = 0; i <= 40; ++i) {
        now = origin + std::uint64_t(i) * 50'000'000ULL;
        // Each event took 2 ms and carried 2048 bytes and 10 points.
        profiler.recordEvent("plot.receive", now - 2'000'000, 2048, i, 10,
                             i == 20 ? std::optional<double>(1.5) : std::nullopt);
    }
    profiler.recordEvent("plot.receive", 0, 1, 1, 1, std::nullopt); // no start: ignored
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[Corvane] profile plot.receive: 21.0/s avg=2.00 ms avgKB=2.0 "
                        "avgPoints=10 lastSeries=20 lastPoints=10 lastViewport=1.500000\n");
    EXPECT_EQ(lines[1], "[Corvane] profile plot.receive: 20.0/s avg=2.00 ms avgKB=2.0 "
                        "avgPoints=10 lastSeries=40 lastPoints=10 lastViewport=none\n");

    BridgeEventProfiler off(
        false, [&] { return now; }, [&](const std::string& line) { lines.push_back(line); });
    off.recordEvent("x", 1, 1, 1, 1, std::nullopt);
    EXPECT_TRUE(off.cadences().empty());
}
