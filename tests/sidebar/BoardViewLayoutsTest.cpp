/*
 * Tests how per-board plot pane and slider layouts are stored as JSON text, and how they are saved
 * from and restored into a running window. The helpers build a DeviceInfo, a StreamInfo with one
 * f32 column per given index, and a readable RpcInfo setting. `BoardViewLayoutStore` holds boards
 * by key and converts to and from text. The tests check that bad text yields no boards and that
 * encoding fails on non-finite numbers. `BoardViewLayouts::saved` merges the window's panes, axis
 * modes and sliders into a stored copy, and `planRestore` chooses among `apply`, `recordOnly` and
 * `unchanged` and repairs slider ranges.
 */
#include "sidebar/BoardViewLayouts.h"
#include "core/RpcModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

DeviceInfo device(const QString& name, const QString& route, const QString& url = "sim://d") {
    DeviceInfo d;
    d.url = url;
    d.route = route;
    d.meta.name = name;
    return d;
}

// Each column's key carries the route, the stream id and the given index, so a restore can resolve
// a stored `{streamId, column}` pair only against a stream built on that route. `nColumns` is the
// size of the given vector.
StreamInfo stream(std::uint8_t id, const QString& route, std::vector<std::int64_t> columns) {
    StreamInfo s;
    s.streamId = id;
    s.name = QString("s%1").arg(id);
    s.nColumns = std::int64_t(columns.size());
    for (auto c : columns)
        s.columns.push_back(ColumnInfo{{route, id, c}, QString("c%1").arg(c), "", "f32", "", {}});
    return s;
}

// The setting is always readable. The restore test passes "bool" or `writable = false` to produce
// settings the plan is expected to drop.
RpcInfo numericSetting(const QString& route, const QString& name, const QString& type = "f32",
                       bool writable = true) {
    RpcInfo rpc;
    rpc.route = route;
    rpc.name = name;
    rpc.argType = type;
    rpc.readable = true;
    rpc.writable = writable;
    return rpc;
}

} // namespace

// Every input must give no boards, and `decodes` must be false. The inputs are: empty text, an
// object without "boards", text that is not JSON, a pane with the mode "polar", a column whose
// streamId is 256 (one past the range of the `std::uint8_t` ids the helpers use), and a board
// without "panes".
TEST(BoardViewLayoutStore, DecodeFailuresGiveAnEmptyStore) {
    for (const char* text :
         {"", "{}", "not json",
          R"({"boards":{"a":{"panes":[{"columns":[],"mode":"polar",)"
          R"("axisMode":"shared","showsIndependentAxisLabels":true}],"sliders":[]}}})",
          R"({"boards":{"a":{"panes":[{"columns":[{"streamId":256,"columnIndex":0}],)"
          R"("mode":"fft","axisMode":"shared","showsIndependentAxisLabels":true}],"sliders":[]}}})",
          R"({"boards":{"a":{"sliders":[]}}})"}) {
        EXPECT_TRUE(BoardViewLayoutStore::fromRawValue(text).boards.empty()) << text;
        EXPECT_FALSE(BoardViewLayoutStore::decodes(text)) << text;
    }
}

// One fft pane on stream 1, columns 0 and 2, with a shared axis and independent labels. One slider
// "gain" from 0 to 5. The two `std::nullopt` members must not appear in the text.
TEST(BoardViewLayoutStore, RoundTripLeavesOutAbsentOptionalsAndIgnoresExtras) {
    BoardViewLayoutStore store;
    store.boards["probe"] = BoardViewLayout{
        {BoardPlotPaneLayout{{{1, 0}, {1, 2}}, PlotMode::fft, VerticalAxisMode::shared, true}},
        {BoardRPCSliderLayout{"gain", 0, 5, std::nullopt, false, true}},
        std::nullopt};
    // `rawValue` returns an optional, empty when encoding fails. Here every number is finite, so
    // it is dereferenced directly.
    const QString text = *store.rawValue();
    EXPECT_FALSE(text.contains("expandedStreams"));
    EXPECT_FALSE(text.contains("maximumRPCName"));
    // The expected prefix puts "axisMode" first among the pane's keys, ahead of "columns", "mode"
    // and "showsIndependentAxisLabels", which matches alphabetical key order.
    EXPECT_TRUE(text.startsWith(R"({"boards":{"probe":{"panes":[{"axisMode":"shared")"))
        << text.toStdString();
    EXPECT_EQ(BoardViewLayoutStore::fromRawValue(text), store);
    QString extra = text;
    // An unknown "colour" key spliced in before "sliders" must decode to the same store.
    extra.replace(R"("sliders":)", R"("colour":"red","sliders":)");
    EXPECT_EQ(BoardViewLayoutStore::fromRawValue(extra), store);
}

