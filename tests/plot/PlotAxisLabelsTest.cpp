#include "plot/PlotAxisLabels.h"

#include "plot/PlotAxisDescriptor.h"
#include "plot/PlotDataPlan.h"
#include "plot/PlotGeometry.h"
#include "plot/PlotStyle.h"
#include "plot/PlotTextWidths.h"
#include "plot/PlotTracePalette.h"
#include "plot/PlotVerticalTitle.h"

#include "PlotTestSupport.h"
#include "tests/support/DecimalLocale.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace {

using Kind = PlotAxisLabel::Kind;

// The labels follow the locale; these tests read them as a point-decimal locale writes them.
using PlotAxisLabels = PointDecimalLocaleTest;

// The layer a canvas of this size draws, with the room right of the plot that its host gives
// back for the texts.
PlotAxesLayer layerFor(const PlotCanvasInputs& given, QSizeF size) {
    PlotPlanner planner;
    const auto plan = planner.computePlan(given, 0.25, 0.25);
    PlotAxesLayer layer;
    layer.canvasSize = size;
    layer.descriptor = axisDescriptor(given, plan);
    PlotCanvasInputs in = given;
    in.labelRightInset = plotLabelRightInset(layer.descriptor, size);
    layer.plotRect = plotRectangle(in, size);
    layer.traceColors = PlotTracePalette::colors(PlotTracePalette::defaultLightRawValue(),
                                                 PlotTracePalette::defaultLightHexColors());
    layer.traceColorSignature = QStringLiteral("light:");
    return layer;
}

// A time series over the last 10 s whose values run from lo to hi.
PlotSeries ramp(int column, double lo, double hi, QString label, QString units) {
    std::vector<PlotPoint> points;
    for (int i = 0; i <= 100; ++i)
        points.push_back({20 + i * 0.1, lo + (hi - lo) * i / 100});
    return makeSeries(column, std::move(points), std::move(label), std::move(units));
}

PlotCanvasInputs timeSeries(std::vector<PlotSeries> series, bool labels) {
    PlotCanvasInputs in;
    in.series = std::move(series);
    in.viewportEnd = 30;
    in.windowSeconds = 10;
    in.plotRevision = 1;
    in.recordingStartSeconds = 12;
    in.showsIndependentAxisLabels = labels;
    in.verticalAxisMode = VerticalAxisMode::independent;
    in.rightAxisReservationCount = labels ? int(in.series.size()) : 0;
    return in;
}

// Four traces on their own labelled axes, one of them a counter past a thousand.
PlotCanvasInputs fourLabelledAxes() {
    return timeSeries({ramp(0, -1.02, 1.01, "Accel X", "g"), ramp(1, 4.9, 5.1, "Supply", "V"),
                       ramp(2, 1012.7, 1014.2, "Pressure", "hPa"),
                       ramp(3, 1003, 1097, "Sample counter", "count")},
                      true);
}

// Five spectra from 0.1 to 50 Hz, amplitudes from 1e-5 up to 0.5, on log axes.
PlotCanvasInputs spectra() {
    PlotCanvasInputs in;
    in.mode = PlotMode::fft;
    in.verticalAxisMode = VerticalAxisMode::shared;
    in.plotRevision = 1;
    for (int s = 0; s < 5; ++s) {
        std::vector<PlotPoint> points;
        for (int i = 1; i <= 500; ++i) {
            const double f = 0.1 * i;
            points.push_back({f, 1e-5 * (s + 1) + 0.5 / (1 + std::pow((f - 5.0 * (s + 1)), 2))});
        }
        in.series.push_back(makeSeries(s, std::move(points), "Mag", "V"));
    }
    return in;
}

std::string describe(const PlotAxisLabel& label) {
    std::ostringstream out;
    out << '"' << label.text.toStdString() << "\" at (" << label.rect.x() << ", " << label.rect.y()
        << ", " << label.rect.width() << " x " << label.rect.height() << ")";
    return out.str();
}

