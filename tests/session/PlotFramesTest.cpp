/*
 * Exercises BridgeClient's handling of binary plot frames delivered as Rust event kind 1, and the
 * PlotFrameStore they fill. Decode failures, metadata-based labels, store queries and the
 * log-revision throttle are checked. So are the held-while-paused path, saved-log inspection, the
 * live plot start time, sharing points with readers and dropping a removed pane's frame. The
 * fixture's frame helper builds a version-2 frame holding one series for a chosen pane, and
 * deliver feeds it in as a kind-1 event.
 */
#include "SessionTestSupport.h"
#include "tests/support/PeakMemory.h"

#include <cmath>
#include <limits>

namespace {

class PlotFrames : public SessionTest {
protected:
    // One series at route "/", stream 1, column 0, rate 100. The defaults are a single point (1,
    // 1) and mode 0, which is timeseries.
    static QByteArray frame(std::uint32_t pane, std::optional<double> end,
                            std::vector<PlotPoint> points = {{1, 1}}, std::uint8_t mode = 0) {
        return FrameBuilder().header2(mode, pane, 1, end).series("/", 1, 0, 100, points).data();
    }
    void deliver(const QByteArray& bytes) { client->handleRustEvent(1, bytes); }
    std::uint64_t revision(std::int64_t pane) const { return client->plotFrames().revision(pane); }
};

} // namespace

// A bad frame only appends a prefixed error line: status stays Idle, the store emits no changed
// signal and logRevision stays 0.
TEST_F(PlotFrames, DecodeFailureOnlyAddsAnErrorLine) {
    BridgeClient& s = session();
    QSignalSpy store(&s.plotFrames(), &PlotFrameStore::changed);
    deliver(QByteArray(1, '\x02'));
    EXPECT_EQ(s.errors(), QStringList{QStringLiteral(
                              "Failed to decode binary plot frame: Invalid binary plot mode 2")});
    EXPECT_EQ(s.status(), QStringLiteral("Idle"));
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(s.logRevision(), 0u);
}

TEST_F(PlotFrames, LabelsComeFromTheMetadata) {
    BridgeClient& s = started();
    // Metadata names the device, stream and column, and the first series' label joins them as "Hub
    // imu.ax". The "/0" series has no metadata and keeps the decoder's fallback label.
    s.handleMetadataDevices(MetadataEvent{{device(
        "/", "Hub", {stream(1, "imu", {column("/", 1, 0, "ax", QStringLiteral("m/s²"))})})}});
    deliver(FrameBuilder()
                .header2(0, 0, 2, 1.0)
                .series("/", 1, 0, 100, {})
                .series("/0", 2, 5, 100, {})
                .data());
    const auto series = s.plotFrames().series(0, 5);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].label, QStringLiteral("Hub imu.ax"));
    EXPECT_EQ(series[0].units, QStringLiteral("m/s²"));
    EXPECT_EQ(series[1].label, QStringLiteral("/0 stream 2 column 5"));
    EXPECT_TRUE(series[1].units.isEmpty());
}

TEST_F(PlotFrames, StoreQueries) {
    BridgeClient& s = session();
    // Pane 9 gets seven series on columns 0–6 and no viewport end.
    FrameBuilder seven;
    seven.header2(0, 9, 7, std::nullopt);
    for (int i = 0; i < 7; ++i)
        seven.series("/", 1, std::uint32_t(i), 1, {});
    deliver(frame(3, 42.0));
    deliver(seven.data());
    // The second argument of series caps the count: 7 stored, 5 returned. An unknown pane returns
    // none.
    EXPECT_EQ(s.plotFrames().series(9, 5).size(), 5u);
    EXPECT_TRUE(s.plotFrames().series(4, 5).empty());
    EXPECT_EQ(s.plotFrames().viewportEnd(3), 42.0);
    // latestViewportEnd follows the most recent frame of any pane, and the seven-series frame
    // carried none.
    EXPECT_FALSE(s.plotFrames().latestViewportEnd()) << "the last frame had none";
    EXPECT_FALSE(s.plotFrames().viewportEnd(9));
    deliver(frame(3, 50.0));
    // Pane 9's own frame has no end, so viewportEnd(9) falls back to the newest end, 50 from pane
    // 3.
    EXPECT_EQ(s.plotFrames().viewportEnd(9), 50.0) << "falls back to the latest end";
    // Pane 9 names no pane: stored all the same.
    EXPECT_EQ(s.plotFrames().paneFrames().count(9), 1u);
}

