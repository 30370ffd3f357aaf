#include "plot/PlotCanvas.h"
#include "plot/PlotAxisDescriptor.h"
#include "plot/PlotAxisLabels.h"
#include "plot/PlotDataPlan.h"
#include "plot/PlotDragFiles.h"
#include "plot/PlotGeometry.h"
#include "plot/PlotLayers.h"
#include "plot/PlotLegendNames.h"
#include "plot/PlotOverlays.h"
#include "plot/PlotStyle.h"
#include "plot/PlotTextWidths.h"
#include "plot/PlotTracePalette.h"

#include "core/UserDefaults.h"

#include "PlotTestSupport.h"

#include <QAccessible>
#include <QDir>
#include <QDrag>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVariantAnimation>
#include <QWindow>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>

namespace {

struct CanvasFixture : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override { UserDefaults::useFile(dir.filePath("defaults.json")); }

    static PlotCanvasInputs fiveTraces(PlotMode mode) {
        PlotCanvasInputs in;
        in.mode = mode;
        in.plotRevision = 1;
        in.windowSeconds = 10;
        in.rightAxisReservationCount = 5;
        const char* labels[5] = {"Accel X", "Accel Y", "Gyro Z", "Temp", "Pressure"};
        const char* units[5] = {"m/s²", "m/s²", "rad/s", "°C", "kPa"};
        const double scales[5] = {10, 4, 0.02, 0.3, 2};
        const double offsets[5] = {0, 0, 0, 21.5, 101.3};
        for (int s = 0; s < 5; ++s) {
            std::vector<PlotPoint> points;
            for (int i = 0; i < 1600; ++i) {
                if (mode == PlotMode::fft) {
                    const double f = 0.05 * (i + 1);
                    const double peak = 4.0 * (s + 1);
                    points.push_back({f, 1e-3 * (s + 1) / std::sqrt(f) +
                                             0.3 / (1 + std::pow((f - peak) / 0.2, 2))});
                } else {
                    const double t = 20 + 10.0 * i / 1599;
                    points.push_back(
                        {t, offsets[s] + scales[s] * std::sin(t * (0.4 + 0.3 * s) + s)});
                }
            }
            in.series.push_back(makeSeries(s, std::move(points), labels[s], units[s]));
        }
        if (mode == PlotMode::timeseries) {
            in.viewportEnd = 30;
            in.recordingStartSeconds = 12;
        }
        return in;
    }

    static QString outputPath(const char* name) {
        return QDir(qEnvironmentVariable("CORVANE_TEST_BIN", QDir::tempPath())).filePath(name);
    }

    // The axes layer the canvas draws for these inputs (its size, appearance and palette).
    static PlotAxesLayer axesLayerOf(const PlotCanvas& canvas, const PlotCanvasInputs& in,
                                     PlotColorScheme scheme) {
        const bool dark = scheme == PlotColorScheme::dark;
        PlotPlanner planner;
        PlotAxesLayer layer;
        layer.canvasSize = QSizeF(canvas.size());
        layer.plotRect = canvas.plotRect();
        layer.descriptor = axisDescriptor(in, planner.computePlan(in));
        layer.traceColors =
            PlotTracePalette::colors(dark ? PlotTracePalette::defaultDarkRawValue()
                                          : PlotTracePalette::defaultLightRawValue(),
                                     dark ? PlotTracePalette::defaultDarkHexColors()
                                          : PlotTracePalette::defaultLightHexColors());
        layer.scheme = scheme;
        return layer;
    }

    // Pixels that carry a trace colour (saturated) within a rectangle.
    static int colouredPixels(const QImage& image, QRect area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (QColor(image.pixel(x, y)).saturation() > 80)
                    ++n;
        return n;
    }
};

} // namespace