// Every label lies wholly inside the canvas and no two labels touch.
void expectLegible(const std::vector<PlotAxisLabel>& labels, QSizeF size, const std::string& at) {
    const QRectF canvas = QRectF(QPointF(0, 0), size).adjusted(-0.5, -0.5, 0.5, 0.5);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_TRUE(canvas.contains(labels[i].rect)) << at << ": cut " << describe(labels[i]);
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].rect.intersects(labels[j].rect))
                << at << ": " << describe(labels[i]) << " covers " << describe(labels[j]);
    }
}

std::size_t count(const std::vector<PlotAxisLabel>& labels, Kind kind) {
    return std::size_t(std::count_if(labels.begin(), labels.end(),
                                     [kind](const PlotAxisLabel& l) { return l.kind == kind; }));
}

} // namespace

// Y tick labels stand at their ticks' heights. In a pane without an x axis the ticks -1
// and 1 lie on its very edges, where their labels would be cut: those two are left out
// rather than moved off their ticks.
TEST_F(PlotAxisLabels, EdgeTickLabelsThatWouldBeCutAreLeftOut) {
    PlotCanvasInputs in = timeSeries({ramp(0, -1, 1, "Wave", "")}, false);
    in.showsXAxisLabels = false;
    in.verticalAxisMode = VerticalAxisMode::shared;
    const QSizeF size(900, 240);
    PlotAxesLayer layer = layerFor(in, size);
    layer.descriptor.yRange = {-1, 1}; // the ends of the range on the pane's edges
    ASSERT_EQ(layer.descriptor.yTicks.front(), -1);
    ASSERT_EQ(layer.descriptor.yTicks.back(), 1);
    ASSERT_EQ(layer.plotRect.top(), 0);
    ASSERT_EQ(layer.plotRect.bottom(), 240);
    const auto labels = plotAxisLabels(layer);
    expectLegible(labels, size, "900 x 240");
    QStringList ys;
    for (const PlotAxisLabel& l : labels)
        if (l.kind == Kind::yTick)
            ys << l.text;
    EXPECT_EQ(ys, (QStringList{"-0.500", "0.000", "0.500"}));
}

// Every y tick label is centred on its tick's screen y, in every kind of pane and size.
TEST_F(PlotAxisLabels, YTickLabelsStandAtTheirTicks) {
    const std::vector<std::pair<const char*, PlotCanvasInputs>> cases = {
        {"small values", timeSeries({ramp(0, 0.0012, 0.0268, "Temp", "K")}, false)},
        {"one wave", timeSeries({ramp(0, -1, 1, "Wave", "V")}, false)},
        {"four labelled axes", fourLabelledAxes()},
        {"spectra", spectra()}};
    for (const auto& [name, inputs] : cases) {
        for (const double h : {90.0, 130.0, 170.0, 260.0, 420.0}) {
            for (const bool xLabels : {true, false}) {
                PlotCanvasInputs in = inputs;
                in.showsXAxisLabels = xLabels;
                const QSizeF size(800, h + (xLabels ? 62 : 0));
                const PlotAxesLayer layer = layerFor(in, size);
                const PlotAxisDescriptor& d = layer.descriptor;
                const QRectF plot = layer.plotRect;
                auto screenY = [&](double v) {
                    const bool log = d.useLogY;
                    const double lo = log ? std::log10(d.yRange.lower) : d.yRange.lower;
                    const double hi = log ? std::log10(d.yRange.upper) : d.yRange.upper;
                    return plot.bottom() -
                           ((log ? std::log10(v) : v) - lo) / (hi - lo) * plot.height();
                };
                const std::vector<QString> texts = plotTickTexts(d.yTicks, d.useLogY);
                std::size_t shown = 0;
                for (const PlotAxisLabel& l : plotAxisLabels(layer)) {
                    if (l.kind != Kind::yTick)
                        continue;
                    ++shown;
                    const auto text = std::find(texts.begin(), texts.end(), l.text);
                    ASSERT_NE(text, texts.end()) << name << " " << describe(l);
                    const double tick = d.yTicks[std::size_t(text - texts.begin())];
                    EXPECT_NEAR(l.rect.center().y(), screenY(tick), 0.01)
                        << name << " " << size.height() << ": " << describe(l);
                }
                EXPECT_GE(shown, 1u) << name << " " << size.height();
            }
        }
    }
}