TEST_F(PlotFrames, LogRevisionRisesAtMostEveryHalfSecondOnLiveFrames) {
    BridgeClient& s = session();
    // The first frame raises the revision to 1. At 0.3 s nothing changes, and at 0.6 s it rises to
    // 2, so a rise needs about half a second since the last one.
    deliver(frame(0, 1));
    EXPECT_EQ(s.logRevision(), 1u);
    scheduler.advanceSeconds(0.3);
    deliver(frame(0, 1));
    EXPECT_EQ(s.logRevision(), 1u);
    scheduler.advanceSeconds(0.3);
    deliver(frame(0, 1));
    EXPECT_EQ(s.logRevision(), 2u);
    // A log-progress event moves the mark too.
    scheduler.advanceSeconds(1);
    // A log-progress event raises the revision at once, and restarts the half-second wait for
    // frames.
    s.handleLogProgressEvent(LogProgressEvent{});
    EXPECT_EQ(s.logRevision(), 3u);
    scheduler.advanceSeconds(0.2);
    deliver(frame(0, 1));
    EXPECT_EQ(s.logRevision(), 3u);
    // Never while a saved log is inspected.
    s.openLogFile(dir.filePath(QStringLiteral("x.vyr")));
    scheduler.advanceSeconds(5);
    deliver(frame(0, 1));
    EXPECT_EQ(s.logRevision(), 3u);
}

TEST_F(PlotFrames, PausedFramesAreHeldNewestPerPane) {
    BridgeClient& s = session();
    // While paused, frames are held rather than stored, and a later frame for the same pane
    // replaces the held one.
    s.setPlotPaused(true);
    deliver(frame(1, 1.0));
    deliver(frame(1, 2.0));
    deliver(frame(1, 3.0));
    deliver(frame(2, 4.0));
    EXPECT_TRUE(s.plotFrames().paneFrames().empty());
    QSignalSpy store(&s.plotFrames(), &PlotFrameStore::changed);
    // Resuming applies one held frame per pane, giving two changed signals, and pane 1 gets its
    // newest end, 3.0.
    s.setPlotPaused(false);
    EXPECT_EQ(store.count(), 2);
    EXPECT_EQ(s.plotFrames().frame(1)->viewportEnd, 3.0);
    const std::uint64_t r1 = revision(1);
    const std::uint64_t r2 = revision(2);
    // The two applied frames take consecutive revision numbers.
    EXPECT_EQ(std::max(r1, r2) - std::min(r1, r2), 1u);

    // Pause then resume with nothing held changes only the switch.
    s.setPlotPaused(true);
    s.setPlotPaused(false);
    // Resuming with nothing held emits no changed signal.
    EXPECT_EQ(store.count(), 2);
    // Pausing forgets held frames.
    s.setPlotPaused(true);
    deliver(frame(1, 9.0));
    // Pausing again while already paused keeps the frame held since the first pause, so 9.0 still
    // lands on resume.
    s.setPlotPaused(true);
    s.setPlotPaused(false);
    EXPECT_EQ(s.plotFrames().frame(1)->viewportEnd, 9.0);
}

TEST_F(PlotFrames, InspectionAppliesAtOnceAndStaysPaused) {
    BridgeClient& s = session();
    // Opening a log pauses the plots, and the unpause request is ignored while inspecting.
    s.openLogFile(dir.filePath(QStringLiteral("x.vyr")));
    s.setPlotPaused(false);
    EXPECT_TRUE(s.isPlotPaused());
    // The core's answer to the opening comes first, then the log's frames.
    s.handleRustEvent(0, QByteArray(R"({"type":"status","state":"loading","message":"x"})"));
    // Even while paused, inspection frames apply at once, and none sets a live plot start.
    deliver(frame(0, 5.0));
    ASSERT_TRUE(s.plotFrames().frame(0));
    EXPECT_EQ(s.plotFrames().frame(0)->viewportEnd, 5.0);
    EXPECT_FALSE(s.livePlotStartSeconds());
}