TEST_F(CanvasFixture, ReportsPlotWidthOnAppearanceAndChange) {
    PlotCanvas canvas;
    QSignalSpy width(&canvas, &PlotCanvas::plotWidthChanged);
    canvas.resize(600, 300);
    canvas.setInputs({});
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    ASSERT_GE(width.count(), 1);
    EXPECT_EQ(width.last()[0].toDouble(), 495.5);
    const int reports = width.count();
    canvas.setInputs({}); // same width: no report
    EXPECT_EQ(width.count(), reports);
    canvas.resize(700, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(width.last()[0].toDouble(), 595.5);
}

TEST_F(CanvasFixture, LegendVisibility) {
    PlotCanvasInputs in;
    in.showKey = false;
    in.series = {rampSeries(0, 0, 1)};
    EXPECT_FALSE(plotLegendVisible(in, false, false));
    EXPECT_TRUE(plotLegendVisible(in, true, false));
    in.showKey = true;
    EXPECT_TRUE(plotLegendVisible(in, false, false));
    in.series.clear();
    EXPECT_FALSE(plotLegendVisible(in, false, false));
    EXPECT_TRUE(plotLegendVisible(in, false, true)); // the drop hint
    in.showKey = false;
    EXPECT_FALSE(plotLegendVisible(in, false, true));
}

// Five traces in panes as short as the window stacks them with the capture pane open: every
// row of the legend stands whole over the plot, in a second column where one does not fit, and
// no two rows share a place, also where one name is many times as long as the others.
TEST_F(CanvasFixture, LegendRowsFitShortPanes) {
    struct Names {
        const char* name;
        std::array<const char*, 5> labels;
    };
    const Names namesCases[] = {
        {"similar lengths", {"Accel X", "Accel Y", "Gyro Z", "Temp", "Pressure"}},
        {"very different lengths",
         {"Motion Sensor 3 accelerometer.temperature", "T", "Hub Board supply voltage", "x",
          "Pressure"}},
    };
    const QFontMetricsF body(PlotStyle::bodyFont());
    for (const Names& names : namesCases) {
        SCOPED_TRACE(names.name);
        PlotCanvasInputs in = fiveTraces(PlotMode::timeseries);
        in.showsXAxisLabels = false;
        for (std::size_t i = 0; i < in.series.size(); ++i)
            in.series[i].label = QString::fromUtf8(names.labels[i]);
        CursorSelection cursor;
        cursor.xText = QStringLiteral("-2.000 s");
        for (const PlotSeries& s : in.series)
            cursor.values.push_back(
                {s.key, s.label, Qt::red, {100, 40}, QStringLiteral("1.23456 m")});
        for (const bool withCursor : {false, true}) {
            for (const QSizeF size : {QSizeF(1000, 60), QSizeF(1000, 90), QSizeF(1000, 120),
                                      QSizeF(1000, 200), QSizeF(640, 90), QSizeF(640, 120)}) {
                SCOPED_TRACE(std::to_string(int(size.width())) + " x " +
                             std::to_string(int(size.height())) + (withCursor ? ", cursor" : ""));
                const double h = size.height();
                const QRectF plot = plotRectangle(in, size);
                const auto selection = withCursor ? std::optional(cursor) : std::nullopt;
                const PlotLegendLayout layout = plotLegendLayout(in, selection, size);
                ASSERT_EQ(layout.rowRects.size(), 5u);
                ASSERT_EQ(layout.labelWidths.size(), 5u);
                for (std::size_t i = 0; i < layout.rowRects.size(); ++i) {
                    const QRectF& row = layout.rowRects[i];
                    // Side by side, the rows stay over the plot, not over the axis.
                    EXPECT_TRUE(plot.contains(row)) << "row " << i;
                    EXPECT_TRUE(layout.frame.contains(row)) << "row " << i;
                    // The row holds its swatch, its name as far as it is shown and its value.
                    double parts = 18 + 6 + layout.labelWidths[i];
                    if (withCursor)
                        parts += 12 + body.horizontalAdvance(cursor.values[i].yText);
                    EXPECT_GE(row.width() + 0.5, parts) << "row " << i;
                    for (std::size_t j = i + 1; j < layout.rowRects.size(); ++j)
                        EXPECT_FALSE(row.intersects(layout.rowRects[j]))
                            << "rows " << i << " and " << j;
                }
                if (h >= 120 || withCursor)
                    continue;
                EXPECT_LE(layout.frame.bottom(), plot.bottom());
            }
        }
    }
}

// A long trace name is shown whole while there is room for it; beside the pane's controls it
// shares what room is left, and where that is too little the legend stands below them.
TEST_F(CanvasFixture, LegendLabelsUseTheRoomThereIs) {
    const QString name = QStringLiteral("Motion Sensor 3 accelerometer.temperature");
    PlotCanvasInputs in;
    in.series = {makeSeries(0, sortedPoints(100), name, "K")};
    const double full = PlotTextWidths(PlotStyle::bodyFont()).advance(name);
    const PlotLegendLayout wide = plotLegendLayout(in, std::nullopt, QSizeF(1000, 200));
    ASSERT_EQ(wide.labelWidths.size(), 1u);
    EXPECT_DOUBLE_EQ(wide.labelWidths[0], full);

    // The controls at the top right of a wide pane: the legend stays left of them.
    in.legendKeepClear = QRectF(560, 6, 330, 40);
    const PlotLegendLayout beside = plotLegendLayout(in, std::nullopt, QSizeF(1000, 200));
    EXPECT_LE(beside.frame.right(), 560);
    EXPECT_FALSE(beside.frame.intersects(*in.legendKeepClear));

    // A narrow pop-out whose controls take nearly the whole top: the legend goes below them.
    in.legendKeepClear = QRectF(20, 6, 330, 40);
    const PlotLegendLayout below = plotLegendLayout(in, std::nullopt, QSizeF(448, 288));
    EXPECT_FALSE(below.frame.intersects(*in.legendKeepClear));
    EXPECT_GE(below.labelWidths[0], 80);

    // A pop-out whose controls leave a little less than a name needs beside them: below
    // them, where half the plot's width holds them, the names are whole.
    const QString hub = QStringLiteral("Hub Board Temperature of the ambient sensor");
    in.series = {makeSeries(0, sortedPoints(100), hub, "degC"),
                 makeSeries(1, sortedPoints(100), QStringLiteral("Hub Board Humidity"), "%")};
    const double hubWidth = PlotTextWidths(PlotStyle::bodyFont()).advance(hub);
    const double room = std::max(hubWidth - 12, 170.0); // enough for cut names, not for whole
    ASSERT_LT(room, hubWidth);
    const double left = 8 + 8 + 18 + 6 + room + 8 + 6;
    in.legendKeepClear = QRectF(left, 6, 900 - 12 - left, 40);
    const PlotLegendLayout popout = plotLegendLayout(in, std::nullopt, QSizeF(900, 400));
    ASSERT_EQ(popout.labelWidths.size(), 2u);
    EXPECT_DOUBLE_EQ(popout.labelWidths[0], hubWidth) << "the name is cut";
    EXPECT_FALSE(popout.frame.intersects(*in.legendKeepClear));

    // A spectrum pane too short for a row under its controls: the legend stays beside them,
    // over the plot, instead of covering the tick labels and the title under it.
    PlotCanvasInputs spectrum = fiveTraces(PlotMode::fft);
    spectrum.series.resize(4);
    for (PlotSeries& s : spectrum.series)
        s.label = QStringLiteral("Motion Sensor imu.") + s.label;
    spectrum.legendKeepClear = QRectF(420, 6, 390, 40);
    const QSizeF shortPane(900, 100);
    const QRectF plot = plotRectangle(spectrum, shortPane);
    ASSERT_LT(plot.height(), spectrum.legendKeepClear->bottom() + 3 + 2 * 8 + 16);
    const PlotLegendLayout overPlot = plotLegendLayout(spectrum, std::nullopt, shortPane);
    EXPECT_LE(overPlot.frame.bottom(), plot.bottom());
}

// Names cut to share a narrow legend still tell the rows apart: the demo's motion sensor names,
// whose long shared beginning a cut in the middle left as "Mo….z" twice, names that differ only
// in their middle, and names that end alike. Each row's name fits its room.
TEST_F(CanvasFixture, LegendRowsReadApartWhereTheirNamesAreCut) {
    const std::vector<std::vector<QString>> families = {
        {QStringLiteral("Motion Sensor imu.accel.x"), QStringLiteral("Motion Sensor imu.accel.y"),
         QStringLiteral("Motion Sensor imu.accel.z"), QStringLiteral("Motion Sensor imu.gyro.z")},
        {QStringLiteral("Hub Board channel 1 supply voltage"),
         QStringLiteral("Hub Board channel 2 supply voltage")},
        {QStringLiteral("Hub Board temperature"), QStringLiteral("Motion Sensor temperature")},
    };
    const PlotTextWidths body(PlotStyle::bodyFont());
    for (const std::vector<QString>& labels : families) {
        for (double room = 28; room <= 200; room += 1) {
            SCOPED_TRACE(labels.front().toStdString() + " in " + std::to_string(room));
            const std::vector<QString> names =
                plotLegendRowNames(labels, std::vector<double>(labels.size(), room), body);
            ASSERT_EQ(names.size(), labels.size());
            for (std::size_t i = 0; i < names.size(); ++i) {
                EXPECT_FALSE(names[i].isEmpty());
                EXPECT_LE(body.advance(names[i]), room + 0.5) << names[i].toStdString();
                for (std::size_t j = i + 1; j < names.size(); ++j)
                    EXPECT_NE(names[i], names[j]) << "rows " << i << " and " << j;
            }
        }
    }

    // A short pane whose controls leave little room beside them, with no row's room under
    // them: the legend's names are cut short there, and still read apart.
    PlotCanvasInputs in;
    for (std::size_t i = 0; i < families[0].size(); ++i)
        in.series.push_back(makeSeries(int(i), sortedPoints(100), families[0][i], "g"));
    in.legendKeepClear = QRectF(354, 6, 330, 40);
    const PlotLegendLayout layout = plotLegendLayout(in, std::nullopt, QSizeF(700, 100));
    ASSERT_EQ(layout.labelWidths.size(), 4u);
    ASSERT_LT(layout.labelWidths[0], 60) << "the names are not cut short";
    const std::vector<QString> names = plotLegendRowNames(families[0], layout.labelWidths, body);
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j)
            EXPECT_NE(names[i], names[j]) << "rows " << i << " and " << j;
}