// Where there is room, every text stands where the axis rules put it: in a canvas whose share
// for extra axes holds a column per axis, each axis' texts just right of its own line; in a
// narrower one, the axes close together and every text just right of the last, one line per
// axis in series order from the top down.
TEST_F(PlotAxisLabels, RoomyPanesKeepEveryLabelInItsPlace) {
    for (const auto& [width, inColumns] : {std::pair{1800.0, true}, std::pair{1100.0, false}}) {
        const QSizeF size(width, 420);
        const std::string at = std::to_string(int(width)) + " x 420";
        SCOPED_TRACE(at);
        const PlotAxesLayer layer = layerFor(fourLabelledAxes(), size);
        const auto labels = plotAxisLabels(layer);
        expectLegible(labels, size, at);
        const QRectF plot = layer.plotRect;
        EXPECT_EQ(count(labels, Kind::xTick), layer.descriptor.xTicks.size());
        EXPECT_EQ(count(labels, Kind::yTick), layer.descriptor.yTicks.size());
        EXPECT_EQ(count(labels, Kind::xTitle), 1u);
        EXPECT_EQ(count(labels, Kind::verticalTitle), 1u);
        ASSERT_EQ(count(labels, Kind::independentAxis), 12u); // three per axis
        const std::vector<double> axes = plotIndependentAxisXs(layer);
        ASSERT_EQ(axes.size(), 4u);
        const auto& described = layer.descriptor.independentAxes;
        std::map<std::size_t, std::vector<double>> upperBoundYs; // by axis
        for (const PlotAxisLabel& l : labels) {
            if (l.kind == Kind::yTick) {
                EXPECT_DOUBLE_EQ(l.rect.left(), plot.right() + 8);
            } else if (l.kind == Kind::xTick && l.text == "-6.00") {
                EXPECT_NEAR(l.rect.center().x(), plot.left() + plot.width() * 0.4, 0.01);
            } else if (l.kind == Kind::independentAxis) {
                const auto axis =
                    std::find_if(described.begin(), described.end(),
                                 [&](const auto& a) { return l.text.endsWith(u' ' + a.units); });
                ASSERT_NE(axis, described.end()) << describe(l);
                const std::size_t o = std::size_t(axis - described.begin());
                EXPECT_DOUBLE_EQ(l.rect.left(), (inColumns ? axes[o] : axes.back()) + 4)
                    << describe(l);
                if (l.rect.center().y() < plot.top() + plot.height() / 4)
                    upperBoundYs[o].push_back(l.rect.center().y());
            }
        }
        // The upper bounds near the top: staggered over three lines in columns, on one line
        // each in series order close together.
        ASSERT_EQ(upperBoundYs.size(), 4u);
        for (std::size_t o = 1; o < 4; ++o) {
            ASSERT_EQ(upperBoundYs[o].size(), 1u);
            EXPECT_EQ(upperBoundYs[o][0] > upperBoundYs[o - 1][0], !inColumns || o == 1 || o == 2)
                << "axis " << o;
        }
        EXPECT_EQ(upperBoundYs[3][0] == upperBoundYs[0][0], inColumns);
        // The counter's labels, on the last axis, are whole.
        EXPECT_EQ(std::count_if(labels.begin(), labels.end(),
                                [](const PlotAxisLabel& l) { return l.text.endsWith(" count"); }),
                  3);
    }
}

// A midpoint that is zero but for rounding reads 0, as a tick there does, not "1.80e-12".
TEST_F(PlotAxisLabels, IndependentAxisMiddleThatRoundsToZeroReadsZero) {
    const QSizeF size(1100, 420);
    const auto labels = plotAxisLabels(layerFor(
        timeSeries({ramp(0, -1.1, 1.1 + 3.6e-12, "Accel X", "g"), ramp(1, 4.9, 5.1, "Supply", "V")},
                   true),
        size));
    std::vector<std::string> accel;
    for (const PlotAxisLabel& l : labels)
        if (l.kind == Kind::independentAxis && l.text.endsWith(" g"))
            accel.push_back(l.text.toStdString());
    ASSERT_EQ(accel.size(), 3u);
    EXPECT_EQ(accel[2], "0.000 g");
}

