// Spectra whose peak passes the largest double, in the real application against the built
// simulated core: a saved log of 500 samples at 100 Hz opened as File > Open does, its pane
// switched to FFT on the rail. The pane draws the spectrum with its ticks and title, its peak
// at the top of the plot on a log axis (as the pane starts) and on a linear one (Log Y
// clicked off), and the cursor there reads the peak's amplitude as infinite, at its frequency.
#include "ApplicationSteps.h"
#include "SystemTestSupport.h"

#include "app/plotarea/PlotCanvasFrameHost.h"
#include "plot/PlotAxisLabels.h"
#include "plot/PlotCanvas.h"
#include "simcore/vyrlog/VyrLogWriter.h"
#include "tests/vyrlog/VyrTestLogs.h"
#include "tests/support/HugeSignals.h"
#include "widgets/GraphControls.h"

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using SystemTest::paneView;
using SystemTest::reopenForInspection;
using SystemTest::switchToFFT;
using SystemTest::waitFor;

namespace {

// One device at "/" with one stream of one f64 column of a signal's samples.
bool writeLog(const QString& path, double (*value)(int)) {
    VyrDeviceInfo device;
    device.name = "Big";
    device.serialNumber = "B-1";
    device.firmwareHash = "0b";
    device.sessionId = 7;
    device.streams = {VyrTest::stream(1, "big", HugeSignals::sampleRate, 1,
                                      {VyrTest::column(0, VyrDataType::f64, "x", "V")})};
    VyrLogWriter writer;
    if (!writer.open(path.toStdString()) || !writer.addDevice(device, 1'700'000'000))
        return false;
    std::vector<double> rows(HugeSignals::samples);
    for (int i = 0; i < HugeSignals::samples; ++i)
        rows[std::size_t(i)] = value(i);
    return writer.appendRows(*writer.stream("/", 1), rows.data(), rows.size()) && writer.close();
}

// Where the trace stands in the plot's top rows, if it reaches them: the middle of its pixels
// there (with the mouse gone, whose cursor lines are drawn in the trace's colour).
std::optional<double> traceAtTheTop(PlotCanvas& canvas) {
    canvas.setCursorLocation(std::nullopt);
    const QImage image = canvas.renderImage(1.0);
    const QRect plot = canvas.plotRect().toRect();
    double sum = 0;
    int count = 0;
    for (int y = plot.top(); y <= plot.top() + 2; ++y)
        for (int x = plot.left(); x <= plot.right(); ++x)
            if (QColor(image.pixel(x, y)).saturation() > 80) {
                sum += x + 0.5;
                ++count;
            }
    return count ? std::optional(sum / count) : std::nullopt;
}

bool hasLabel(const PlotCanvas& canvas, PlotAxisLabel::Kind kind) {
    const std::vector<PlotAxisLabel> labels = canvas.axisLabels();
    return std::any_of(labels.begin(), labels.end(),
                       [kind](const PlotAxisLabel& l) { return l.kind == kind; });
}

class HugeSpectrum : public SystemTest::ApplicationTest {};

} // namespace

TEST_F(HugeSpectrum, APeakBeyondTheLargestDoubleIsDrawnAndRead) {
    int n = 0;
    for (const HugeSignals::Signal& c : HugeSignals::all) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("huge-%1.vyr").arg(++n));
        ASSERT_TRUE(writeLog(path, c.value));
        DocumentWindow* window = nullptr;
        ASSERT_TRUE(reopenForInspection(*app, path, window));
        const std::int64_t paneId = window->bridge().plotPanes().front().id;
        ASSERT_TRUE(waitFor([&] { return paneView(*window, paneId) != nullptr; }));
        ASSERT_TRUE(switchToFFT(*window, paneId));
        PlotPaneView* view = paneView(*window, paneId);
        PlotCanvas& canvas = view->host().canvas();
        GraphControlToggleButton* logY = view->toggle(QStringLiteral("Log Y"));
        ASSERT_TRUE(logY);

        for (const bool logarithmic : {true, false}) {
            SCOPED_TRACE(logarithmic ? "log axis" : "linear axis");
            if (logY->isOn() != logarithmic) {
                view->rail().setHovering(true);
                QTest::mouseClick(logY, Qt::LeftButton);
            }
            std::optional<double> peakColumn;
            ASSERT_TRUE(waitFor([&] {
                const PlotCanvasInputs& in = canvas.inputs();
                if (in.mode != PlotMode::fft || in.fftLogY != logarithmic || in.series.empty())
                    return false;
                peakColumn = traceAtTheTop(canvas);
                return peakColumn.has_value();
            })) << "the spectrum's peak is not drawn at the top of the plot";
            EXPECT_TRUE(hasLabel(canvas, PlotAxisLabel::Kind::yTick));
            EXPECT_TRUE(hasLabel(canvas, PlotAxisLabel::Kind::xTick));
            EXPECT_TRUE(hasLabel(canvas, PlotAxisLabel::Kind::verticalTitle));

            // The mouse over the peak, pixel by pixel (its neighbour bins may share a pixel with
            // it): the read-out gives the peak's amplitude at its frequency.
            std::vector<std::string> read;
            bool peakRead = false;
            for (int x = int(*peakColumn) - 2; x <= int(*peakColumn) + 2; ++x) {
                const QPointF at(x + 0.5, canvas.plotRect().center().y());
                QMouseEvent move(QEvent::MouseMove, at, canvas.mapToGlobal(at), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(&canvas, &move);
                const auto& selection = canvas.currentCursorSelection();
                ASSERT_TRUE(selection);
                ASSERT_EQ(selection->values.size(), 1u);
                bool ok = false;
                const double hz =
                    QLocale().toDouble(selection->xText.section(QLatin1Char(' '), 0, 0), &ok);
                ASSERT_TRUE(ok) << selection->xText.toStdString();
                read.push_back(selection->values[0].yText.toStdString() + " at " +
                               selection->xText.toStdString());
                peakRead = peakRead || (selection->values[0].yText == u"inf V/sqrt(Hz)" &&
                                        std::fabs(hz - c.peakHz) < 0.5);
            }
            EXPECT_TRUE(peakRead) << ::testing::PrintToString(read);
        }
    }
}