TEST_F(CanvasFixture, CursorReportsOnlyWhenTheSignatureChanges) {
    PlotCanvas canvas;
    canvas.resize(600, 300);
    canvas.setInputs(fiveTraces(PlotMode::timeseries));
    QSignalSpy spy(&canvas, &PlotCanvas::cursorSelectionChanged);
    const QRectF rect = canvas.plotRect();
    canvas.setCursorLocation(rect.center());
    ASSERT_EQ(spy.count(), 1);
    ASSERT_TRUE(canvas.currentCursorSelection());
    EXPECT_EQ(canvas.currentCursorSelection()->values.size(), 5u);
    canvas.setCursorLocation(rect.center() + QPointF(0, 10)); // same points
    EXPECT_EQ(spy.count(), 1);
    canvas.setCursorLocation(rect.center() + QPointF(60, 0));
    EXPECT_EQ(spy.count(), 2);
    canvas.setCursorLocation(std::nullopt); // the mouse left
    ASSERT_EQ(spy.count(), 3);
    EXPECT_FALSE(spy.last()[0].value<std::optional<CursorSelection>>());
}

TEST_F(CanvasFixture, HoverPlacesTheCursorAndLeavingClearsIt) {
    PlotCanvas canvas;
    canvas.resize(600, 300);
    canvas.setInputs(fiveTraces(PlotMode::timeseries));
    QSignalSpy spy(&canvas, &PlotCanvas::cursorSelectionChanged);
    const QPointF at = canvas.plotRect().center();
    QMouseEvent move(QEvent::MouseMove, at, canvas.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas, &move);
    ASSERT_EQ(spy.count(), 1);
    const auto selection = spy[0][0].value<std::optional<CursorSelection>>();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->values.size(), 5u);
    EXPECT_TRUE(selection->xText.endsWith(" s"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&canvas, &leave);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(canvas.currentCursorSelection());
}

// The read-out under the mouse gives each trace's value in the units of what is plotted: the
// column's units in a time series, per root hertz of them in a spectrum, as the axis says.
TEST_F(CanvasFixture, TheReadOutNamesTheUnitsOfWhatIsPlotted) {
    struct Case {
        PlotMode mode;
        const char* units;
        const char* readoutUnits;
    };
    const Case cases[] = {
        {PlotMode::timeseries, "g", " g"},
        {PlotMode::fft, "g", " g/sqrt(Hz)"},
        {PlotMode::fft, "mdps", " mdps/sqrt(Hz)"},
        {PlotMode::fft, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode == PlotMode::fft ? "fft " : "timeseries ") + c.units);
        PlotCanvasInputs in;
        in.mode = c.mode;
        in.plotRevision = 1;
        in.windowSeconds = 10;
        in.viewportEnd = 30;
        in.verticalAxisMode = VerticalAxisMode::shared;
        std::vector<PlotPoint> points;
        for (int i = 1; i <= 400; ++i)
            points.push_back(c.mode == PlotMode::fft ? PlotPoint{0.25 * i, 0.0125}
                                                     : PlotPoint{20 + 0.025 * i, 0.0125});
        in.series = {makeSeries(0, std::move(points), "Motion Sensor imu.accel.x", c.units)};
        PlotCanvas canvas;
        canvas.resize(600, 300);
        canvas.setInputs(in);
        const QPointF at = canvas.plotRect().center();
        QMouseEvent move(QEvent::MouseMove, at, canvas.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &move);
        const auto selection = canvas.currentCursorSelection();
        ASSERT_TRUE(selection);
        ASSERT_EQ(selection->values.size(), 1u);
        EXPECT_EQ(selection->values[0].yText.toStdString(),
                  (QLocale().toString(0.0125) + c.readoutUnits).toStdString());
    }
}

TEST_F(CanvasFixture, PalettesAndSignatureFollowTheAppearance) {
    PlotCanvas canvas;
    canvas.resize(400, 200);
    canvas.setSynchronousRendering(true);
    canvas.setColorSchemeOverride(PlotColorScheme::dark);
    PlotCanvasInputs in;
    in.series = {makeSeries(0, {{0, 0}, {1, 1}})};
    in.viewportEnd = 1;
    in.windowSeconds = 1;
    canvas.setInputs(in);
    UserDefaults::shared().setValue("view.traceColorPaletteDark", "#FF0000");
    QImage image = canvas.renderImage();
    const QPoint corner(image.width() - 2, image.height() - 2);
    EXPECT_EQ(image.pixelColor(corner).rgb(), QColor::fromRgbF(0.012f, 0.014f, 0.018f).rgb());
    bool red = false;
    for (int x = 0; x < image.width() && !red; ++x)
        for (int y = 0; y < image.height() && !red; ++y)
            red = image.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
    canvas.setColorSchemeOverride(PlotColorScheme::light);
    image = canvas.renderImage();
    EXPECT_EQ(image.pixelColor(corner).rgb(), QColor::fromRgbF(0.965f, 0.965f, 0.97f).rgb());
}