// Five axes, the last a counter past a million, in a pane whose room right of the plot (at
// most two fifths of the canvas) holds only some of them even close together: those are
// drawn, in series order, each with its upper and lower bound whole; the rest are left out
// rather than have their texts cross the other axes.
TEST_F(PlotAxisLabels, AxesThatDoNotAllFitLeaveOutTheLastOnes) {
    PlotCanvasInputs in = fourLabelledAxes();
    in.series.push_back(ramp(4, 1.19e6, 1.21e6, "Ticks", "ticks"));
    in.rightAxisReservationCount = 5;
    const QSizeF size(420, 380);
    const PlotAxesLayer layer = layerFor(in, size);
    const auto labels = plotAxisLabels(layer);
    expectLegible(labels, size, "420 x 380");
    const std::vector<double> axes = plotIndependentAxisXs(layer);
    ASSERT_GE(axes.size(), 2u);
    ASSERT_LT(axes.size(), 5u);
    const auto& described = layer.descriptor.independentAxes;
    for (std::size_t o = 0; o < described.size(); ++o) {
        const QString units = u' ' + described[o].units;
        const auto texts = std::count_if(labels.begin(), labels.end(), [&](const PlotAxisLabel& l) {
            return l.kind == Kind::independentAxis && l.text.endsWith(units);
        });
        EXPECT_EQ(texts >= 2, o < axes.size()) << described[o].units.toStdString();
    }
    for (const PlotAxisLabel& l : labels)
        for (const double x : axes)
            EXPECT_FALSE(x > l.rect.left() - 1 && x < l.rect.right() + 1) << describe(l);
}

