// Plot frames per pane following each pane's view configuration, and the event encodings.
#include "SimCoreHarness.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

bool hasSeriesAfter(const DecodedFrame& f, double seconds) {
    return f.viewportEnd && *f.viewportEnd >= seconds && !f.series.empty();
}

} // namespace

TEST(SimCoreFrames, EveryPaneGetsFramesThatFollowItsViewConfiguration) {
    SimCore core;
    core.connectDemo();
    // Pane 3: time series, 2 s, 100 px, min/max decimation, two 200 Hz columns.
    // Pane 7: time series, 1 s, raw samples, detrend "mean" (a spectrum's setting): a 10 Hz
    // and a 200 Hz column.
    // Pane 11: no columns.
    core.setPanes({3, 7, 11}, {0, 0, 0}, {2, 1, 10}, {100, 800, 800}, {1, 0, 1}, {0, 1, 0},
                  {3, 3, 7, 7}, {"/1/0", "/1/0", "/", "/1/0"}, {1, 1, 1, 1}, {0, 1, 0, 3});

    auto pane3 = core.waitForFrame(3, [](const DecodedFrame& f) { return hasSeriesAfter(f, 2.2); });
    ASSERT_TRUE(pane3);
    EXPECT_EQ(pane3->mode, 0);
    ASSERT_EQ(pane3->series.size(), 2u);
    const double end = *pane3->viewportEnd;
    for (const auto& s : pane3->series) {
        EXPECT_EQ(s.route, "/1/0");
        EXPECT_EQ(s.sampleRate, 200);
        // 400 samples reduced to at most min and max of 100 pixel columns.
        EXPECT_LE(s.points.size(), 202u);
        EXPECT_GE(s.points.size(), 100u);
        EXPECT_TRUE(std::is_sorted(s.points.begin(), s.points.end()));
        EXPECT_GE(s.points.front().first, end - 2 - 1e-9);
        EXPECT_LE(s.points.back().first, end + 1e-9);
    }

    auto pane7 = core.waitForFrame(7, [](const DecodedFrame& f) { return hasSeriesAfter(f, 1.2); });
    ASSERT_TRUE(pane7);
    ASSERT_EQ(pane7->series.size(), 2u);
    EXPECT_EQ(pane7->series[0].route, "/");
    EXPECT_EQ(pane7->series[0].sampleRate, 10);
    EXPECT_NEAR(static_cast<double>(pane7->series[0].points.size()), 10, 1);
    EXPECT_EQ(pane7->series[1].columnIndex, 3u);
    EXPECT_NEAR(static_cast<double>(pane7->series[1].points.size()), 200, 1);
    for (const auto& p : pane7->series[0].points)
        EXPECT_NEAR(p.second, 5.0, 0.1); // the hub's supply voltage, not its deviation

    auto pane11 = core.waitForFrame(11);
    ASSERT_TRUE(pane11);
    EXPECT_TRUE(pane11->series.empty());
    EXPECT_TRUE(pane11->viewportEnd.has_value());
}

// The hub's supply voltage (about 5 V) and board temperature (a ramp from 31 degC) read the
// same in every time-series pane whatever its detrend method, and as the stream values say;
// only the spectrum of a detrended pane loses the offset in its lowest bin.
TEST(SimCoreFrames, TimeSeriesPanesPlotTheStreamsValuesWhateverTheDetrend) {
    SimCore core;
    core.connectDemo();
    // Panes 0 to 3: time series with detrend none, mean, linear, quadratic (the application's
    // default); panes 4 and 5: spectra of the voltage without and with quadratic detrending.
    core.setPanes({0, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 1, 1}, {2, 2, 2, 2, 4, 4},
                  {800, 800, 800, 800, 800, 800}, {1, 1, 1, 1, 0, 0}, {0, 1, 2, 3, 0, 3},
                  {0, 0, 1, 1, 2, 2, 3, 3, 4, 5},
                  {"/", "/", "/", "/", "/", "/", "/", "/", "/", "/"},
                  {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 2, 0, 2, 0, 2, 0, 2, 0, 0});
    const auto full = [](const DecodedFrame& f) {
        return hasSeriesAfter(f, 4.2) && f.series.front().points.size() > 8;
    };
    std::optional<DecodedFrame> panes[6];
    for (uint32_t id = 0; id < 6; ++id) {
        panes[id] = core.waitForFrame(id, full);
        ASSERT_TRUE(panes[id]) << "pane " << id;
    }
    core.markNow();
    auto values = core.waitForJson("streamValues");
    ASSERT_TRUE(values);
    std::optional<double> voltage, temperature;
    for (const QJsonValue v : values->value("values").toArray()) {
        const QJsonObject key = v.toObject().value("key").toObject();
        const double value = v.toObject().value("value").toDouble();
        if (key.value("route") == "/" && key.value("streamId").toInt() == 1) {
            if (key.value("columnIndex").toInt() == 0)
                voltage = value;
            if (key.value("columnIndex").toInt() == 2)
                temperature = value;
        }
    }
    ASSERT_TRUE(voltage && temperature);
    for (uint32_t id = 0; id < 4; ++id) {
        ASSERT_EQ(panes[id]->series.size(), 2u);
        for (const auto& p : panes[id]->series[0].points)
            EXPECT_NEAR(p.second, *voltage, 0.15) << "pane " << id;
        for (const auto& p : panes[id]->series[1].points)
            EXPECT_NEAR(p.second, *temperature, 0.5) << "pane " << id;
    }
    const auto dc = [](const DecodedFrame& f) { return f.series.front().points.front(); };
    ASSERT_EQ(dc(*panes[4]).first, 0);
    EXPECT_GT(dc(*panes[4]).second, 1.0);
    EXPECT_LT(dc(*panes[5]).second, dc(*panes[4]).second * 0.05);
}

