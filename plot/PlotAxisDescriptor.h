#pragma once

#include "core/ColumnKey.h"
#include "core/PlotModel.h"
#include "plot/PlotCanvasInputs.h"
#include "plot/PlotDataPlan.h"
#include "plot/PlotRange.h"

#include <QString>

#include <optional>
#include <vector>

// An extra right-hand axis of an independent-axis plot.
struct PlotIndependentAxisDescriptor {
    ColumnKey id;
    int index = 0; // position in the pane's series list; picks the trace colour
    QString label;
    QString units;
    PlotRange range;
    friend bool operator==(const PlotIndependentAxisDescriptor&,
                           const PlotIndependentAxisDescriptor&) = default;
};

// A trace with data in view that no axis can hold (its values near ±1e308 or infinite),
// while the rest of the plot is drawn: the plot names it instead of leaving it out unsaid.
struct PlotUndrawnTrace {
    int index = 0; // position in the pane's series list; picks the trace colour
    QString label;
    friend bool operator==(const PlotUndrawnTrace&, const PlotUndrawnTrace&) = default;
};

// What the axes layer draws; compared to decide whether the axes need redrawing.
struct PlotAxisDescriptor {
    bool hasData = false;
    PlotMode mode = PlotMode::timeseries;
    PlotRange xRange{0, 1}; // time series: seconds before the right edge, [-w, 0]
    PlotRange yRange{0, 1};
    bool useLogX = false;
    bool useLogY = false;
    std::vector<double> xTicks;
    std::vector<double> yTicks;
    std::vector<double> xSubticks;
    std::vector<double> ySubticks;
    std::vector<PlotIndependentAxisDescriptor> independentAxes;
    QString verticalAxisTitle;
    bool showsXAxisLabels = true;
    bool reservesRecordingOffset = false;
    // Without data: why the plot is empty, in the plot's middle.
    QString emptyText;
    // With data: the traces that cannot be drawn.
    std::vector<PlotUndrawnTrace> undrawnTraces;
    friend bool operator==(const PlotAxisDescriptor&, const PlotAxisDescriptor&) = default;
};

PlotAxisDescriptor axisDescriptor(const PlotCanvasInputs& inputs,
                                  const std::optional<PlotDataPlan>& plan);
// The main y range: the shared one, or with independent axes the first trace's that can be
// drawn (the shared one when none can).
PlotRange axisYRange(const PlotCanvasInputs& inputs, const PlotDataPlan& plan);
// The extra axes of the traces whose own ranges can be drawn.
std::vector<PlotIndependentAxisDescriptor>
independentAxisDescriptors(const PlotCanvasInputs& inputs, const PlotDataPlan& plan);
std::vector<PlotUndrawnTrace> undrawnTraces(const PlotCanvasInputs& inputs,
                                            const PlotDataPlan& plan);
// The note that names an undrawn trace.
QString undrawnTraceText(const PlotUndrawnTrace& trace);
QString verticalAxisTitle(const PlotCanvasInputs& inputs);
std::optional<QString> verticalAxisStreamName(const PlotCanvasInputs& inputs);

// Tick generators. Each stops after a fixed number of ticks, so a step below the
// resolution of the values (data near 1e17) cannot loop forever.
std::vector<double> plotNiceTicks(double lo, double hi, int targetCount);
std::vector<double> plotLogTicks(double lo, double hi);
std::vector<double> plotLogMinorTicks(double lo, double hi, const std::vector<double>& majorTicks);
std::vector<double> plotLinearMinorTicks(PlotRange range, const std::vector<double>& majorTicks);
std::vector<double> plotCappedMinorTicks(const std::vector<double>& ticks, std::size_t maxCount);

// The text of a tick value (also the cursor's frequency text): fixed fraction digits by
// magnitude, and from 1e5 up, or where the number does not fit written out, the exponent
// form that every number display shares; extraDigits more fraction (or significant) digits.
QString plotFormatTick(double value, int extraDigits = 0);
// The text of a log axis' tick (1, 2 or 5 times a power of ten, a decade apart or less): with
// only the digits the value has, in the exponent form where plotFormatTick uses it ("1e+05"),
// else written out ("0.0002", "50", "1,000"), since fixed fraction digits by magnitude would end the
// decades in different numbers of zeros ("0.00020" beside "0.001", "50.0" beside "100").
QString plotFormatLogTick(double value, int extraDigits = 0);
// The texts of one axis' ticks (ascending): plotFormatTick (on a log axis plotFormatLogTick) of
// each, with as many more digits as the step needs for neighbours to read apart (21.05 and
// 21.10, not 21.1 twice).
std::vector<QString> plotTickTexts(const std::vector<double>& ticks, bool logScale = false);