// Neighbouring labels of an axis never read alike: each carries the digits its step needs and
// reads as its tick, within half a step. The demo's air temperature over a range some 0.15
// wide (ticks 0.05 apart read "21.1 / 21.1 / 21.0" with one decimal for values of 10 and over),
// in the lower of two panes of a 1366 x 768 window; the pressure, a counter in the exponent
// form, and the bounds and middle of an extra axis alike.
TEST_F(PlotAxisLabels, NeighbouringLabelsReadApart) {
    const auto number = [](QString text) {
        text.remove(u',').remove(QRegularExpression(QStringLiteral(" .*$")));
        return text.toDouble();
    };
    const struct {
        const char* name;
        PlotCanvasInputs inputs;
    } cases[] = {
        {"air temperature",
         timeSeries({ramp(0, 21.0, 21.15, "Motion Sensor environment.temperature", "degC")},
                    false)},
        {"pressure",
         timeSeries({ramp(0, 1013.21, 1013.29, "Motion Sensor environment.pressure", "hPa")},
                    false)},
        {"counter", timeSeries({ramp(0, 101321, 101329, "Sample counter", "count")}, false)},
        {"extra axes", timeSeries({ramp(0, -1.02, 1.01, "Accel X", "g"),
                                   ramp(1, 1013.21, 1013.29, "Pressure", "hPa")},
                                  true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QSizeF size(982, 313); // the lower of two panes at 1366 x 768
        const PlotAxesLayer layer = layerFor(c.inputs, size);
        const PlotAxisDescriptor& d = layer.descriptor;
        ASSERT_GE(d.yTicks.size(), 2u);
        const double step = d.yTicks[1] - d.yTicks[0];
        std::vector<QString> ys;
        for (const PlotAxisLabel& l : plotAxisLabels(layer)) {
            if (l.kind == Kind::yTick) {
                ys.push_back(l.text);
                const auto tick =
                    std::min_element(d.yTicks.begin(), d.yTicks.end(), [&](double a, double b) {
                        return std::abs(a - number(l.text)) < std::abs(b - number(l.text));
                    });
                EXPECT_LE(std::abs(*tick - number(l.text)), step / 2) << describe(l);
            }
        }
        ASSERT_GE(ys.size(), 3u);
        for (std::size_t i = 1; i < ys.size(); ++i)
            EXPECT_NE(ys[i], ys[i - 1]) << "labels " << i - 1 << " and " << i;
        // Each extra axis' numbers, top to bottom, all different.
        for (const PlotIndependentAxisDescriptor& axis : d.independentAxes) {
            std::vector<QString> texts;
            for (const PlotAxisLabel& l : plotAxisLabels(layer))
                if (l.kind == Kind::independentAxis && l.text.endsWith(u' ' + axis.units))
                    texts.push_back(l.text);
            ASSERT_GE(texts.size(), 2u) << axis.units.toStdString();
            std::sort(texts.begin(), texts.end());
            EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end())
                << axis.units.toStdString() << ": " << texts.front().toStdString();
        }
    }
}

// Every size the window allows, in each mode: nothing cut, nothing covered.
TEST_F(PlotAxisLabels, LegibleAtEveryPaneSize) {
    struct Case {
        const char* name;
        PlotCanvasInputs inputs;
    };
    std::vector<Case> cases = {{"four labelled axes", fourLabelledAxes()},
                               {"spectra", spectra()},
                               {"one wave", timeSeries({ramp(0, -1, 1, "Wave", "V")}, false)}};
    PlotCanvasInputs linear = spectra();
    linear.fftLogX = linear.fftLogY = false;
    cases.push_back({"linear spectra", linear});
    for (const Case& c : cases) {
        for (const bool xLabels : {true, false}) {
            for (const double top : {0.0, 6.0}) {
                for (const double w : {520.0, 640.0, 800.0, 1100.0, 1600.0}) {
                    for (const double h : {30.0, 45.0, 60.0, 80.0, 110.0, 160.0, 240.0, 420.0}) {
                        PlotCanvasInputs in = c.inputs;
                        in.showsXAxisLabels = xLabels;
                        in.topPlotInset = top;
                        const QSizeF size(w, h + (xLabels ? 62 : 0));
                        std::ostringstream at;
                        at << c.name << " " << w << " x " << size.height()
                           << (xLabels ? " with x labels" : "") << " top " << top;
                        const PlotAxesLayer layer = layerFor(in, size);
                        const auto labels = plotAxisLabels(layer);
                        expectLegible(labels, size, at.str());
                        // Legible, and still read as a scale: every axis keeps numbers, two
                        // where the plot has room for them (one in the shortest panes); the
                        // extra axes drawn, whose labels are left out first, theirs from 160 up.
                        EXPECT_GE(count(labels, Kind::yTick), h >= 80 ? 2u : 1u) << at.str();
                        if (xLabels) {
                            EXPECT_GE(count(labels, Kind::xTick), 2u) << at.str();
                        }
                        if (h < 160)
                            continue;
                        const std::size_t drawn = plotIndependentAxisXs(layer).size();
                        for (std::size_t o = 0; o < drawn; ++o) {
                            const auto& axis = layer.descriptor.independentAxes[o];
                            const QString units = u' ' + axis.units;
                            EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                                    [&](const PlotAxisLabel& l) {
                                                        return l.kind == Kind::independentAxis &&
                                                               l.text.endsWith(units);
                                                    }))
                                << at.str() << ": no number on the " << axis.units.toStdString()
                                << " axis";
                        }
                    }
                }
            }
        }
    }
}

