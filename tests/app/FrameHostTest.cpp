/*
 * Checks that PlotCanvasFrameHost hands a received plot frame to its canvas. A frame built with
 * FrameBuilder and delivered as a bridge event must reach the canvas with at most five series, the
 * frame's own mode, the frame store's revision and the frame's viewport end.
 */
#include "../session/SessionTestSupport.h"

#include "app/PlotCanvasFrameHost.h"
#include "plot/PlotCanvas.h"
#include "plot/PlotCanvasInputs.h"

namespace {

class FrameHostTest : public SessionTest {
protected:
    // A frame for the pane with the given number of one-point series.
    static QByteArray frame(std::uint32_t pane, std::uint32_t seriesCount, std::uint8_t mode) {
        FrameBuilder builder;
        // The 5.0 passed here is the value later expected back as viewportEnd.
        builder.header2(mode, pane, seriesCount, 5.0);
        for (std::uint32_t i = 0; i < seriesCount; ++i)
            builder.series("/", 1, i, 100, {{double(i), double(i)}});
        return builder.data();
    }
};

} // namespace

TEST_F(FrameHostTest, CanvasGetsAtMostFiveSeriesAndTheFramesMode) {
    BridgeClient& s = started();
    const std::int64_t pane = *s.addPlotPane(std::vector<ColumnKey>{key("/", 1, 0)});
    PlotCanvasFrameHost host(s.plotFrames());
    PlotCanvasFrameHost::Inputs inputs;
    inputs.pane = s.plotPanes().back();
    host.setInputs(inputs);
    // Before any frame arrives, the canvas has no series to show.
    EXPECT_TRUE(host.canvas().inputs().series.empty());

    s.handleRustEvent(1, frame(std::uint32_t(pane), 7, 1)); // seven series, FFT
    // This stops the test if no frame was stored, and prints the session's errors.
    ASSERT_TRUE(s.plotFrames().frame(pane)) << s.errors().join("\n").toStdString();
    const PlotCanvasInputs& shown = host.canvas().inputs();
    // Seven series were sent, so the canvas keeps only the first five.
    EXPECT_EQ(shown.series.size(), 5u);
    EXPECT_EQ(shown.mode, PlotMode::fft); // the frame's mode wins over the pane's
    EXPECT_EQ(shown.plotRevision, s.plotFrames().revision(pane));
    EXPECT_EQ(shown.viewportEnd, 5.0);
}