TEST_F(PlotFrames, LivePlotStart) {
    BridgeClient& s = session();
    // Mode 1 (fft) never sets the start.
    deliver(frame(0, 30.0, {}, 1)); // fft: never
    EXPECT_FALSE(s.livePlotStartSeconds());
    // A timeseries frame sets the start to its smallest non-NaN x: 12.5, NaN and 11.0 give 11.0.
    deliver(frame(0, 30.0, {{12.5, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {11.0, 0}}));
    EXPECT_EQ(s.livePlotStartSeconds(), 11.0);
    deliver(frame(0, 30.0, {{1.0, 0}}));
    // Once set, later frames leave it alone, even with an earlier x.
    EXPECT_EQ(s.livePlotStartSeconds(), 11.0);

    // A frame the ended connection sent before its Disconnect starts nothing; the next
    // connection's first frame does, its viewport end when it has no points.
    s.disconnectDevice();
    // Disconnecting clears the start.
    EXPECT_FALSE(s.livePlotStartSeconds());
    // A frame arriving after the disconnect is neither stored nor used as a start.
    deliver(frame(0, 20.0, {{19.5, 0}}));
    EXPECT_FALSE(s.livePlotStartSeconds());
    EXPECT_FALSE(s.plotFrames().frame(0));
    s.connectTo(AvailableDevice{QStringLiteral("sim://demo"), {}, {}, {}, {}});
    s.handleRustEvent(0, R"({"type":"status","state":"connecting","message":"Connecting"})");
    deliver(frame(0, 30.0, {}));
    // With no points, the first frame of the new connection uses its viewport end, 30.0.
    EXPECT_EQ(s.livePlotStartSeconds(), 30.0);
}

// Every view of a pane reads its series on every paint, and a renderer holds them while the next
// frame arrives: a frame of a million points (16 MB) read by eight readers still takes the
// memory of one, and each reader keeps the points it read, whole, after a newer frame replaced
// them in the store.
TEST_F(PlotFrames, PointsAreSharedNotCopied) {
    BridgeClient& s = session();
    std::vector<PlotPoint> million;
    for (int i = 0; i < 1'000'000; ++i)
        million.push_back({double(i), std::sin(double(i))});
    deliver(frame(0, 1.0, million));
    // The size of one full copy: a million PlotPoints, about 16 MB if a point is two doubles.
    const std::uint64_t onePicture = million.size() * sizeof(PlotPoint);

    // Measures peak memory growth from this point on.
    const PeakMemory memory;
    std::vector<std::vector<PlotSeries>> readers;
    for (int i = 0; i < 8; ++i)
        readers.push_back(s.plotFrames().series(0, 5));
    // Eight full copies would cost eight times onePicture, so growth under half of one shows that
    // readers share the stored points.
    EXPECT_LT(memory.growth(), onePicture / 2) << "the readers hold copies of the points";

    deliver(frame(0, 2.0, {{5, 5}}));
    // The newer frame replaced pane 0's points in the store.
    ASSERT_EQ(s.plotFrames().series(0, 5).at(0).pointList().size(), 1u);
    for (const std::vector<PlotSeries>& read : readers) {
        ASSERT_EQ(read.size(), 1u);
        // Each reader still holds all million points it read before the replacement.
        EXPECT_EQ(read[0].pointList(), million);
    }
}

TEST_F(PlotFrames, RemovingAPaneDropsItsFrame) {
    BridgeClient& s = started();
    const std::int64_t pane = *s.addPlotPane();
    // The frame is delivered while paused so that resuming applies it.
    s.setPlotPaused(true);
    deliver(frame(std::uint32_t(pane), 1.0));
    s.setPlotPaused(false);
    ASSERT_TRUE(s.plotFrames().frame(pane));
    s.removePlotPane(pane);
    EXPECT_FALSE(s.plotFrames().frame(pane));
    // plotMode answers from the selection passed in, even for a pane that no longer has a frame.
    EXPECT_EQ(s.plotMode(PlotPaneSelection{0, ViewConfig{PlotMode::fft}, {}}), PlotMode::fft);
}