// The x title shares its line with the recording-offset text: at any width the two never
// overprint; with room, the title stands centred under the plot.
TEST_F(PlotAxisLabels, XTitleKeepsClearOfTheRecordingOffset) {
    PlotCanvasInputs in = timeSeries({ramp(0, -1, 1, "Wave", "V")}, false);
    in.recordingStartSeconds = -400;
    PlotPlanner planner;
    const auto plan = planner.computePlan(in, 0.25, 0.25);
    const auto text = recordingOffsetText(in, plan);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toStdString(), "+ 430.00 s");
    for (const double w : {140.0, 228.0, 300.0, 360.0, 448.0, 800.0}) {
        const QSizeF size(w, 300);
        PlotAxesLayer layer = layerFor(in, size);
        layer.recordingOffsetWidth = recordingOffsetWidth(text);
        const QRectF plot = layer.plotRect;
        const QRectF offset(plot.right() - layer.recordingOffsetWidth, plot.bottom() + 41 - 10,
                            layer.recordingOffsetWidth, 20);
        const auto labels = plotAxisLabels(layer);
        for (const PlotAxisLabel& l : labels)
            EXPECT_FALSE(l.rect.intersects(offset)) << w << ": " << describe(l);
        if (w >= 448) {
            EXPECT_EQ(count(labels, Kind::xTitle), 1u) << w;
        }
    }
}

// A vertical title longer than the plot is high uses the canvas height beside it before it
// is cut.
TEST_F(PlotAxisLabels, VerticalTitleUsesTheCanvasHeight) {
    PlotCanvasInputs in = timeSeries({ramp(0, -1, 1, "A", "V"), ramp(1, 0, 2, "B", "A")}, false);
    const QString title = QStringLiteral("value (mixed units, independent axes)");
    const double length = PlotTextWidths(PlotStyle::bodyFont()).advance(title);
    const QSizeF size(900, std::ceil(length) + 16); // the plot is 62 shorter than the title
    const PlotAxesLayer layer = layerFor(in, size);
    ASSERT_EQ(layer.descriptor.verticalAxisTitle, title);
    ASSERT_LT(layer.plotRect.height(), length);
    const auto labels = plotAxisLabels(layer);
    expectLegible(labels, size, "title");
    const auto found = std::find_if(labels.begin(), labels.end(), [](const PlotAxisLabel& l) {
        return l.kind == Kind::verticalTitle;
    });
    ASSERT_NE(found, labels.end());
    EXPECT_EQ(found->text, title);
}