// Each of five traces is drawn where its data lies on the axes the pane shows: at sampled
// moments (frequencies), a pixel of the trace's colour lies within a few pixels of the point the
// axis labels give its value; another trace may cross over it at a few of them. Pictures with
// the cursor's read-out are kept for a look by eye.
TEST_F(CanvasFixture, RendersTimeSeriesAndSpectrumPanes) {
    for (const PlotMode mode : {PlotMode::timeseries, PlotMode::fft}) {
        const char* name = mode == PlotMode::fft ? "plot-fft.png" : "plot-timeseries.png";
        SCOPED_TRACE(name);
        PlotCanvasInputs in = fiveTraces(mode);
        if (mode == PlotMode::fft)
            in.verticalAxisMode = VerticalAxisMode::shared;
        else
            in.showsIndependentAxisLabels = true; // every trace's range on an axis of its own
        constexpr double scale = 2.0;
        {
            // With the cursor and its read-out, for the eye.
            PlotCanvas shown;
            shown.resize(1000, 360);
            shown.setSynchronousRendering(true);
            shown.setColorSchemeOverride(PlotColorScheme::light);
            shown.setInputs(in);
            shown.setCursorLocation(shown.plotRect().center() + QPointF(80, 0));
            ASSERT_TRUE(shown.renderImage(scale).save(outputPath(name)));
        }
        // Checked without a legend over the traces.
        in.showKey = false;
        PlotCanvas canvas;
        canvas.resize(1000, 360);
        canvas.setSynchronousRendering(true);
        canvas.setColorSchemeOverride(PlotColorScheme::light);
        canvas.setInputs(in);
        const QImage image = canvas.renderImage(scale).convertToFormat(QImage::Format_RGB32);

        // What the axes show: the x range, and each trace's y range.
        const PlotAxesLayer axes = axesLayerOf(canvas, in, PlotColorScheme::light);
        const PlotAxisDescriptor& d = axes.descriptor;
        ASSERT_TRUE(d.hasData);
        ASSERT_EQ(d.independentAxes.size(), mode == PlotMode::fft ? 0u : 5u);
        const QRectF rect = canvas.plotRect();
        const auto place = [](double v, PlotRange range, bool log) {
            const auto t = [log](double x) { return log ? std::log10(x) : x; };
            return (t(v) - t(range.lower)) / (t(range.upper) - t(range.lower));
        };
        for (int s = 0; s < 5; ++s) {
            PlotRange yRange = d.yRange;
            for (const PlotIndependentAxisDescriptor& axis : d.independentAxes)
                if (axis.index == s)
                    yRange = axis.range;
            const QColor colour = axes.traceColors.at(std::size_t(s));
            const auto& points = in.series[std::size_t(s)].pointList();
            int sampled = 0, found = 0;
            for (std::size_t i = 40; i < points.size(); i += 40) {
                const PlotPoint p = points[i];
                const double xValue = mode == PlotMode::fft ? p.x : p.x - *in.viewportEnd;
                const double fx = place(xValue, d.xRange, d.useLogX);
                const double fy = place(p.y, yRange, d.useLogY);
                if (fx < 0.02 || fx > 0.98 || fy < 0 || fy > 1)
                    continue; // at the plot's edges, or outside it
                ++sampled;
                const QPoint at((rect.left() + fx * rect.width()) * scale,
                                (rect.bottom() - fy * rect.height()) * scale);
                bool near = false;
                for (int dy = -5; dy <= 5 && !near; ++dy)
                    for (int dx = -5; dx <= 5 && !near; ++dx) {
                        const QColor c = image.pixelColor(at + QPoint(dx, dy));
                        near = std::abs(c.red() - colour.red()) +
                                   std::abs(c.green() - colour.green()) +
                                   std::abs(c.blue() - colour.blue()) <
                               60;
                    }
                found += near;
            }
            EXPECT_GE(sampled, 20) << "trace " << s;
            EXPECT_GE(found, sampled * 9 / 10) << "trace " << s << ": " << found << " of "
                                               << sampled << " sampled points lie on it";
        }
    }
}

namespace {

// Four slow sine traces between the given bounds, each on an axis of its own with its labels
// shown, over the last 10 s of 30.
PlotCanvasInputs fourIndependentAxes(const std::array<std::array<double, 2>, 4>& ranges,
                                     const std::array<const char*, 4>& units) {
    PlotCanvasInputs in;
    in.windowSeconds = 10;
    in.viewportEnd = 30;
    in.plotRevision = 1;
    in.verticalAxisMode = VerticalAxisMode::independent;
    in.showsIndependentAxisLabels = true;
    in.rightAxisReservationCount = 4;
    for (int s = 0; s < 4; ++s) {
        std::vector<PlotPoint> points;
        for (int i = 0; i <= 200; ++i)
            points.push_back(
                {20 + i * 0.05, ranges[s][0] + (ranges[s][1] - ranges[s][0]) *
                                                   (0.5 + 0.5 * std::sin(i * 0.1 + s))});
        in.series.push_back(makeSeries(s, std::move(points), "S", units[s]));
    }
    return in;
}

} // namespace

