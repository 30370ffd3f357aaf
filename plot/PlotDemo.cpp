// plot-demo: two plot panes fed with synthetic frames, for screenshots and profiling
// without a device.
//   plot-demo                 live window, 30 frames per second
//   plot-demo --png FILE      render one frame of both panes into FILE and exit
//   plot-demo --dark          dark appearance
//   plot-demo --frames N      quit after N frames (profiling with CORVANE_PLOT_PROFILE=1)

#include "plot/PlotCanvas.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <cstdio>

namespace {

// Each time-series trace spreads 1600 points evenly over the 10 s window. Each spectrum trace has
// half as many frequency bins.
constexpr int pointsPerTrace = 1600;
constexpr double windowSeconds = 10;

// The index s picks the label, the unit and the waveform of each of the five traces.
const char* const labels[5] = {"Accel X", "Accel Y", "Gyro Z", "Temperature", "Pressure"};
const char* const units[5] = {"m/s²", "m/s²", "rad/s", "°C", "kPa"};

// Builds pane 0: five traces on independent y axes with a 10 s window ending at now. A new
// revision each call makes the planner recompute.
PlotCanvasInputs timeSeriesFrame(double now, std::uint64_t revision) {
    PlotCanvasInputs in;
    in.paneID = 0;
    in.mode = PlotMode::timeseries;
    in.verticalAxisMode = VerticalAxisMode::independent;
    in.windowSeconds = windowSeconds;
    in.viewportEnd = now;
    in.plotRevision = revision;
    in.recordingStartSeconds = 2.5;
    in.rightAxisReservationCount = 5;
    for (int s = 0; s < 5; ++s) {
        std::vector<PlotPoint> points;
        points.reserve(pointsPerTrace);
        for (int i = 0; i < pointsPerTrace; ++i) {
            // Example: i = 0 gives now − 10 and i = 1599 gives now, so the last point sits exactly
            // at the viewport end.
            const double t = now - windowSeconds + windowSeconds * i / (pointsPerTrace - 1);
            // The noise is a fixed function of t, so repeated runs give the same frames with no
            // random state.
            const double noise = std::sin(t * 23.7 + s * 17) * std::cos(t * 7.3);
            double y = 0;
            switch (s) {
            case 0:
                y = 9.81 * std::sin(2 * M_PI * 0.5 * t) + 0.3 * noise;
                break;
            case 1:
                y = 4 * std::sin(2 * M_PI * 1.3 * t + 1) + 0.2 * noise;
                break;
            case 2:
                y = 0.02 * std::sin(2 * M_PI * 0.2 * t) + 0.004 * noise;
                break;
            case 3:
                y = 21.5 + 0.1 * std::sin(t / 7) + 0.01 * noise;
                break;
            case 4:
                // A square wave of period 6 s: +0.4 for the first 3 s of each period, −0.4 for the
                // rest.
                y = 101.3 + (std::fmod(t, 6) < 3 ? 0.4 : -0.4) + 0.02 * noise;
                break;
            }
            points.push_back({t, y});
        }
        // The five keys differ only in their last field, s.
        in.series.push_back(PlotSeries{ColumnKey{"/", 1, s}, labels[s], units[s], 160,
                                       makePlotPoints(std::move(points))});
    }
    return in;
}

// Builds pane 1: five spectra on a shared y axis, with logarithmic x and y.
PlotCanvasInputs spectrumFrame(double now, std::uint64_t revision) {
    PlotCanvasInputs in;
    in.paneID = 1;
    in.mode = PlotMode::fft;
    in.verticalAxisMode = VerticalAxisMode::shared;
    in.windowSeconds = windowSeconds;
    in.plotRevision = revision;
    in.fftLogX = true;
    in.fftLogY = true;
    for (int s = 0; s < 5; ++s) {
        std::vector<PlotPoint> points;
        points.reserve(pointsPerTrace / 2);
        // The index starts at 1, so the lowest frequency is 0.1 rather than 0, which a log x axis
        // would reject.
        for (int i = 1; i <= pointsPerTrace / 2; ++i) {
            const double f = 0.1 * i; // 0.1 ... 80 Hz
            const double peak = 5.0 * (s + 1);
            const double floorLevel = 1e-3 * (s + 1) / std::sqrt(f);
            // The peak lies at 5, 10, 15, 20 or 25 Hz. At 0.3 Hz from it the term falls to half,
            // 0.25.
            const double resonance = 0.5 / (1 + std::pow((f - peak) / 0.3, 2));
            // A factor between 0.7 and 1.3 that shifts with now, so the spectrum moves from frame
            // to frame. Every amplitude stays positive and valid on the log y axis.
            const double wobble = 1 + 0.3 * std::sin(f * 7.1 + now * 3 + s);
            points.push_back({f, (floorLevel + resonance) * wobble});
        }
        in.series.push_back(PlotSeries{ColumnKey{"/", 2, s}, labels[s], "V", 160,
                                       makePlotPoints(std::move(points))});
    }
    return in;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption pngOption("png", "Render one frame into this PNG file and exit.",
                                       "file");
    const QCommandLineOption darkOption("dark", "Dark appearance.");
    const QCommandLineOption framesOption("frames", "Quit after this many frames.", "count");
    parser.addOptions({pngOption, darkOption, framesOption});
    parser.process(app);

    QWidget window;
    window.setWindowTitle("plot-demo");
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adding the panes to the layout reparents them to the window, which deletes them.
    PlotCanvas* panes[2] = {new PlotCanvas, new PlotCanvas};
    for (PlotCanvas* pane : panes) {
        if (parser.isSet(darkOption))
            pane->setColorSchemeOverride(PlotColorScheme::dark);
        layout->addWidget(pane);
    }
    window.resize(1200, 800);

    // Time starts at 30 s and advances 1/30 s per frame. The revision rises with each feed, so no
    // cached plan is reused across frames.
    std::uint64_t revision = 1;
    double now = 30;
    auto feed = [&] {
        panes[0]->setInputs(timeSeriesFrame(now, revision));
        panes[1]->setInputs(spectrumFrame(now, revision));
        ++revision;
        now += 1.0 / 30;
    };

    if (parser.isSet(pngOption)) {
        // The window is shown before rendering so that the layout gives both panes their geometry
        // and plot rectangles.
        window.show();
        feed();
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        for (PlotCanvas* pane : panes) {
            // The cursor is placed at 1.3 times the plot rectangle's centre x, right of centre, so
            // the image includes a cursor read-out.
            pane->setCursorLocation(
                QPointF(pane->plotRect().center().x() * 1.3, pane->plotRect().center().y()));
            painter.drawImage(pane->geometry().topLeft(), pane->renderImage(1.0));
        }
        painter.end();
        // A failed write reports the path on stderr and exits with status 1.
        if (!image.save(parser.value(pngOption))) {
            std::fprintf(stderr, "plot-demo: cannot write %s\n",
                         qPrintable(parser.value(pngOption)));
            return 1;
        }
        return 0;
    }

    // A missing or non-numeric --frames value reads as 0, which means no frame limit.
    const int frameLimit = parser.value(framesOption).toInt();
    int frames = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        feed();
        if (frameLimit > 0 && ++frames >= frameLimit)
            app.quit();
    });
    // The first frame is fed before the window is shown, so the first paint already has data.
    feed();
    window.show();
    // Integer division gives a 33 ms interval, about 30 frames per second.
    timer.start(1000 / 30);
    return app.exec();
}
