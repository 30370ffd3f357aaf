/*
 * Covers BridgeClient's list of plot panes. The tests check pane count limits and id assignment,
 * clamping of restored and set view configs, the per-pane column cap and how columns are added,
 * dropped and toggled. They also check moves of panes, per-pane settings mirrored from the first
 * pane and zoom and pan in live and inspected sessions. The rest covers the default column choice
 * from metadata, pruning columns the devices lack, column lookup and the comm/hub name rule.
 * runtime->paneLists records every whole pane list sent, so its size counts sends and its last
 * entry is the latest list.
 */
#include "SessionTestSupport.h"

#include "session/PlotPaneRules.h"

#include <cmath>
#include <limits>

namespace {

class PlotPanes : public SessionTest {
protected:
    // Keys on stream 1 of route, one per column, in the order given.
    std::vector<ColumnKey> keys(std::initializer_list<int> columns, const char* route = "/") {
        std::vector<ColumnKey> result;
        for (int c : columns)
            result.push_back(key(QString::fromUtf8(route), 1, c));
        return result;
    }
    std::set<ColumnKey> set(std::initializer_list<int> columns, const char* route = "/") {
        const auto list = keys(columns, route);
        return {list.begin(), list.end()};
    }
    // Index into the pane list's current order, not a pane id.
    const PlotPaneSelection& pane(std::size_t i) const { return client->plotPanes().at(i); }
    std::vector<std::int64_t> ids() const {
        std::vector<std::int64_t> result;
        for (const auto& p : client->plotPanes())
            result.push_back(p.id);
        return result;
    }
};

} // namespace

TEST_F(PlotPanes, FreshSessionHasOnePaneWithTheStoredWindow) {
    // The stored 2500 s default comes out as 1000, the same ceiling the window setter uses.
    UserDefaults::shared().setValue(QStringLiteral("view.defaultWindowSeconds"), 2500.0);
    BridgeClient& s = session();
    ASSERT_EQ(s.plotPanes().size(), 1u);
    EXPECT_EQ(pane(0).id, 0);
    EXPECT_EQ(pane(0).viewConfig.windowSeconds, 1000.0);
    EXPECT_EQ(s.viewConfig().windowSeconds, 1000.0);
    EXPECT_EQ(s.viewConfig().plotWidthPixels, 800);
    EXPECT_EQ(s.viewConfig().detrend, DetrendMethod::quadratic);
}

TEST_F(PlotPanes, PaneLimitsAndReplace) {
    BridgeClient& s = started();
    // With the initial pane, four more reach the cap of five, and a sixth fails with or without
    // columns.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(s.addPlotPane());
    EXPECT_FALSE(s.addPlotPane());
    EXPECT_FALSE(s.addPlotPane(keys({1})));
    EXPECT_EQ(s.plotPanes().size(), 5u);

    std::vector<PlotPaneRestoreRequest> requests(7,
                                                 PlotPaneRestoreRequest{ViewConfig{}, keys({0})});
    // Seven requests create only five panes, and ids continue from the counter (5–9) rather than
    // restarting at 0.
    const auto created = s.replacePlotPanes(requests);
    EXPECT_EQ(created, (std::vector<std::int64_t>{5, 6, 7, 8, 9}));
    EXPECT_EQ(ids(), created);
    // Replacing with nothing leaves no panes and sends an empty list.
    EXPECT_TRUE(s.replacePlotPanes({}).empty());
    EXPECT_TRUE(s.plotPanes().empty());
    EXPECT_TRUE(runtime->paneLists.back().empty());

    // Removing the only pane leaves none; the next pane takes the counter, not 0.
    s.resetPlotPanes();
    s.removePlotPane(0);
    EXPECT_TRUE(s.plotPanes().empty());
    // After the only pane is removed, the next id is 1, not the freed 0.
    EXPECT_EQ(s.addPlotPane(), 1);
}