// Independent axes' texts (a small voltage, a large current; the demo device's three
// accelerations and its turn rate, in panes of the widths a window gives them, with the room its
// host gives back for them) reach across no axis' line, whether the axes stand in columns or
// close together, and the letters keep their own colour, in light and dark appearance alike.
// Where the room allows it (the demo's texts in a canvas 1000 wide), all four axes are drawn.
TEST_F(CanvasFixture, IndependentAxisLabelsCrossNoOtherAxis) {
    struct Case {
        const char* name;
        PlotCanvasInputs in;
        int width;
    };
    const PlotCanvasInputs wide = fourIndependentAxes(
        {{{-4.02e-6, 3.9e-6}, {1.05e6, 1.16e6}, {-0.8, 0.9}, {21, 24}}}, {"V", "A", "g", "degC"});
    const PlotCanvasInputs demo = fourIndependentAxes(
        {{{-0.95, 1.05}, {-0.533, 0.747}, {0.758, 1.27}, {-1065, 1192}}}, {"g", "g", "g", "mdps"});
    const Case cases[] = {{"volts and amperes", wide, 1000},
                          {"demo", demo, 1000},
                          {"demo", demo, 1243},
                          {"demo", demo, 1111},
                          {"demo", demo, 901},
                          {"demo", demo, 1376}};
    for (const auto& [name, given, width] : cases)
        for (const PlotColorScheme scheme : {PlotColorScheme::light, PlotColorScheme::dark}) {
            const bool dark = scheme == PlotColorScheme::dark;
            SCOPED_TRACE(std::string(name) + " " + std::to_string(width) +
                         (dark ? " dark" : " light"));
            PlotCanvas canvas;
            canvas.resize(width, 320);
            canvas.setSynchronousRendering(true);
            canvas.setColorSchemeOverride(scheme);
            PlotCanvasInputs in = given;
            canvas.setInputs(in);
            in.labelRightInset = canvas.wantedLabelRightInset(); // as its host gives it back
            canvas.setInputs(in);
            const QImage image = canvas.renderImage(1.0).convertToFormat(QImage::Format_RGB32);
            if (width == 1000) {
                ASSERT_TRUE(image.save(
                    outputPath(std::string(name) == "demo"
                                   ? (dark ? "plot-demo-axes-dark.png" : "plot-demo-axes-light.png")
                                   : (dark ? "plot-axes-dark.png" : "plot-axes-light.png"))));
            }

            const PlotAxesLayer layer = axesLayerOf(canvas, in, scheme);
            const std::vector<double> axisXs = plotIndependentAxisXs(layer);
            const std::vector<PlotAxisLabel> labels = plotAxisLabels(layer);
            if (std::string(name) == "demo" && width >= 1000) {
                ASSERT_EQ(axisXs.size(), 4u);
            } else {
                ASSERT_GE(axisXs.size(), 2u);
            }
            auto distance = [](QColor a, QColor b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                       std::abs(a.blue() - b.blue());
            };
            int texts = 0;
            for (const PlotAxisLabel& label : labels) {
                for (const double axisX : axisXs)
                    EXPECT_FALSE(axisX > label.rect.left() - 1 && axisX < label.rect.right() + 1)
                        << label.text.toStdString() << " crosses the axis at x " << axisX;
                if (label.kind != PlotAxisLabel::Kind::independentAxis)
                    continue;
                ++texts;
                // The letters are drawn in the label's colour.
                const QRect box = label.rect.toAlignedRect();
                int lettered = 0;
                for (int y = box.top(); y <= box.bottom(); ++y)
                    for (int x = box.left(); x <= box.right(); ++x)
                        lettered += distance(image.pixelColor(x, y), label.color) < 120;
                EXPECT_GT(lettered, 10) << label.text.toStdString();
            }
            EXPECT_GE(texts, 8);
        }
}

// A value written level with its axis' middle tick reads as itself: between the axis and the
// value's first digit no tick mark stands where it would read as a minus sign (0.107 g, not
// -0.107 g).
TEST_F(CanvasFixture, AValueBesideItsMiddleTickReadsWithoutAMinusSign) {
    const PlotCanvasInputs in = fourIndependentAxes(
        {{{-0.95, 1.05}, {-0.533, 0.747}, {0.758, 1.27}, {-1065, 1192}}}, {"g", "g", "g", "mdps"});
    for (const PlotColorScheme scheme : {PlotColorScheme::light, PlotColorScheme::dark}) {
        SCOPED_TRACE(scheme == PlotColorScheme::dark ? "dark" : "light");
        PlotCanvas canvas;
        canvas.resize(1000, 320);
        canvas.setSynchronousRendering(true);
        canvas.setColorSchemeOverride(scheme);
        PlotCanvasInputs given = in;
        canvas.setInputs(given);
        given.labelRightInset = canvas.wantedLabelRightInset(); // as its host gives it back
        canvas.setInputs(given);
        const QImage image = canvas.renderImage(1.0).convertToFormat(QImage::Format_RGB32);
        const PlotAxesLayer layer = axesLayerOf(canvas, given, scheme);
        const std::vector<double> axisXs = plotIndependentAxisXs(layer);
        ASSERT_EQ(axisXs.size(), 4u);
        const double mid = layer.plotRect.center().y();
        const QColor canvasColour = PlotStyle::canvas(scheme);
        int besideTicks = 0;
        for (const PlotAxisLabel& label : plotAxisLabels(layer)) {
            if (label.kind != PlotAxisLabel::Kind::independentAxis ||
                !(label.rect.top() < mid && label.rect.bottom() > mid))
                continue;
            for (const double axisX : axisXs) {
                if (label.rect.left() < axisX || label.rect.left() > axisX + 6)
                    continue; // not the value of this axis
                ++besideTicks;
                // The whole pixels between the axis line and the value's box.
                for (int x = int(std::ceil(axisX + 1)); x + 1 <= label.rect.left(); ++x)
                    for (int y = int(mid) - 1; y <= int(mid) + 1; ++y) {
                        const QColor seen = image.pixelColor(x, y);
                        EXPECT_LT(std::abs(seen.red() - canvasColour.red()) +
                                      std::abs(seen.green() - canvasColour.green()) +
                                      std::abs(seen.blue() - canvasColour.blue()),
                                  40)
                            << label.text.toStdString() << " at " << x << "," << y;
                    }
            }
        }
        EXPECT_GE(besideTicks, 1); // a value does stand level with its tick
    }
}

// A spectrum spanning some 600 decades on a log axis: its grid keeps to a few lines that can
// be told apart (powers of ten, some decades apart) instead of greying the whole plot.
TEST_F(CanvasFixture, ALogAxisOverManyDecadesKeepsALegibleGrid) {
    PlotCanvasInputs in;
    in.mode = PlotMode::fft;
    in.fftLogX = true;
    in.fftLogY = true;
    in.plotRevision = 1;
    in.showKey = false;
    std::vector<PlotPoint> points;
    for (int i = 0; i <= 400; ++i)
        points.push_back({1 + i * 2.5, std::pow(10.0, -300 + 1.5 * i)});
    in.series = {makeSeries(0, std::move(points), "Wide", "V")};
    PlotPlanner planner;
    const PlotAxisDescriptor d = axisDescriptor(in, planner.computePlan(in));
    ASSERT_TRUE(d.hasData);
    ASSERT_TRUE(d.useLogY);
    ASSERT_GT(std::log10(d.yRange.upper) - std::log10(d.yRange.lower), 590);
    EXPECT_GE(d.yTicks.size(), 3u);
    EXPECT_LE(d.yTicks.size(), 12u);
    EXPECT_LE(d.ySubticks.size(), 90u);
    for (const double tick : d.yTicks) // powers of ten, labelled as such
        EXPECT_DOUBLE_EQ(std::pow(10.0, std::round(std::log10(tick))), tick);

    PlotCanvas canvas;
    canvas.resize(800, 360);
    canvas.setSynchronousRendering(true);
    canvas.setColorSchemeOverride(PlotColorScheme::light);
    canvas.setInputs(in);
    const QImage image = canvas.renderImage(1.0).convertToFormat(QImage::Format_RGB32);
    const QRect plot = canvas.plotRect().toRect().adjusted(2, 2, -2, -2);
    const QColor canvasColour = PlotStyle::canvas(PlotColorScheme::light);
    // Rows darkened like a major grid line, in a column left of the trace's rise.
    const int x = plot.left() + plot.width() / 8;
    int lined = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
        const QColor p = image.pixelColor(x, y);
        lined += std::abs(p.red() - canvasColour.red()) +
                     std::abs(p.green() - canvasColour.green()) +
                     std::abs(p.blue() - canvasColour.blue()) >
                 45;
    }
    EXPECT_LE(lined, 30) << "of " << plot.height() << " rows";
}

