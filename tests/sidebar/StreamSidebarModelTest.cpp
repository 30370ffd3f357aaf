/*
 * Checks the pure helpers of StreamSidebarModel. They format values and sampling rates per locale,
 * filter stream groups by a search text, and work out plot state and menu enablement from pane
 * selections. They also build row and help texts and carry the set of expanded streams to and from
 * a BoardViewLayoutStore. The tests share one sample device whose streams are listed out of id
 * order.
 */
#include "sidebar/StreamSidebarModel.h"
#include "sidebar/BoardViewLayouts.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

using namespace StreamSidebarModel;

namespace {

// QLocale::setDefault is process-wide, so each switch is undone when the scope ends, keeping other
// tests' locales untouched.
struct LocaleScope {
    // QLocale() is read before the switch, so it captures the default in force at that moment.
    explicit LocaleScope(const char* name) : saved(QLocale()) {
        QLocale::setDefault(QLocale(name));
    }
    ~LocaleScope() { QLocale::setDefault(saved); }
    QLocale saved;
};

// A probe whose streams are listed out of order: power (2) before motion (1).
DeviceInfo motionAndPowerProbe() {
    DeviceInfo d;
    d.url = "sim://demo";
    d.route = "/";
    d.meta.name = "Probe";
    d.meta.serialNumber = "SN-4711";
    // Ids 2 then 1: the signature test expects them sorted as "1,2" regardless of listing order.
    for (std::uint8_t id : {2, 1}) {
        StreamInfo s;
        s.streamId = id;
        s.name = id == 1 ? "Motion" : "Power";
        s.effectiveSamplingRate = id == 1 ? 200 : 12.5;
        s.nColumns = 2;
        // Column keys are route, stream id and column index. Only Motion's columns get a
        // description, so Power's labels fall back to their names.
        for (int c = 0; c < 2; ++c)
            s.columns.push_back(ColumnInfo{{"/", id, c},
                                           QString("col%1").arg(c),
                                           "m/s2",
                                           "f32",
                                           id == 1 ? "Acceleration X" : "",
                                           {}});
        d.streams.push_back(s);
    }
    return d;
}

} // namespace