TEST_F(PlotPanes, RestoredConfigurationsAreClampedLikeTheSetters) {
    BridgeClient& s = started();
    ViewConfig wild;
    wild.windowSeconds = std::numeric_limits<double>::quiet_NaN();
    wild.resolutionMultiplier = 1'000'000;
    wild.plotWidthPixels = -5;
    ViewConfig huge = wild;
    huge.windowSeconds = 1e300;
    huge.resolutionMultiplier = -3;
    huge.plotWidthPixels = std::numeric_limits<std::int64_t>::max();
    // NaN, 1e6 and -5 clamp to 10, 200 and 64. The second config's 1e300, -3 and int64 max clamp
    // to 1000, 20 and maxRestoredPlotWidth.
    s.replacePlotPanes({{wild, {}}, {huge, {}}});
    EXPECT_EQ(pane(0).viewConfig.windowSeconds, 10.0);
    EXPECT_EQ(pane(0).viewConfig.resolutionMultiplier, 200);
    EXPECT_EQ(pane(0).viewConfig.plotWidthPixels, 64);
    EXPECT_EQ(pane(1).viewConfig.windowSeconds, 1000.0);
    EXPECT_EQ(pane(1).viewConfig.resolutionMultiplier, 20);
    EXPECT_EQ(pane(1).viewConfig.plotWidthPixels, PlotPaneRules::maxRestoredPlotWidth);
}

TEST_F(PlotPanes, ColumnLimits) {
    BridgeClient& s = started();
    // Eight keys given high-to-low fill the five-column cap with the lowest keys, 0–4, so the
    // input order does not decide which keys fit.
    s.setColumns(keys({7, 6, 5, 4, 3, 2, 1, 0}), 0, true);
    EXPECT_EQ(pane(0).columns, set({0, 1, 2, 3, 4}));

    s.setColumns(keys({0, 1, 2, 3, 4}), 0, false);
    s.setColumns(keys({10, 11, 12, 13}), 0, true);
    // Only one slot is left after 10–13, and the lower key, 20, takes it.
    s.setColumns(keys({21, 20}), 0, true);
    EXPECT_EQ(pane(0).columns, set({10, 11, 12, 13, 20}));
    // A full pane ignores further adds.
    s.setColumns(keys({1}), 0, true);
    EXPECT_EQ(pane(0).columns, set({10, 11, 12, 13, 20}));
    EXPECT_EQ(s.activeColumns(), set({10, 11, 12, 13, 20}));
    // Every change ends in one send of the whole list, columns in key order.
    EXPECT_EQ(runtime->paneLists.back().at(0).columns, pane(0).columns);
}

TEST_F(PlotPanes, DropAndMove) {
    BridgeClient& s = started();
    const std::int64_t a = *s.addPlotPane(keys({1, 2, 3}));
    const std::int64_t b = *s.addPlotPane(keys({10, 11, 12, 13}));
    // Pane b has one free slot, so only key 1, the lowest of the three, moves; 2 and 3 stay in a.
    s.dropPlotColumns(keys({3, 1, 2}), a, b);
    EXPECT_EQ(s.plotPanes()[1].columns, set({2, 3}));
    EXPECT_EQ(s.plotPanes()[2].columns, set({1, 10, 11, 12, 13}));

    // Columns already in the target leave the source; a drop onto the source only adds.
    s.dropPlotColumns(keys({10}), std::nullopt, a);
    EXPECT_EQ(s.plotPanes()[1].columns, set({2, 3, 10}));
    // Key 10 already in b still leaves a; key 2 finds b full and stays.
    s.dropPlotColumns(keys({10, 2}), a, b); // b is full: 10 is there, 2 does not fit
    EXPECT_EQ(s.plotPanes()[1].columns, set({2, 3}));
    s.dropPlotColumns(keys({4}), a, a);
    EXPECT_EQ(s.plotPanes()[1].columns, set({2, 3, 4}));

    // Move: clamped to the list; nothing for offset 0 or an unchanged position.
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{0, a, b}));
    const auto sends = runtime->paneLists.size();
    // -3 on the first pane clamps to where it already is, +10 on the last pane clamps to the end,
    // and 0 does nothing, so none of them sends.
    s.movePlotPane(0, -3);
    s.movePlotPane(b, 10);
    s.movePlotPane(a, 0);
    EXPECT_EQ(runtime->paneLists.size(), sends);
    // int64 min and max clamp to the front and back without overflow, and each move sends once.
    s.movePlotPane(b, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{b, 0, a}));
    s.movePlotPane(b, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{0, a, b}));
    EXPECT_EQ(runtime->paneLists.size(), sends + 2);
}