// Values whose range no axis can hold (near ±1e308, or infinite) leave the plot empty with a
// word why, in the middle of the plot, in each mode; a constant large value is drawn, and so is
// a spectrum up to the largest number on either axis, which ends there, with its peak when
// that passes the largest number (an infinite amplitude).
TEST_F(CanvasFixture, APlotThatCannotBeDrawnSaysWhy) {
    const auto series = [](int column, std::function<double(int)> y) {
        std::vector<PlotPoint> points;
        for (int i = 0; i <= 200; ++i)
            points.push_back({20 + i * 0.05, y(i)});
        return makeSeries(column, std::move(points), "Overflow", "V");
    };
    const auto alternating = [](double v) { return [v](int i) { return i % 2 ? v : -v; }; };
    const QString tooLarge = QStringLiteral("Values too large to plot");
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        PlotMode mode;
        VerticalAxisMode axes;
        std::vector<PlotSeries> series;
        std::optional<QString> message; // absent: traces drawn
        bool logY = false;
        bool peakAtTop = false; // the trace reaches the top of the plot
    };
    const std::vector<Case> cases = {
        {"±1e308, shared axis",
         PlotMode::timeseries,
         VerticalAxisMode::shared,
         {series(0, alternating(1e308))},
         tooLarge},
        {"±1e308, own axes",
         PlotMode::timeseries,
         VerticalAxisMode::independent,
         {series(0, alternating(1e308)), series(1, alternating(9e307))},
         tooLarge},
        {"±8e307: bounds finite, span not",
         PlotMode::timeseries,
         VerticalAxisMode::shared,
         {series(0, alternating(8e307))},
         tooLarge},
        {"±infinity",
         PlotMode::timeseries,
         VerticalAxisMode::shared,
         {series(0, alternating(std::numeric_limits<double>::infinity()))},
         tooLarge},
        {"spectrum of 1.7e308, linear axis up to the largest number",
         PlotMode::fft,
         VerticalAxisMode::shared,
         {series(0, [](int i) { return 1.7e308 / (i + 1); })},
         std::nullopt},
        {"spectrum with a peak beyond the largest number, linear axis",
         PlotMode::fft,
         VerticalAxisMode::shared,
         {series(0, [](int i) { return i == 20 ? inf : 2e305 / (i + 1); })},
         std::nullopt,
         false,
         true},
        {"spectrum with a peak beyond the largest number, log axis",
         PlotMode::fft,
         VerticalAxisMode::shared,
         {series(0, [](int i) { return i == 20 ? inf : 2e305 / (i + 1); })},
         std::nullopt,
         true,
         true},
        {"spectrum of 1.7e308, log axis up to the largest number",
         PlotMode::fft,
         VerticalAxisMode::shared,
         {series(0, [](int i) { return 1.7e308 / (i + 1); })},
         std::nullopt,
         true},
        {"spectrum of 1.5e308, linear axis",
         PlotMode::fft,
         VerticalAxisMode::shared,
         {series(0, [](int i) { return 1.5e308 / (i + 1); })},
         std::nullopt},
        {"spectrum of 1.5e308, log axis",
         PlotMode::fft,
         VerticalAxisMode::shared,
         {series(0, [](int i) { return 1.5e308 / (i + 1); })},
         std::nullopt,
         true},
        {"constant 101325",
         PlotMode::timeseries,
         VerticalAxisMode::shared,
         {series(0, [](int) { return 101325.0; })},
         std::nullopt},
        {"constant 3e300",
         PlotMode::timeseries,
         VerticalAxisMode::shared,
         {series(0, [](int) { return 3e300; })},
         std::nullopt},
        {"one trace too large, one not, own axes",
         PlotMode::timeseries,
         VerticalAxisMode::independent,
         {series(0, alternating(1e308)), series(1, [](int i) { return std::sin(i * 0.1); })},
         std::nullopt},
        {"one trace infinite, one not",
         PlotMode::timeseries,
         VerticalAxisMode::shared,
         {series(0, alternating(std::numeric_limits<double>::infinity())),
          series(1, [](int i) { return std::sin(i * 0.1); })},
         std::nullopt},
    };
    for (const Case& c : cases) {
        PlotCanvasInputs in;
        in.mode = c.mode;
        in.verticalAxisMode = c.axes;
        in.fftLogY = c.logY;
        in.windowSeconds = 10;
        in.plotRevision = 1;
        if (c.mode == PlotMode::timeseries)
            in.viewportEnd = 30;
        in.series = c.series;
        in.showKey = false; // no legend swatches among the trace colours
        PlotPlanner planner;
        const PlotAxisDescriptor descriptor = axisDescriptor(in, planner.computePlan(in));
        EXPECT_EQ(!descriptor.hasData, c.message.has_value()) << c.name;
        if (c.message) {
            EXPECT_EQ(descriptor.emptyText, *c.message) << c.name;
        }

        PlotCanvas canvas;
        canvas.resize(600, 300);
        canvas.setSynchronousRendering(true);
        canvas.setInputs(in);
        const QImage image = canvas.renderImage(1.0);
        const QRect plot = canvas.plotRect().toRect();
        // Words in grey across the middle of the plot, or traces in colour.
        const QPoint centre = plot.center();
        const QRect band(centre.x() - 120, centre.y() - 8, 240, 16);
        int grey = 0;
        const QColor canvasColour = PlotStyle::canvas(PlotColorScheme::light);
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                grey += p.saturation() < 40 && canvasColour.lightness() - p.lightness() > 80;
            }
        if (c.message) {
            EXPECT_GT(grey, 150) << c.name << ": no words in the plot";
            EXPECT_EQ(colouredPixels(image, plot), 0) << c.name;
        } else {
            EXPECT_GT(colouredPixels(image, plot), 300) << c.name << ": no trace";
        }
        if (c.peakAtTop) {
            EXPECT_GT(colouredPixels(image, QRect(plot.left(), plot.top(), plot.width(), 3)), 0)
                << c.name << ": the peak is not drawn";
        }
        // A trace that cannot be drawn beside others that are is named, in its colour, at the
        // plot's bottom left; the others are not.
        const bool partly = c.series.size() == 2 && !c.message;
        ASSERT_EQ(descriptor.undrawnTraces.size(), partly ? 1u : 0u) << c.name;
        if (!partly)
            continue;
        EXPECT_EQ(descriptor.undrawnTraces[0].index, 0);
        EXPECT_TRUE(undrawnTraceText(descriptor.undrawnTraces[0]).endsWith(tooLarge));
        const QColor first = PlotTracePalette::colors(PlotTracePalette::defaultLightRawValue(),
                                                      PlotTracePalette::defaultLightHexColors())[0];
        const QRect note(plot.left() + 4, plot.bottom() - 24, 320, 22);
        int named = 0;
        for (int y = note.top(); y <= note.bottom(); ++y)
            for (int x = note.left(); x <= note.right(); ++x) {
                const QColor p = image.pixelColor(x, y);
                named += std::abs(p.red() - first.red()) + std::abs(p.green() - first.green()) +
                             std::abs(p.blue() - first.blue()) <
                         60;
            }
        EXPECT_GT(named, 100) << c.name << ": the undrawn trace is not named";
    }
}

