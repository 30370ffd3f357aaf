// Seeking a large saved log fast with the scrubber: clicks at eight places, then a drag across
// it. The core reads a large log slower than the scrubber moves, so its frames come a moment
// after each seek and, while it reads, only for the newest position. Once the seeks stop, the
// plot shows the last position's frame with every trace on its own axis, as a single seek there
// would.
#include "tests/app/support/WindowTestSupport.h"

#include "app/plotarea/PlotCanvasFrameHost.h"
#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "plot/PlotCanvas.h"
#include "tests/session/SessionTestSupport.h"

#include <QCoreApplication>
#include <QSlider>
#include <QTest>

#include <cmath>

namespace {

// The motion sensor of a long recording (tests/support/LargeVyrLog.h): column c of its imu
// stream reads sin(t (0.7 + 0.6 c)) (times 900 for gyro.z) + c at t seconds into the log.
const QString sensor = QStringLiteral("/1/0");
const ColumnKey accelX = key(sensor, 1, 0), accelZ = key(sensor, 1, 2), gyroZ = key(sensor, 1, 3);
constexpr double logSeconds = 730; // a gigabyte at 100 kHz

double sample(const ColumnKey& column, double t) {
    const auto c = double(column.columnIndex);
    return std::sin(t * (0.7 + 0.6 * c)) * (column.columnIndex == 3 ? 900 : 1) + c;
}

DeviceInfo motionSensor() {
    return device(
        sensor, QStringLiteral("Motion Sensor"),
        {stream(1, QStringLiteral("imu"),
                {column(sensor, 1, 0, QStringLiteral("accel.x"), QStringLiteral("g")),
                 column(sensor, 1, 1, QStringLiteral("accel.y"), QStringLiteral("g")),
                 column(sensor, 1, 2, QStringLiteral("accel.z"), QStringLiteral("g")),
                 column(sensor, 1, 3, QStringLiteral("gyro.z"), QStringLiteral("mdps"))})});
}

class PlaybackSeekTest : public WindowTest {
protected:
    // The frame the core sends for the pane at a playback position: the window's samples of
    // each column, decimated to 400 points.
    QByteArray frameAt(std::int64_t pane, double end, double window) const {
        const std::vector<ColumnKey> columns{accelX, accelZ, gyroZ};
        FrameBuilder frame;
        frame.header2(0, std::uint32_t(pane), std::uint32_t(columns.size()), end);
        for (const ColumnKey& c : columns) {
            std::vector<PlotPoint> points;
            for (int i = 0; i < 400; ++i) {
                const double t = end - window + window * i / 399.0;
                points.push_back({t, sample(c, t)});
            }
            frame.series(sensor.toUtf8(), 1, std::uint32_t(c.columnIndex), 100000, points);
        }
        return frame.data();
    }
};

} // namespace

TEST_F(PlaybackSeekTest, AfterFastSeeksEveryTraceLiesOnItsAxisAtTheLastPosition) {
    // Two-second panes: each trace's range then differs from one place in the log to another.
    UserDefaults::shared().setValue(QStringLiteral("view.defaultWindowSeconds"), 2.0);
    DocumentWindow* w = openSaved(QByteArray("log"));
    w->resize(1100, 760);
    BridgeClient& bridge = w->bridge();
    bridge.handleMetadataDevices(MetadataEvent{{motionSensor()}});
    bridge.handlePlaybackEvent(
        PlaybackEvent{0, logSeconds, logSeconds, std::nullopt, std::nullopt});
    ASSERT_EQ(bridge.plotPanes().size(), 1u);
    const std::int64_t pane = bridge.plotPanes().front().id;
    const std::set<ColumnKey> shown = bridge.plotPanes().front().columns;
    bridge.setColumns(std::vector<ColumnKey>(shown.begin(), shown.end()), pane, false);
    bridge.setColumns({accelX, accelZ, gyroZ}, pane, true);
    const double window = bridge.maximumWindowSeconds();
    ASSERT_DOUBLE_EQ(window, 2);
    scheduler.runPending();
    QCoreApplication::processEvents();
    // What the core sends for the newest seek it has read.
    const auto coreAnswers = [&] {
        bridge.handleBinaryPlotFrame(frameAt(pane, bridge.playbackPosition(), window));
    };
    coreAnswers();

    PlotPaneView* view = w->content().plotArea().stack().paneView(pane);
    ASSERT_TRUE(view);
    PlotCanvas& canvas = view->host().canvas();
    auto* slider = w->content().plotArea().findChild<QSlider*>();
    ASSERT_TRUE(slider && slider->isEnabled());
    const int y = slider->height() / 2;

    // Eight clicks on the track 0.6 s apart, each answered a tenth of a second later.
    for (const double at : {0.1, 0.9, 0.35, 0.7, 0.05, 0.55, 0.25, 0.8}) {
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(int(slider->width() * at), y));
        scheduler.advanceSeconds(0.1);
        coreAnswers();
        scheduler.advanceSeconds(0.5);
    }
    // A drag across the track in 20-pixel steps; the core, still reading, answers every third.
    int x = 20;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(x, y));
    for (int step = 1; x + 20 < slider->width() - 10; ++step) {
        x += 20;
        QTest::mouseMove(slider, QPoint(x, y));
        scheduler.advanceSeconds(0.03);
        if (step % 3 == 0)
            coreAnswers();
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, y));
    scheduler.advanceSeconds(0.03);
    coreAnswers(); // the last seek's frame; nothing comes after it
    scheduler.advanceSeconds(1);
    QCoreApplication::processEvents();

    ASSERT_GT(bridge.playbackPosition(), logSeconds / 2);
    EXPECT_EQ(canvas.inputs().viewportEnd, bridge.playbackPosition());
    ASSERT_EQ(canvas.inputs().series.size(), 3u);
    // The cursor along the plot finds each trace inside the plot, where it is drawn.
    const QRectF plot = canvas.plotRect().adjusted(-0.5, -0.5, 0.5, 0.5);
    for (const double along : {0.02, 0.25, 0.5, 0.75, 0.98}) {
        canvas.setCursorLocation(QPointF(plot.left() + along * plot.width(), plot.center().y()));
        const std::optional<CursorSelection>& selection = canvas.currentCursorSelection();
        ASSERT_TRUE(selection);
        ASSERT_EQ(selection->values.size(), 3u);
        for (const CursorValue& value : selection->values)
            EXPECT_TRUE(plot.contains(value.screenPoint))
                << value.label.toStdString() << " at " << along << " is drawn at y "
                << value.screenPoint.y() << ", off the plot " << plot.top() << "..."
                << plot.bottom();
    }
}
