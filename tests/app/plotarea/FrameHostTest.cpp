#include "tests/session/SessionTestSupport.h"

#include "app/plotarea/PlotCanvasFrameHost.h"
#include "plot/PlotCanvas.h"
#include "plot/PlotCanvasInputs.h"
#include "tests/support/PaintCounter.h"

#include <QCoreApplication>
#include <QTest>
#include <QThreadPool>
#include <functional>

namespace {

class FrameHostTest : public SessionTest {
protected:
    // A frame for the pane with the given number of one-point series.
    static QByteArray frame(std::uint32_t pane, std::uint32_t seriesCount, std::uint8_t mode) {
        FrameBuilder builder;
        builder.header2(mode, pane, seriesCount, 5.0);
        for (std::uint32_t i = 0; i < seriesCount; ++i)
            builder.series("/", 1, i, 100, {{double(i), double(i)}});
        return builder.data();
    }

    // Lets the trace workers finish and the window deliver what they posted and paint.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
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
    EXPECT_TRUE(host.canvas().inputs().series.empty());

    s.handleRustEvent(1, frame(std::uint32_t(pane), 7, 1)); // seven series, FFT
    ASSERT_TRUE(s.plotFrames().frame(pane)) << s.errors().join("\n").toStdString();
    const PlotCanvasInputs& shown = host.canvas().inputs();
    EXPECT_EQ(shown.series.size(), 5u);
    EXPECT_EQ(shown.mode, PlotMode::fft); // the frame's mode wins over the pane's
    EXPECT_EQ(shown.plotRevision, s.plotFrames().revision(pane));
    EXPECT_EQ(shown.viewportEnd, 5.0);
}

// Live plotting paints each pane once per frame of its own, traces and axes together, and
// not at all for frames of other panes or for inputs that did not change.
TEST_F(FrameHostTest, ACanvasPaintsOncePerFrameOfItsPaneOnly) {
    BridgeClient& s = started();
    const std::int64_t shown = *s.addPlotPane(std::vector<ColumnKey>{key("/", 1, 0)});
    const std::int64_t other = *s.addPlotPane(std::vector<ColumnKey>{key("/", 1, 1)});
    PlotCanvasFrameHost host(s.plotFrames());
    PlotCanvasFrameHost::Inputs inputs;
    for (const PlotPaneSelection& pane : s.plotPanes())
        if (pane.id == shown)
            inputs.pane = pane;
    ASSERT_EQ(inputs.pane.id, shown);
    host.setInputs(inputs);
    host.resize(600, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    s.handleRustEvent(1, frame(std::uint32_t(shown), 3, 0));
    settle();
    PaintCounter counter;
    host.canvas().installEventFilter(&counter);

    const auto threeFramesOf = [&s](std::int64_t pane) {
        return [&s, pane] {
            for (int i = 0; i < 3; ++i) {
                s.handleRustEvent(1, frame(std::uint32_t(pane), 3, 0));
                settle();
            }
        };
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        int paints;
    };
    const std::vector<Case> cases{
        {"three frames of the pane", threeFramesOf(shown), 3},
        {"three frames of another pane", threeFramesOf(other), 0},
        {"the same inputs again", [&] { host.setInputs(inputs); }, 0},
        {"a new window length",
         [&] {
             inputs.windowSeconds = 20;
             host.setInputs(inputs);
         },
         1},
    };
    for (const Case& c : cases) {
        counter.paints = 0;
        c.act();
        settle();
        EXPECT_EQ(counter.paints, c.paints) << c.what;
    }
}