TEST_F(CanvasFixture, AsynchronousTraceImageArrives) {
    PlotCanvas canvas;
    canvas.resize(500, 300);
    canvas.setInputs(fiveTraces(PlotMode::timeseries));
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    // The worker renders; the grabbed widget eventually shows the traces.
    const QRect rect = canvas.plotRect().toRect();
    QTRY_VERIFY_WITH_TIMEOUT(colouredPixels(canvas.grab().toImage(), rect) > 2000, 10000);
}

// When a pane shrinks (the log pane opens), the traces of the old size are shown until the
// new ones arrive; they stay inside the plot rectangle, off the x-axis labels.
TEST_F(CanvasFixture, TracesStayInsideThePlotRectangleWhileThePaneShrinks) {
    PlotCanvas canvas;
    canvas.resize(500, 320);
    PlotCanvasInputs in = fiveTraces(PlotMode::timeseries);
    in.showsXAxisLabels = true;
    canvas.setInputs(in);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    QTRY_VERIFY_WITH_TIMEOUT(
        colouredPixels(canvas.grab().toImage(), canvas.plotRect().toRect()) > 2000, 10000);
    canvas.resize(500, 220);
    const QImage shrunk = canvas.grab().toImage(); // before the new trace image arrives
    const QRectF plot = canvas.plotRect();
    const QRect band(QPoint(0, int(std::ceil(plot.bottom())) + 1),
                     QPoint(canvas.width() - 1, canvas.height() - 1));
    EXPECT_EQ(colouredPixels(shrunk, band), 0);
}

TEST_F(CanvasFixture, DropOfPlotColumnsIsReported) {
    PlotCanvas canvas;
    canvas.resize(500, 300);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    QSignalSpy dropped(&canvas, &PlotCanvas::plotColumnsDropped);
    PlotColumnDragPayload payload;
    payload.keys = {ColumnKey{"/", 1, 2}};
    payload.sourcePaneID = 3;
    std::unique_ptr<QMimeData> mime(payload.makeMimeData());
    // Qt routes a drop to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas, &drop);
    EXPECT_TRUE(drop.isAccepted());
    QTRY_COMPARE(dropped.count(), 1);
    EXPECT_EQ(dropped[0][0].value<PlotColumnDragPayload>(), payload);

    QMimeData other;
    other.setText("nothing");
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// TMPDIR points at `folder` while the test runs, and is put back when it ends, also when an
// assertion ends it early.
class TemporaryFolderForTheTest {
public:
    explicit TemporaryFolderForTheTest(const QString& folder) : old_(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolderForTheTest() { qputenv("TMPDIR", old_); }

private:
    QByteArray old_;
};

void showForDrag(PlotCanvas& canvas) {
    canvas.resize(500, 300);
    canvas.setSynchronousRendering(true);
    canvas.setInputs(CanvasFixture::fiveTraces(PlotMode::timeseries));
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
}

// Presses in the plot and moves far enough to start dragging the plot out; returns, where the
// pointer is, once the platform's drag is over.
QPoint dragOutOfPlot(PlotCanvas& canvas) {
    const QPointF from = canvas.plotRect().center();
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    const QPointF to = from + QPointF(40, 0);
    QMouseEvent move(QEvent::MouseMove, to, canvas.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas, &move);
    return to.toPoint();
}

// A PDF drag that ends without a drop leaves no temporary folder behind. (The offscreen
// platform ends every drag at once, without a drop.)
TEST_F(CanvasFixture, PdfDragWithoutDropLeavesNoTemporaryFolder) {
    QTemporaryDir temp;
    const TemporaryFolderForTheTest tmpdir(temp.path());
    PlotCanvas canvas;
    showForDrag(canvas);
    dragOutOfPlot(canvas); // returns when the drag is over
    auto* drag = canvas.findChild<QDrag*>();
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->mimeData()->hasFormat("application/pdf"));
    EXPECT_TRUE(QDir(temp.path())
                    .entryList({"corvane-plot-*"}, QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty());
}

// A drop target that takes the drop and reads the dropped file afterwards, as a file
// manager does: the file is still there after the drag and its data are gone.
TEST_F(CanvasFixture, PdfDroppedOnATargetStaysReadableAfterTheDrag) {
    struct DroppingCanvas final : PlotCanvas {
        QList<QUrl> offered;
        QByteArray pdf;
        Qt::DropAction runDrag(QDrag& drag) override {
            offered = drag.mimeData()->urls();
            pdf = drag.mimeData()->data("application/pdf");
            drag.deleteLater(); // as the platform's drag does when it returns
            return Qt::CopyAction;
        }
    };
    QTemporaryDir temp;
    const TemporaryFolderForTheTest tmpdir(temp.path());
    DroppingCanvas canvas;
    showForDrag(canvas);
    const QPoint to = dragOutOfPlot(canvas);
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, to);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(canvas.findChild<QDrag*>(), nullptr);

    ASSERT_EQ(canvas.offered.size(), 1);
    const QString path = canvas.offered.front().toLocalFile();
    EXPECT_EQ(QFileInfo(path).fileName(), "Accel X Time.pdf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the dropped file is gone";
    EXPECT_EQ(file.readAll(), canvas.pdf);
    EXPECT_TRUE(canvas.pdf.startsWith("%PDF"));
    file.close();
    PlotDragFiles::shared().discard(path);
}

// The legend's drop highlight eases in when a plot-column drag enters and out when it leaves.
TEST_F(CanvasFixture, DropHighlightEasesInAndOut) {
    PlotCanvas canvas;
    canvas.resize(500, 300);
    canvas.setInputs(fiveTraces(PlotMode::timeseries));
    auto* highlight = canvas.findChild<QVariantAnimation*>("plotDropHighlight");
    ASSERT_NE(highlight, nullptr);
    EXPECT_EQ(highlight->duration(), 160);
    EXPECT_EQ(highlight->easingCurve().type(), QEasingCurve::InOutQuad);
    EXPECT_EQ(plotDropHighlightLevel(*highlight), 0);

    PlotColumnDragPayload payload;
    payload.keys = {ColumnKey{"/", 1, 2}};
    std::unique_ptr<QMimeData> mime(payload.makeMimeData());
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas, &enter);
    EXPECT_EQ(highlight->state(), QAbstractAnimation::Running);
    EXPECT_EQ(highlight->endValue().toDouble(), 1.0);
    highlight->setCurrentTime(80);
    const double halfway = plotDropHighlightLevel(*highlight);
    EXPECT_GT(halfway, 0.2);
    EXPECT_LT(halfway, 0.8);
    highlight->setCurrentTime(160);
    EXPECT_EQ(plotDropHighlightLevel(*highlight), 1.0);

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&canvas, &leave);
    EXPECT_EQ(highlight->state(), QAbstractAnimation::Running);
    EXPECT_EQ(highlight->endValue().toDouble(), 0.0);
    highlight->setCurrentTime(160);
    EXPECT_EQ(plotDropHighlightLevel(*highlight), 0.0);
}

