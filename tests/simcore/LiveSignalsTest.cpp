// The live columns of the simulated core: what a window serves is exactly the generated
// signal, whether it comes from the ring of recent samples or is generated again, and the
// ring's size follows the longest pane window, not how long the stream has run.
#include "simcore/LiveSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace simcore;

namespace {

class LiveSignalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        devices = simCatalogEntry("sim://demo")->devices;
        live.reset(&devices);
    }
    const LiveSignals::History& imu() const {
        for (const auto& h : live.histories())
            if (h.device->route == "/1/0" && h.stream->streamId == 1)
                return h;
        throw std::runtime_error("no imu stream");
    }
    // The window of the imu's column 2 over [from, to], checked sample by sample against the
    // signal; returns the number of samples.
    size_t checkedWindow(double from, double to) const {
        SeriesSamples s;
        EXPECT_TRUE(live.window(PaneColumn{"/1/0", 1, 2}, from, to, s));
        EXPECT_EQ(s.t.size(), s.v.size());
        const SimStream& stream = *imu().stream;
        uint64_t previous = 0;
        for (size_t i = 0; i < s.t.size(); ++i) {
            const auto n = static_cast<uint64_t>(std::llround(s.t[i] * stream.rate)) - 1;
            EXPECT_DOUBLE_EQ(s.t[i], LiveSignals::sampleTime(stream, n)) << i;
            EXPECT_EQ(s.v[i], sampleValue(stream.columns[2], stream.rate, n)) << n;
            if (i > 0) {
                EXPECT_EQ(n, previous + 1) << "no sample missing";
            }
            previous = n;
        }
        return s.t.size();
    }

    std::vector<SimDevice> devices;
    LiveSignals live;
};

TEST_F(LiveSignalsTest, WindowsServeTheSignalFromTheRingAndBeyondIt) {
    live.setHeldSeconds(10);
    live.advance(30);
    const double rate = imu().stream->rate;
    EXPECT_EQ(imu().nextIndex, static_cast<uint64_t>(30 * rate));
    EXPECT_EQ(checkedWindow(20, 30), static_cast<size_t>(10 * rate) + 1); // held, ends included
    EXPECT_EQ(checkedWindow(0, 30), static_cast<size_t>(30 * rate));      // generated again
    EXPECT_EQ(checkedWindow(25, 1e9), static_cast<size_t>(5 * rate) + 1); // none from the future

    // A longer window refills the ring; a shorter one shrinks it.
    live.setHeldSeconds(1000);
    EXPECT_EQ(checkedWindow(0, 30), static_cast<size_t>(30 * rate));
    live.setHeldSeconds(0.5);
    EXPECT_EQ(checkedWindow(29, 30), static_cast<size_t>(rate) + 1);

    // A log started a second back gets every row since then, in order.
    std::vector<double> rows;
    size_t count = 0;
    const auto from = static_cast<uint64_t>(28 * rate);
    live.rowsSince(imu(), from, rows, count);
    ASSERT_EQ(count, static_cast<size_t>(2 * rate));
    const size_t columns = imu().columns();
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < columns; ++c)
            ASSERT_EQ(rows[i * columns + c], sampleValue(imu().stream->columns[c], rate, from + i))
                << i << " " << c;
}

TEST_F(LiveSignalsTest, HeldSamplesDoNotGrowWithStreamingTime) {
    live.setHeldSeconds(10);
    const double rate = imu().stream->rate;
    const size_t capacity = imu().capacity;
    EXPECT_GE(capacity, static_cast<size_t>(10 * rate));
    EXPECT_LE(capacity, static_cast<size_t>(15 * rate));
    for (double t = 0; t <= 3000; t += 7.3)
        live.advance(t);
    EXPECT_EQ(imu().capacity, capacity);
    for (const auto& column : imu().ring)
        EXPECT_EQ(column.size(), capacity);
    // Whatever the window, samples older than the reach are not served.
    EXPECT_EQ(checkedWindow(0, 3000), static_cast<size_t>(LiveSignals::reachSeconds * rate));
    // The longest window holds no more than the reach and its slack.
    live.setHeldSeconds(1e9);
    EXPECT_LE(imu().capacity, static_cast<size_t>((LiveSignals::reachSeconds + 5) * rate));
}

} // namespace