TEST_F(PlotPanes, ToggleInTheLowestPlot) {
    BridgeClient& s = started();
    s.toggleColumnsInLowestPlot(keys({1, 2}));
    EXPECT_EQ(pane(0).columns, set({1, 2}));
    // Not all of {2, 3} are present, so both are added.
    s.toggleColumnsInLowestPlot(keys({2, 3}));
    EXPECT_EQ(pane(0).columns, set({1, 2, 3}));
    // All three are present, so all are removed.
    s.toggleColumnsInLowestPlot(keys({1, 2, 3}));
    EXPECT_TRUE(pane(0).columns.empty());
    s.removePlotPane(0);
    // With no panes left, the toggle creates one holding the columns.
    s.toggleColumnsInLowestPlot(keys({4}));
    ASSERT_EQ(s.plotPanes().size(), 1u);
    EXPECT_EQ(pane(0).columns, set({4}));
}

TEST_F(PlotPanes, GlobalSettersClampAndIgnoreSmallChanges) {
    BridgeClient& s = started();
    s.addPlotPane();
    struct Case {
        double request;
        double stored;
    };
    // The window is clamped to 1–1000 and NaN becomes 10. A change from 10 to 10.005 is ignored,
    // and infinity also leaves 10. Every pane takes the same value.
    for (const Case& c : std::vector<Case>{{0.5, 1},
                                           {2000, 1000},
                                           {std::numeric_limits<double>::quiet_NaN(), 10},
                                           {10.005, 10},
                                           {std::numeric_limits<double>::infinity(), 10}}) {
        s.setWindowSeconds(c.request);
        EXPECT_EQ(s.viewConfig().windowSeconds, c.stored) << c.request;
        for (const auto& p : s.plotPanes())
            EXPECT_EQ(p.viewConfig.windowSeconds, c.stored) << c.request;
    }
    // The multiplier is clamped to 20–200 and applied to every pane, including pane 1.
    s.setResolutionMultiplier(5);
    EXPECT_EQ(s.viewConfig().resolutionMultiplier, 20);
    s.setResolutionMultiplier(500);
    EXPECT_EQ(pane(1).viewConfig.resolutionMultiplier, 200);

    struct Width {
        double reported;
        std::int64_t stored;
    };
    // Starting at 800, a report of 815.4 is ignored while 815.6 is taken and rounded to 816. Below
    // 64 clamps to 64, 64.5 from 64 is too small a change, and infinity and 1e30 leave 64
    // unchanged.
    for (const Width& w : std::vector<Width>{{815.4, 800},
                                             {815.6, 816},
                                             {10, 64},
                                             {64.5, 64},
                                             {std::numeric_limits<double>::infinity(), 64},
                                             {1e30, 64},
                                             {200, 200},
                                             {64.5, 65}}) {
        if (w.reported == 64.5 && w.stored == 65)
            s.setPlotWidthPixels(1000); // from far away 64.5 rounds to 65
        s.setPlotWidthPixels(w.reported);
        EXPECT_EQ(s.viewConfig().plotWidthPixels, w.stored) << w.reported;
        EXPECT_EQ(pane(0).viewConfig.plotWidthPixels, w.stored) << w.reported;
    }
}