TEST(StreamSidebarModel, DisplayValues) {
    const LocaleScope en("en_US");
    struct Case {
        std::optional<double> value;
        const char* units;
        const char* text;
    };
    // From the rows: missing values and NaN show "---" plus units, and -0 loses its sign. 123456
    // and 0.00005 switch to exponent form with three decimals, while 99999.5 and 0.0001 stay
    // fixed.
    const Case cases[] = {
        {std::nullopt, "", "---"},
        {std::nullopt, "V", "--- V"},
        {NAN, "", "---"},
        {0.0, "", "0.000"},
        {-0.0, "g", "0.000 g"},
        {2e5, "", "2.000e+05"},
        {1e-6, "", "1.000e-06"},
        {-2e5, "", "-2.000e+05"},
        {0.0005, "", "0.00050"},
        {1.5, "", "1.500"},
        {1234.5, "Hz", "1,234.500 Hz"},
        {99999.5, "", "99,999.500"},
        {123456, "", "1.235e+05"},
        {0.00005, "", "5.000e-05"},
        {0.0001, "", "0.00010"},
        {-1.5637e307, "V", "-1.564e+307 V"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayValue(c.value, c.units), c.text) << c.text;
    // This scope nests inside en; they unwind in reverse, restoring en_US and then the original
    // default.
    const LocaleScope de("de_DE");
    EXPECT_EQ(displayValue(1234.5, ""), "1.234,500");
    // Zero and the exponent form in the locale's form too, as the values beside them and the
    // slider fields write them.
    EXPECT_EQ(displayValue(0.0, ""), "0,000");
    EXPECT_EQ(displayValue(-0.0, "g"), "0,000 g");
    EXPECT_EQ(displayValue(2.5e5, ""), "2,500e+05");
    EXPECT_EQ(displayValue(-1.5637e307, "V"), "-1,564e+307 V");
}

// A stream's rate on its details line: whole hertz, and a rate that is not written out in the
// exponent form every number display shares ("2,500,000,000 Hz" and "0 Hz" before).
TEST(StreamSidebarModel, SamplingRateTexts) {
    const struct {
        const char* locale;
        double rate;
        const char* text;
    } cases[] = {{"en_US", 200, "200 Hz"},       {"en_US", 1000.4, "1,000 Hz"},
                 {"en_US", 2.5e9, "2.500e+09 Hz"}, {"de_DE", 2.5e9, "2,500e+09 Hz"},
                 {"en_US", 0.00005, "5.000e-05 Hz"}, {"en_US", 0, "0 Hz"}};
    for (const auto& c : cases) {
        // Each pass sets and restores its own locale.
        const LocaleScope scope(c.locale);
        EXPECT_EQ(samplingRateText(c.rate), c.text) << c.locale << " " << c.rate;
    }
}

TEST(StreamSidebarModel, SearchOverStreamAndDeviceTexts) {
    const std::vector<DeviceInfo> devices{motionAndPowerProbe()};
    EXPECT_EQ(visibleStreamGroups(devices, "").at(0).rows.size(), 2u);
    // A blank or whitespace-only search shows every stream. Matching ignores case and also covers
    // the device's serial number and column descriptions.
    EXPECT_EQ(visibleStreamGroups(devices, "   ").at(0).rows.size(), 2u);
    EXPECT_EQ(visibleStreamGroups(devices, "sn-4711").at(0).rows.size(), 2u); // serial number
    const auto motion = visibleStreamGroups(devices, "ACCELERATION");
    ASSERT_EQ(motion.size(), 1u);
    ASSERT_EQ(motion[0].rows.size(), 1u);
    EXPECT_EQ(motion[0].rows[0].stream.name, "Motion");
    EXPECT_EQ(visibleStreamGroups(devices, "200.0").at(0).rows.size(), 1u); // whole rate
    EXPECT_TRUE(visibleStreamGroups(devices, "nothing here").empty());
    // With no devices, the section is hidden for a real search but shown when the search is blank.
    EXPECT_FALSE(showsStreamsSection({}, "nothing"));
    EXPECT_TRUE(showsStreamsSection({}, "  "));
    // The id joins URL, route and stream id with "#".
    EXPECT_EQ(itemId(devices[0], devices[0].streams[0]), "sim://demo#/#stream-2");
}

TEST(StreamSidebarModel, PlotStateAndMenus) {
    const std::vector<ColumnKey> keys{{"/", 1, 1}, {"/", 1, 0}, {"/", 1, 1}};
    // With no panes nothing is plotted, yet a pane can still be added.
    EXPECT_EQ(plotState(keys, {}), (StreamPlotRowState{{}, false, false, true}));
    std::vector<PlotPaneSelection> panes{{4, {}, {{"/", 1, 0}, {"/", 1, 1}}},
                                         {9, {}, {{"/", 1, 0}}}};
    auto state = plotState(keys, panes);
    // Each entry gives pane id, index and whether it holds every listed key: pane 4 has columns 0
    // and 1, pane 9 lacks column 1.
    EXPECT_EQ(state.paneEntries, (std::vector<StreamPlotMenuEntry>{{4, 0, true}, {9, 1, false}}));
    EXPECT_TRUE(state.isPlottedInAnyPlot);
    EXPECT_FALSE(state.isSelectedInLowestPlot);
    EXPECT_FALSE(plotState({}, panes).isPlottedInAnyPlot); // an empty list is never selected
    // With five panes, canAddPlotPane turns false.
    panes.resize(5);
    state = plotState(keys, panes);
    EXPECT_FALSE(state.canAddPlotPane);
    EXPECT_EQ(streamMenuEnabled(true, state), (StreamPlotMenuEnabled{true, false, false}));
    EXPECT_EQ(streamMenuEnabled(false, plotState({}, {})),
              (StreamPlotMenuEnabled{false, false, false}));
    EXPECT_EQ(columnMenuEnabled(state), (StreamPlotMenuEnabled{true, false, false}));
}

TEST(StreamSidebarModel, RowTexts) {
    auto device = motionAndPowerProbe();
    StreamPlotRowState state;
    // streams[1] is Motion because of the listing order. The text switches from "Plot" to "Remove"
    // once the stream is selected in the lowest plot.
    EXPECT_EQ(streamHelpText(device.streams[1], state),
              "Plot all columns in Motion in the lowest graph");
    state.isSelectedInLowestPlot = true;
    EXPECT_EQ(columnHelpText(device.streams[1].columns[0], state),
              "Remove Acceleration X in the lowest graph");
    EXPECT_EQ(columnLabel(device.streams[0].columns[0]), "col0"); // empty description
    EXPECT_EQ(columnDetailText(device.streams[0].columns[0]), "f32 m/s2");
    StreamInfo bare;
    bare.nColumns = 4;
    // The expected column count is shown when metadata is missing, and zero gets its own message.
    EXPECT_EQ(metadataUnavailableMessage(bare), "Column metadata unavailable (4 expected)");
    bare.nColumns = 0;
    EXPECT_EQ(metadataUnavailableMessage(bare), "No columns");
    EXPECT_EQ(streamHelpText(bare, {}), "No columns available to plot");
    device.meta.name.clear();
    // A device without a name is titled by its route.
    EXPECT_EQ(deviceTitle(device), "/");
}

TEST(StreamSidebarModel, ExpandedStreamsRoundTrip) {
    const std::vector<DeviceInfo> devices{motionAndPowerProbe()};
    // The signature is the lower-cased name, the route and the sorted stream ids.
    EXPECT_EQ(deviceSignature(devices), "probe#/#1,2");
    // No board: everything starts expanded.
    auto expanded = restoredExpandedStreams({}, devices);
    EXPECT_EQ(expanded.size(), 2u);
    // Collapse one and save: the board keeps its panes and lists the other stream.
    BoardViewLayoutStore store;
    store.boards["probe"].panes.push_back({{{1, 0}}, PlotMode::fft, {}, false});
    expanded.erase("sim://demo#/#stream-2");
    // Saving keeps the board's panes and lists only the streams still expanded, here stream 1.
    const auto saved = savedExpandedStreams(store, devices, expanded);
    EXPECT_EQ(saved.boards.at("probe").panes, store.boards["probe"].panes);
    EXPECT_EQ(saved.boards.at("probe").expandedStreams, (std::vector<BoardStreamReference>{{1}}));
    EXPECT_EQ(restoredExpandedStreams(saved, devices), expanded);
    // An empty list restores all collapsed.
    store.boards["probe"].expandedStreams = std::vector<BoardStreamReference>{};
    EXPECT_TRUE(restoredExpandedStreams(store, devices).empty());
}