TEST(SimCoreFrames, FftPaneShowsTheSpectrumOfTheSignal) {
    SimCore core;
    core.connectDemo();
    // accel.x of the motion sensor is a 1.3 Hz sine: its spectrum peaks there.
    core.setPanes({0}, {1}, {4}, {800}, {0}, {1}, {0}, {"/1/0"}, {1}, {0});
    auto frame = core.waitForFrame(0, [](const DecodedFrame& f) { return hasSeriesAfter(f, 4.1); });
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->mode, 1);
    ASSERT_EQ(frame->series.size(), 1u);
    const auto& points = frame->series[0].points;
    ASSERT_GT(points.size(), 300u); // 800 samples -> 401 bins
    EXPECT_EQ(points.front().first, 0);
    EXPECT_NEAR(points.back().first, 100, 1e-9); // Nyquist of 200 Hz
    auto peak = std::max_element(points.begin(), points.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_NEAR(peak->first, 1.3, 0.3);
}

// Widening a pane to the longest window after streaming for a while still shows every sample
// since the start, raw and without a gap.
TEST(SimCoreFrames, TheLongestWindowShowsTheWholeStreamAfterAWideningChange) {
    SimCore core;
    core.connectDemo();
    // Past what a half-second pane keeps at hand.
    core.setPanes({1}, {0}, {0.5}, {800}, {0}, {0}, {1}, {"/1/0"}, {1}, {0});
    ASSERT_TRUE(core.waitForFrame(1, [](const DecodedFrame& f) { return hasSeriesAfter(f, 3.5); }));
    core.markNow();
    core.setPanes({1}, {0}, {1000}, {800}, {0}, {0}, {1}, {"/1/0"}, {1}, {0});
    auto frame = core.waitForFrame(1, [](const DecodedFrame& f) {
        return hasSeriesAfter(f, 3.5) && f.series[0].points.size() > 600;
    });
    ASSERT_TRUE(frame);
    const auto& points = frame->series[0].points;
    EXPECT_DOUBLE_EQ(points.front().first, 1.0 / 200);
    EXPECT_NEAR(points.back().first, *frame->viewportEnd, 0.1);
    for (size_t i = 1; i < points.size(); ++i)
        ASSERT_NEAR(points[i].first - points[i - 1].first, 1.0 / 200, 1e-9) << i;
}

TEST(SimCoreFrames, NewPaneListBringsFramesAtOnceEvenWhenIdle) {
    SimCore core;
    core.setPanes({5}, {0}, {10}, {800}, {1}, {0}, {}, {}, {}, {});
    auto frame = core.waitForFrame(5);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->series.empty());
    EXPECT_FALSE(frame->viewportEnd.has_value());
}

TEST(SimCoreEncodings, TypedEncodingSendsBinaryEventsAndAlternateMixesBoth) {
    {
        SimCore core("typed");
        core.connect(core.runtime(), "sim://demo", "/", nullptr);
        auto status = core.waitFor([](const ReceivedEvent& e) { return e.typedCode() == 1; });
        ASSERT_TRUE(status);
        TypedReader r(status->bytes);
        EXPECT_EQ(r.u16(), 1);
        EXPECT_EQ(r.string(), "connecting");
        EXPECT_EQ(r.string(), "Connecting to sim://demo");
        EXPECT_TRUE(r.atEnd());
        ASSERT_TRUE(core.waitFor([](const ReceivedEvent& e) { return e.typedCode() == 5; }));
        ASSERT_TRUE(core.waitFor([](const ReceivedEvent& e) { return e.typedCode() == 8; }));
        for (const auto& e : core.snapshot())
            EXPECT_NE(e.kind, 0u);
    }
    {
        SimCore core("alternate");
        core.connectDemo();
        core.setPanes({0}, {0}, {10}, {800}, {1}, {0}, {0}, {"/1/0"}, {1}, {0});
        ASSERT_TRUE(core.waitForFrame(0, [](const DecodedFrame& f) { return !f.series.empty(); }));
        std::set<uint32_t> kinds;
        for (const auto& e : core.snapshot())
            kinds.insert(e.kind);
        EXPECT_EQ(kinds, (std::set<uint32_t>{0, 1, 2}));
    }
}