// The cursor read-out's time line is an accessible element named after the cursor's time.
TEST_F(CanvasFixture, CursorTimeIsAnAccessibleElement) {
    PlotCanvas canvas;
    canvas.resize(600, 300);
    canvas.setInputs(fiveTraces(PlotMode::timeseries));
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    QAccessibleInterface* plot = QAccessible::queryAccessibleInterface(&canvas);
    ASSERT_NE(plot, nullptr);
    const int without = plot->childCount();

    canvas.setCursorLocation(canvas.plotRect().center());
    ASSERT_TRUE(canvas.currentCursorSelection());
    ASSERT_EQ(plot->childCount(), without + 1);
    QAccessibleInterface* time = plot->child(without);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->text(QAccessible::Name),
              "Cursor time " + canvas.currentCursorSelection()->xText);
    EXPECT_TRUE(time->text(QAccessible::Name).endsWith(" s"));
    EXPECT_EQ(time->parent(), plot);
    EXPECT_EQ(plot->indexOfChild(time), without);
    EXPECT_FALSE(time->rect().isEmpty());

    canvas.setCursorLocation(std::nullopt);
    EXPECT_EQ(plot->childCount(), without);
}

// The legend is translucent: over a plain colour it shows that colour with the white tint and
// overlay of its material (0.12 and 0.045 dark, 0.24 and 0.1 light), not an opaque base.
TEST_F(CanvasFixture, LegendMaterialTintsWhatLiesBelow) {
    PlotCanvasInputs in;
    in.series = {rampSeries(0, 0, 1)};
    in.showKey = true;
    const QSizeF size(400, 200);
    const QRectF frame = plotLegendLayout(in, std::nullopt, size).frame;
    for (const PlotColorScheme scheme : {PlotColorScheme::dark, PlotColorScheme::light}) {
        const PlotLegendMaterial material = plotLegendMaterial(scheme);
        const bool dark = scheme == PlotColorScheme::dark;
        EXPECT_EQ(material.tintOpacity, dark ? 0.12 : 0.24);
        EXPECT_EQ(material.overlayOpacity, dark ? 0.045 : 0.1);
        EXPECT_EQ(material.borderOpacity, dark ? 0.22 : 0.34);
        const QColor below(200, 20, 40);
        QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(below);
        QPainter painter(&image);
        drawPlotLegend(painter, in, std::nullopt, size, {QColor(Qt::blue)}, 0.0, scheme,
                       PlotLegendBackdrop{below, {}});
        painter.end();
        // A point of the legend's bottom padding: no text, no border.
        const QColor seen = image.pixelColor(int(frame.center().x()), int(frame.bottom() - 4));
        auto expected = [&](int channel) {
            const double tinted = channel + (255 - channel) * material.tintOpacity;
            return tinted + (255 - tinted) * material.overlayOpacity;
        };
        EXPECT_NEAR(seen.red(), expected(below.red()), 3);
        EXPECT_NEAR(seen.green(), expected(below.green()), 3);
        EXPECT_NEAR(seen.blue(), expected(below.blue()), 3);
    }
}

// A pane too narrow for "Select one or more streams" on one line breaks it into lines inside
// its plot, instead of writing it across the plot's frame lines and the margin beside it.
TEST_F(CanvasFixture, TheEmptyPanesRequestStaysInsideANarrowPlot) {
    PlotCanvas canvas;
    canvas.resize(260, 200);
    canvas.setSynchronousRendering(true);
    canvas.setColorSchemeOverride(PlotColorScheme::light);
    canvas.setInputs(PlotCanvasInputs{});
    const QImage image = canvas.renderImage(1.0).convertToFormat(QImage::Format_RGB32);
    const QRectF plot = canvas.plotRect();
    ASSERT_LT(plot.width(), 200);
    // Left of the plot's inside and right of it, each row of the text's band is as a row of the
    // plot far above the text: the frame lines and the margin, nothing written over them.
    const int reference = int(plot.top()) + 4;
    const int mid = int(plot.center().y());
    for (int y = mid - 12; y <= mid + 12; ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (x > plot.left() + 2 && x < plot.right() - 2)
                continue;
            EXPECT_EQ(image.pixel(x, y), image.pixel(x, reference))
                << "written over the frame or margin at " << x << "," << y;
        }
}