TEST_F(PlotPanes, PerPaneModeMirrorsTheFirstPane) {
    BridgeClient& s = started();
    const std::int64_t second = *s.addPlotPane();
    s.setWindowSeconds(20);
    s.setViewMode(PlotMode::fft, second);
    // viewConfig reflects the first pane in list order, so changing the second pane leaves it
    // unchanged.
    EXPECT_EQ(s.viewConfig().mode, PlotMode::timeseries);
    EXPECT_EQ(pane(1).viewConfig.mode, PlotMode::fft);

    s.setFFTLogX(false, second);
    EXPECT_TRUE(s.viewConfig().fftLogX);
    s.movePlotPane(second, -1);
    // After the move the second pane is first in the list, so its change now shows in viewConfig.
    s.setFFTLogY(false, second);
    EXPECT_FALSE(s.viewConfig().fftLogY) << "the first pane, whatever its id";
    s.setViewMode(PlotMode::timeseries, second);
    EXPECT_EQ(s.viewConfig().mode, PlotMode::timeseries);

    const auto sends = runtime->paneLists.size();
    s.setFFTLogY(false, second);
    s.setViewMode(PlotMode::timeseries, second);
    s.setViewMode(PlotMode::fft, 99);
    // Setting values a pane already has, or naming a pane id that does not exist, sends nothing.
    EXPECT_EQ(runtime->paneLists.size(), sends);
}

TEST_F(PlotPanes, ZoomAndPan) {
    BridgeClient& s = started();
    // A window of 10 zoomed by factor 2 gives 10 / 2 = 5.
    s.zoomTimeseriesWindow(2, 0.5);
    EXPECT_EQ(s.viewConfig().windowSeconds, 5);
    // 5 / 0.001 = 5000, which clamps to 1000.
    s.zoomTimeseriesWindow(0.001, 0.5);
    EXPECT_EQ(s.viewConfig().windowSeconds, 1000);
    // Zero, negative and NaN factors are ignored.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
        s.zoomTimeseriesWindow(bad, 0.5);
    EXPECT_EQ(s.viewConfig().windowSeconds, 1000);
    s.panTimeseriesViewport(5);
    EXPECT_TRUE(runtime->playbackPositions.empty()) << "live plots do not pan";

    s.setWindowSeconds(10);
    s.openLogFile(dir.filePath(QStringLiteral("log.vyr")));
    s.handlePlaybackEvent(PlaybackEvent{0, 200, 100, {}, {}});
    s.zoomTimeseriesWindow(2, 0.5);
    EXPECT_EQ(s.viewConfig().windowSeconds, 5);
    // In inspection the position moves with the zoom: from 100 with window 10 → 5 at anchor 0.5,
    // it becomes 97.5, matching 100 − (10 − 5) × 0.5.
    EXPECT_EQ(s.playbackPosition(), 97.5);
    s.panTimeseriesViewport(2.5);
    EXPECT_EQ(s.playbackPosition(), 100);
    // Panning adds 2.5 and sends the new position to the runtime.
    EXPECT_EQ(runtime->playbackPositions.back(), 100);
}