// JSON has no infinity, so an infinite slider maximum must make `rawValue` return an empty
// optional instead of text.
TEST(BoardViewLayoutStore, NonFiniteNumbersCannotBeEncoded) {
    BoardViewLayoutStore store;
    store.boards["x"].sliders.push_back({"gain", 0, INFINITY, std::nullopt, false, true});
    EXPECT_FALSE(store.rawValue());
}

// The name is trimmed and lowercased (" Sensor\n" → "sensor"). With no name, the route is used
// without its outer slashes ("/0/1/" → "0/1"). With route "/", the url is lowercased. With
// everything empty, the key is "unknown".
TEST(BoardViewLayoutStore, BoardKeysAndSignature) {
    EXPECT_EQ(BoardViewLayoutStore::boardKey(device(" Sensor\n", "/")), "sensor");
    EXPECT_EQ(BoardViewLayoutStore::boardKey(device("", "/0/1/")), "0/1");
    EXPECT_EQ(BoardViewLayoutStore::boardKey(device("", "/", "")), "unknown");
    EXPECT_EQ(BoardViewLayoutStore::boardKey(device("", "/", "sim://Demo")), "sim://demo");
    // The signature joins "name#route" entries with "|" in name order: b and a are given in that
    // order but come out as "a#/2|b#/1".
    EXPECT_EQ(BoardViewLayouts::signature({device("b", "/1"), device("a", "/2")}), "a#/2|b#/1");
    EXPECT_EQ(BoardViewLayouts::signature({}), "");
}

// Pane 7 keeps only the column on route "/1" that probe's stream 1 has, {1, 1}. Its "/2" column is
// dropped, and so is pane 8, which has no columns. Only the slider on route "/1" survives. The
// stored expandedStreams and the unrelated "elsewhere" board must come through untouched.
TEST(BoardViewLayouts, SaveKeepsExpandedStreamsAndOtherBoards) {
    BoardViewLayoutStore store;
    store.boards["probe"].expandedStreams = std::vector<BoardStreamReference>{{2}};
    store.boards["elsewhere"].panes.push_back({{{1, 1}}, PlotMode::timeseries, {}, false});
    auto probe = device("Probe", "/1");
    probe.streams = {stream(1, "/1", {0, 1})};
    std::vector<PlotPaneSelection> panes{{7, {}, {{"/1", 1, 1}, {"/2", 1, 0}}}, {8, {}, {}}};
    BoardViewLayouts::WindowState window;
    // Axis modes are looked up by pane id, so this one applies to pane 7.
    window.verticalAxisModes[7] = VerticalAxisMode::shared;
    window.sliders.push_back({"/1", "gain", 0, 4, std::nullopt, true, false});
    window.sliders.push_back({"/2", "other", 0, 4, std::nullopt, false, false});
    const auto saved = BoardViewLayouts::saved(store, {probe}, panes, window);
    const auto& board = saved.boards.at("probe");
    ASSERT_EQ(board.panes.size(), 1u);
    EXPECT_EQ(board.panes[0].columns, (std::vector<BoardColumnReference>{{1, 1}}));
    EXPECT_EQ(board.panes[0].axisMode, VerticalAxisMode::shared);
    ASSERT_EQ(board.sliders.size(), 1u);
    EXPECT_EQ(board.sliders[0].name, "gain");
    EXPECT_EQ(board.expandedStreams, store.boards["probe"].expandedStreams);
    EXPECT_EQ(saved.boards.at("elsewhere"), store.boards["elsewhere"]);
}