// A title too long for its pane breaks into lines at blanks, or after a point inside a name,
// as few as fit, the longest as short as it can be; one that the lines allowed cannot hold is
// cut with an ellipsis.
TEST(PlotVerticalTitle, BreaksIntoTheFewestLinesThatFit) {
    const PlotTextWidths widths(PlotStyle::bodyFont());
    const auto width = [&](const char* text) { return widths.advance(QString::fromUtf8(text)); };
    const struct {
        const char* title;
        double length;
        int maxLines;
        std::vector<const char*> lines;
        bool whole;
    } cases[] = {
        {"value (mixed units, independent axes)",
         400,
         3,
         {"value (mixed units, independent axes)"},
         true},
        {"value (mixed units, independent axes)",
         std::max(width("value (mixed units,"), width("independent axes)")),
         3,
         {"value (mixed units,", "independent axes)"},
         true},
        {"Motion Sensor environment.temperature (degC)",
         width("temperature (degC)"),
         3,
         {"Motion Sensor", "environment.", "temperature (degC)"},
         true},
        {"Motion Sensor environment.temperature (degC)",
         width("temperature (degC)"),
         2,
         {"Motion Sensor environment.", "temperature (degC)"},
         false},
        // Two blanks: a line that ends at them keeps neither.
        {"Motion  Sensor  environment.temperature (degC)",
         width("Motion  Sensor"),
         4,
         {"Motion  Sensor", "environment.", "temperature", "(degC)"},
         true},
        {"Motion  Sensor  environment.temperature (degC)",
         width("environment."),
         4,
         {"Motion  Sensor", "environment.", "temperature", "(degC)"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " in " + std::to_string(c.maxLines));
        const PlotTitleLines got =
            plotVerticalTitleLines(QString::fromUtf8(c.title), widths, c.length, c.maxLines);
        EXPECT_EQ(got.whole, c.whole);
        ASSERT_EQ(got.lines.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_LE(widths.advance(got.lines[i]), c.length);
            if (c.whole) {
                EXPECT_EQ(got.lines[i].toStdString(), c.lines[i]);
            } else {
                EXPECT_TRUE(got.lines[i] == QString::fromUtf8(c.lines[i]) ||
                            got.lines[i].endsWith(QChar(0x2026)))
                    << got.lines[i].toStdString();
            }
        }
    }
}

// Ticks too dense for a short pane are labelled every other one (or sparser), evenly.
TEST_F(PlotAxisLabels, DenseTicksAreThinnedEvenly) {
    PlotCanvasInputs in = spectra();
    const QSizeF size(900, 110);
    const PlotAxesLayer layer = layerFor(in, size);
    const auto labels = plotAxisLabels(layer);
    std::vector<QString> shown;
    for (const PlotAxisLabel& l : labels)
        if (l.kind == Kind::yTick)
            shown.push_back(l.text);
    ASSERT_GE(layer.descriptor.yTicks.size(), 4u);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_LT(shown.size(), layer.descriptor.yTicks.size());
    // The first tick is labelled; the others at one fixed stride.
    const std::vector<QString> texts =
        plotTickTexts(layer.descriptor.yTicks, layer.descriptor.useLogY);
    EXPECT_EQ(shown.front(), texts.front());
    std::size_t stride = 1;
    while (stride < texts.size() && texts[stride] != shown[1])
        ++stride;
    ASSERT_GT(stride, 1u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ASSERT_LT(i * stride, texts.size());
        EXPECT_EQ(shown[i], texts[i * stride]);
    }
}

// The labels of a spectrum's log axes, as the demo device's FFT pane shows them on a log y
// axis: each value written out with only its own digits where it fits ("0.0002", "50"), in the
// exponent form where it does not ("5e-05"), as every number display writes it; never
// "0.00020" beside "0.001", nor "50.0" beside "100".
TEST(PlotLogAxisLabels, ReadAsEveryNumberDisplayWritesThem) {
    const auto spectrum = [](double lowest, double highest) {
        PlotCanvasInputs in;
        in.mode = PlotMode::fft;
        in.verticalAxisMode = VerticalAxisMode::shared;
        in.plotRevision = 1;
        std::vector<PlotPoint> points;
        for (int i = 1; i <= 500; ++i) // 0.1 to 50 Hz, falling from highest to lowest
            points.push_back({0.1 * i, highest * std::pow(lowest / highest, (i - 1) / 499.0)});
        in.series.push_back(makeSeries(0, std::move(points), "Mag", "V"));
        return in;
    };
    const struct {
        const char* name;
        DecimalMark mark;
        PlotCanvasInputs inputs;
        std::vector<const char*> y;
        std::vector<const char*> x;
    } cases[] = {
        {"amplitudes 1e-5 to 5e-3",
         DecimalMark::point,
         spectrum(1.2e-5, 1.5e-3),
         {"1e-05", "5e-05", "0.0002", "0.001", "0.005"},
         {"0.1", "0.5", "2", "10", "50"}},
        {"amplitudes 1e-5 to 5e-3, German",
         DecimalMark::comma,
         spectrum(1.2e-5, 1.5e-3),
         {"1e-05", "5e-05", "0,0002", "0,001", "0,005"},
         {"0,1", "0,5", "2", "10", "50"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecimalLocaleScope locale(c.mark);
        ASSERT_TRUE(locale.entered());
        const PlotAxesLayer layer = layerFor(c.inputs, QSizeF(982, 600));
        ASSERT_TRUE(layer.descriptor.useLogY && layer.descriptor.useLogX);
        std::vector<std::string> ys, xs;
        for (const PlotAxisLabel& l : plotAxisLabels(layer)) {
            if (l.kind == Kind::yTick)
                ys.push_back(l.text.toStdString());
            else if (l.kind == Kind::xTick)
                xs.push_back(l.text.toStdString());
        }
        EXPECT_EQ(ys, std::vector<std::string>(c.y.begin(), c.y.end()));
        EXPECT_EQ(xs, std::vector<std::string>(c.x.begin(), c.x.end()));
    }
}