TEST_F(PlotPanes, DefaultSelectionAndSuppression) {
    auto metadata = [](const char* hubName) {
        return MetadataEvent{{
            device("/", hubName, {stream(1, "hub", {column("/", 1, 0, "h")})}),
            device("/0", "NoStreamOne", {stream(2, "s", {column("/0", 2, 0, "x")})}),
            device("/1", "Sensor",
                   {stream(1, "imu", {column("/1", 1, 0, "ax"), column("/1", 1, 1, "ay")})}),
        }};
    };
    BridgeClient& s = started();
    s.handleMetadataDevices(metadata("Hub board"));
    // The board named "Hub board" is passed over, and the pane gets the "/1" sensor's two columns.
    EXPECT_EQ(pane(0).columns, (std::set<ColumnKey>{key("/1", 1, 0), key("/1", 1, 1)}));

    // Something is plotted already: nothing changes.
    s.handleMetadataDevices(metadata("Hub board"));
    EXPECT_EQ(s.activeColumns().size(), 2u);

    s.resetPlotPanes();
    // Surrounding spaces and slashes still mark " /comm-board/ " as a comm board.
    s.handleMetadataDevices(metadata(" /comm-board/ "));
    EXPECT_EQ(pane(0).columns, (std::set<ColumnKey>{key("/1", 1, 0), key("/1", 1, 1)}));

    s.resetPlotPanes();
    UserDefaults::shared().setValue(QStringLiteral("view.suppressCommHubDefaultPlot"), false);
    s.handleMetadataDevices(metadata("Hub board"));
    // With suppression turned off, the hub's column becomes the default.
    EXPECT_EQ(pane(0).columns, (std::set<ColumnKey>{key("/", 1, 0)}));

    // No streams at all: every pane goes.
    s.handleMetadataDevices(MetadataEvent{{device("/", "Bare", {})}});
    EXPECT_TRUE(s.plotPanes().empty());
    EXPECT_TRUE(s.activeColumns().empty());
}

// Plotted columns that the devices now listed do not have draw nothing: they leave the panes, so
// they no longer keep the new devices' default plot away.
TEST_F(PlotPanes, ColumnsTheDevicesLackLeaveThePanes) {
    const auto sensorAt = [](const QString& route) {
        return device(route, "Sensor",
                      {stream(1, "imu", {column(route, 1, 0, "ax"), column(route, 1, 1, "ay")})});
    };
    BridgeClient& s = started();
    s.handleMetadataDevices(MetadataEvent{{sensorAt("/1/0")}});
    const std::int64_t extra = *s.addPlotPane({key("/1/0", 1, 1)});
    // The devices move from "/1/0" to "/". Pane 0's old columns are dropped and it takes the new
    // default, while the extra pane keeps its id but is emptied.
    s.handleMetadataDevices(MetadataEvent{{sensorAt("/")}});
    ASSERT_EQ(s.plotPanes().size(), 2u);
    EXPECT_EQ(pane(0).columns, (std::set<ColumnKey>{key("/", 1, 0), key("/", 1, 1)}));
    EXPECT_EQ(s.plotPanes()[1].id, extra);
    EXPECT_TRUE(s.plotPanes()[1].columns.empty());
    EXPECT_EQ(s.activeColumns(), (std::set<ColumnKey>{key("/", 1, 0), key("/", 1, 1)}));
}

TEST_F(PlotPanes, ColumnLookup) {
    const std::vector<DeviceInfo> devices = {
        device("/0", "A", {stream(2, "s", {column("/0", 2, 5, "x")})}),
        device("/1", "B", {stream(2, "s", {column("/1", 2, 5, "y")})}),
        device("/2", "C", {stream(3, "t", {column("/2", 3, 7, "z")})}),
    };
    // An exact key gives its position as device, stream and column indices within the list.
    EXPECT_EQ(BridgeClient::findColumnIndex(key("/1", 2, 5), devices),
              (BridgeClient::ColumnPosition{1, 0, 0}));
    // Route "/9" is not listed and stream 2 column 5 appears under two devices, so no position is
    // returned. Stream 3 column 7 is unique and resolves to device 2.
    EXPECT_FALSE(BridgeClient::resolveColumnIndex(key("/9", 2, 5), devices)) << "ambiguous";
    EXPECT_EQ(BridgeClient::resolveColumnIndex(key("/9", 3, 7), devices),
              (BridgeClient::ColumnPosition{2, 0, 0}));
}

TEST(PlotPaneRulesText, CommOrHubNames) {
    for (const char* yes : {"Hub", "hub-1", "  /Comm board// ", "COMMS"})
        EXPECT_TRUE(PlotPaneRules::isCommOrHubBoardName(QString::fromUtf8(yes))) << yes;
    for (const char* no : {"sensor", "my hub", "", "/"})
        EXPECT_FALSE(PlotPaneRules::isCommOrHubBoardName(QString::fromUtf8(no))) << no;
}