// Seven fft panes, each with one real column (i % 3 cycles 0, 1, 2) plus a column on stream 9,
// which probe does not have.
TEST(BoardViewLayouts, RestoreCapsPanesAndRepairsRanges) {
    auto probe = device("Probe", "/");
    probe.streams = {stream(1, "/", {0, 1, 2})};
    BoardViewLayoutStore store;
    auto& board = store.boards["probe"];
    for (int i = 0; i < 7; ++i)
        board.panes.push_back(
            {{{1, i % 3}, {9, 0}}, PlotMode::fft, VerticalAxisMode::shared, true});
    // Slider cases: "a" with equal bounds, "b" with reversed bounds, a bool "flag", "a.max", a
    // read-only "ro", a second "a", and "c" whose minimum is NaN.
    board.sliders = {
        {"a", 2, 2, std::nullopt, false, true},    {"b", 5, -3, std::nullopt, false, true},
        {"flag", 0, 1, std::nullopt, false, true}, {"a.max", 0, 1, std::nullopt, false, true},
        {"ro", 0, 1, std::nullopt, false, true},   {"a", 0, 9, std::nullopt, false, true},
        {"c", NAN, 7, std::nullopt, false, true}};
    // Stands in for the device's RPC table. "flag" is bool, "ro" is not writable, and every other
    // name is a writable f32 setting.
    const auto lookup = [](const QString& route, const QString& name) -> std::optional<RpcInfo> {
        if (name == "flag")
            return numericSetting(route, name, "bool");
        if (name == "ro")
            return numericSetting(route, name, "f32", false);
        return numericSetting(route, name);
    };
    const auto plan =
        BoardViewLayouts::planRestore(store, {probe}, ViewConfig{}, lookup, false, "");
    ASSERT_EQ(plan.outcome, BoardViewLayouts::RestorePlan::Outcome::apply);
    EXPECT_EQ(plan.panes.size(), 7u); // the session keeps the first five
    // The stream 9 column is dropped and stream 1's column keeps the device route "/".
    EXPECT_EQ(plan.panes[0].request.columns, (std::vector<ColumnKey>{{"/", 1, 0}}));
    EXPECT_EQ(plan.panes[0].request.viewConfig.mode, PlotMode::fft);
    // Only "a", "b" and "c" remain. "flag", "a.max", "ro" and the second "a" are dropped, so the
    // first of two duplicate names wins.
    ASSERT_EQ(plan.sliders.size(), 3u);
    EXPECT_EQ(plan.sliders[0].name, "a");
    // Equal bounds 2..2 become 2..3: the maximum is set one above the minimum.
    EXPECT_EQ(plan.sliders[0].minimum, 2);
    EXPECT_EQ(plan.sliders[0].maximum, 3);
    // Reversed bounds 5..-3 are repaired the same way, 5..6, keeping the minimum.
    EXPECT_EQ(plan.sliders[1].minimum, 5);
    EXPECT_EQ(plan.sliders[1].maximum, 6);
    // A NaN minimum becomes 0 and the finite maximum 7 is kept.
    EXPECT_EQ(plan.sliders[2].minimum, 0);
    EXPECT_EQ(plan.sliders[2].maximum, 7);
}

TEST(BoardViewLayouts, RestoreWithoutResolvableColumns) {
    auto probe = device("Probe", "/");
    BoardViewLayoutStore store;
    // The pane asks for stream 1, column 0.
    store.boards["probe"].panes.push_back({{{1, 0}}, PlotMode::timeseries, {}, false});
    using Outcome = BoardViewLayouts::RestorePlan::Outcome;
    // No streams yet: try again later.
    EXPECT_EQ(BoardViewLayouts::planRestore(store, {probe}, {}, {}, false, "").outcome,
              Outcome::unchanged);
    // Stream 2 exists now, but the pane's stream 1 still does not resolve, so the board is only
    // recorded.
    probe.streams = {stream(2, "/", {0})};
    EXPECT_EQ(BoardViewLayouts::planRestore(store, {probe}, {}, {}, false, "").outcome,
              Outcome::recordOnly);
    // Inspecting, no board, or the same devices again: nothing to apply.
    EXPECT_EQ(BoardViewLayouts::planRestore(store, {probe}, {}, {}, true, "").outcome,
              Outcome::recordOnly);
    EXPECT_EQ(BoardViewLayouts::planRestore({}, {probe}, {}, {}, false, "").outcome,
              Outcome::recordOnly);
    // "probe#/" equals the current devices' signature, so the plan reports no change.
    EXPECT_EQ(BoardViewLayouts::planRestore(store, {probe}, {}, {}, false, "probe#/").outcome,
              Outcome::unchanged);
    // A board with no saved panes applies its sliders and leaves the panes as they are (the
    // plot a fresh window gives), never none.
    BoardViewLayoutStore bare;
    // `operator[]` creates the board with no panes and no sliders.
    bare.boards["probe"];
    const auto plan = BoardViewLayouts::planRestore(bare, {probe}, {}, {}, false, "");
    EXPECT_EQ(plan.outcome, Outcome::apply);
    EXPECT_TRUE(plan.panes.empty());
    EXPECT_FALSE(plan.replacesPanes);
    // {2, 0} resolves against the stream added above, so the plan now replaces the panes.
    store.boards["probe"].panes.front().columns = {{2, 0}};
    EXPECT_TRUE(BoardViewLayouts::planRestore(store, {probe}, {}, {}, false, "").replacesPanes);
}
