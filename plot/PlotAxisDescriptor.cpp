/*
 * Builds the PlotAxisDescriptor that the axes layer draws, from the canvas inputs and an optional
 * data plan. axisDescriptor first settles why a plot is empty ("Select one or more streams", or
 * "Values too large to plot"). For a plot with data, it picks the main y range, and sets x to the
 * plan's range in FFT mode or to [-window, 0] for a time series. It then derives major ticks
 * (linear 1-2-5 steps, or log decades), minor ticks capped at 90, extra independent axes and the
 * traces no axis can hold. The formatting functions turn tick values into text through
 * NumericDisplayPolicy. The titles are derived from the series' labels and units.
 */
#include "plot/PlotAxisDescriptor.h"

#include "plot/NumericDisplayPolicy.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The smallest positive double; its log10 is finite, so clamping to it keeps log transforms away
// from -infinity and NaN.
constexpr double leastPositive = std::numeric_limits<double>::denorm_min();
// More than any sensible axis needs; a guard against steps that do not advance.
constexpr int maxTickCount = 1000;

double safeLog10(double v) {
    return std::log10(v > leastPositive ? v : leastPositive);
}

QString valuesTooLargeText() {
    return QCoreApplication::translate("PlotCanvas", "Values too large to plot");
}

// Samples of ±infinity (a device's overflow), for a plot without a plan (no x extent): they
// have no place on an axis, so a plot of nothing else is empty for that reason.
bool hasInfiniteValues(const PlotCanvasInputs& inputs) {
    // A point counts only where its plotted y is infinite and its x is finite, after plottedPoint
    // converts it for the current mode.
    for (const PlotSeries& s : inputs.series)
        for (const PlotPoint& point : s.pointList())
            if (const PlotPoint p = plottedPoint(point, inputs.mode);
                std::isinf(p.y) && std::isfinite(p.x))
                return true;
    return false;
}

// Over many decades the 1-2-5 ticks are too many to read, and their grid lines grey the
// plot: the major ticks then stand on every step-th power of ten, the step a 1-2-5 number of
// decades chosen to keep them at most this many.
constexpr int legibleLogTickCount = 12;

// The step in decades between major ticks over decades first...last; 0 while the 1-2-5
// ticks, thinned to every other one, are few enough.
int logDecadeStep(int first, int last) {
    // Worked example: decades 0..7 give 8 * 3 / 2 = 12, which is at most 12, so the result is 0.
    // Decades -20..20 give 41 with step 1 and 21 with step 2, but 9 with step 5, so the result is
    // 5.
    if ((last - first + 1) * 3 / 2 <= legibleLogTickCount)
        return 0;
    auto count = [&](long long step) {
        // Integer division truncates toward zero, which is already the ceiling for a negative
        // first; a non-negative first adds step - 1 to round up.
        const long long from = (first + (first < 0 ? 0 : step - 1)) / step; // ceil(first/step)
        const long long to = last >= 0 ? last / step : -((-last + step - 1) / step);
        return to - from + 1;
    };
    // The count only shrinks as the step grows, and falls to 1 or 0 once the step exceeds the
    // span, so the loop always returns.
    for (long long magnitude = 1;; magnitude *= 10)
        for (const long long factor : {1, 2, 5})
            if (count(magnitude * factor) <= legibleLogTickCount)
                return int(magnitude * factor);
}

// Powers of ten over [lo, hi] on every step-th decade, leaving out those in `skip`.
std::vector<double> decadeTicks(double lo, double hi, int first, int last, int step,
                                const std::vector<double>& skip = {}) {
    std::vector<double> ticks;
    for (int d = first; d <= last; ++d) {
        // C++ % keeps the sign of d, but the result is zero exactly when d is a multiple of step,
        // so negative decades are selected correctly too.
        if (d % step != 0)
            continue;
        const double v = std::pow(10.0, d);
        if (v >= lo && v <= hi && std::find(skip.begin(), skip.end(), v) == skip.end())
            ticks.push_back(v);
    }
    return ticks;
}

} // namespace

std::vector<double> plotNiceTicks(double lo, double hi, int targetCount) {
    std::vector<double> ticks;
    // The test !(hi > lo) also rejects NaN; fewer than two ticks leaves no interval to divide.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo) || targetCount < 2)
        return ticks;
    const double raw = (hi - lo) / (targetCount - 1);
    if (!std::isfinite(raw) || !(raw > 0))
        return ticks;
    // Worked example: lo = -10, hi = 0, targetCount = 6. Then raw = 2, magnitude = 1, r = 2,
    // factor = 2 and step = 2, giving the ticks -10, -8, -6, -4, -2, 0.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double r = raw / magnitude;
    const double factor = r <= 1 ? 1 : (r <= 2 ? 2 : (r <= 5 ? 5 : 10));
    const double step = magnitude * factor;
    // The step overflows when magnitude times 10 exceeds the largest double.
    if (!std::isfinite(step) || !(step > 0))
        return ticks;
    // Repeated addition drifts (-1 + 5 x 0.2 is -5.55e-17): a tick within a millionth of a
    // step of zero is 0, so that its label reads 0.
    const double nearZero = step * 1e-6;
    // This is the first multiple of step at or above lo; the loop keeps ticks up to half a step
    // past hi, and down to half a step below lo, so ticks that rounding puts just outside the
    // range survive.
    double v = std::ceil(lo / step) * step;
    // Next to the largest double, half a step past hi is no number: ticks end where they do.
    for (int made = 0; std::isfinite(v) && v <= hi + step / 2 && made < maxTickCount; ++made) {
        if (v >= lo - step / 2)
            ticks.push_back(std::fabs(v) < nearZero ? 0.0 : v);
        const double next = v + step;
        // When step is below half the spacing between doubles near v, the sum equals v, and the
        // loop would otherwise spin until maxTickCount.
        if (!(next > v))
            break; // the step is below the resolution of v
        v = next;
    }
    return ticks;
}

std::vector<double> plotLogTicks(double lo, double hi) {
    std::vector<double> ticks;
    if (!std::isfinite(lo) || !(lo > 0) || !std::isfinite(hi) || !(lo < hi))
        return ticks;
    // Worked example: lo = 0.003, hi = 40 give first = -3 and last = 2. Six decades are few enough
    // for step 0. There are 12 candidates, from 0.005 to 20, and thinning keeps 0.005, 0.02, 0.1,
    // 0.5, 2 and 10.
    const int first = int(std::floor(std::log10(lo)));
    const int last = int(std::ceil(std::log10(hi)));
    if (const int step = logDecadeStep(first, last))
        return decadeTicks(lo, hi, first, last, step);
    for (int d = first; d <= last; ++d)
        for (const double m : {1.0, 2.0, 5.0}) {
            const double v = m * std::pow(10.0, d);
            if (v >= lo && v <= hi)
                ticks.push_back(v);
        }
    // From nine candidates on, every other one is kept, always starting with the lowest.
    if (ticks.size() >= 9) {
        std::vector<double> thinned;
        for (std::size_t i = 0; i < ticks.size(); i += 2)
            thinned.push_back(ticks[i]);
        ticks = std::move(thinned);
    }
    return ticks;
}

std::vector<double> plotCappedMinorTicks(const std::vector<double>& ticks, std::size_t maxCount) {
    // A cap of zero yields no ticks; a list already within the cap is returned unchanged.
    if (ticks.size() <= maxCount || maxCount == 0)
        return maxCount == 0 ? std::vector<double>{} : ticks;
    // The stride rounds up: 200 ticks with a cap of 90 give stride 3, keeping indices 0, 3, ...,
    // 198, which is 67 ticks.
    const std::size_t stride = (ticks.size() + maxCount - 1) / maxCount;
    std::vector<double> kept;
    for (std::size_t i = 0; i < ticks.size(); i += stride)
        kept.push_back(ticks[i]);
    return kept;
}

std::vector<double> plotLogMinorTicks(double lo, double hi, const std::vector<double>& majorTicks) {
    std::vector<double> ticks;
    if (!std::isfinite(lo) || !(lo > 0) || !std::isfinite(hi) || !(lo < hi))
        return ticks;
    const double spread = std::fabs(safeLog10(hi) - safeLog10(lo));
    // Minors are compared to majors in log space, with a tolerance that grows with the decades
    // spanned and never drops below 1e-12.
    const double tolerance = std::max(1e-12, 1e-9 * spread);
    std::vector<double> majorLogs;
    for (const double m : majorTicks)
        majorLogs.push_back(safeLog10(m));
    const int first = int(std::floor(std::log10(lo)));
    const int last = int(std::ceil(std::log10(hi)));
    // Between majors many decades apart, a few powers of ten.
    if (const int step = logDecadeStep(first, last); step > 1)
        return plotCappedMinorTicks(
            decadeTicks(lo, hi, first, last, step % 5 == 0 ? step / 5 : step / 2, majorTicks), 90);
    for (int d = first; d <= last; ++d)
        for (int m = 2; m <= 9; ++m) {
            const double v = m * std::pow(10.0, d);
            if (!(v >= lo && v <= hi))
                continue;
            const double lv = safeLog10(v);
            const bool onMajor = std::any_of(majorLogs.begin(), majorLogs.end(), [&](double ml) {
                return std::fabs(ml - lv) <= tolerance;
            });
            if (!onMajor)
                ticks.push_back(v);
        }
    return plotCappedMinorTicks(ticks, 90);
}

std::vector<double> plotLinearMinorTicks(PlotRange range, const std::vector<double>& majorTicks) {
    std::vector<double> inside;
    for (const double t : majorTicks)
        if (range.contains(t))
            inside.push_back(t);
    std::sort(inside.begin(), inside.end());
    std::vector<double> ticks;
    if (inside.size() < 2)
        return ticks;
    for (std::size_t i = 0; i + 1 < inside.size(); ++i) {
        const double a = inside[i];
        // Each gap between neighbouring majors is split into fifths: majors 0 and 2 give minors
        // 0.4, 0.8, 1.2 and 1.6. Gaps that are non-finite or not increasing are skipped.
        const double step = (inside[i + 1] - a) / 5;
        if (!(step > 0) || !std::isfinite(step))
            continue;
        for (int k = 1; k <= 4; ++k) {
            const double v = a + k * step;
            if (range.contains(v))
                ticks.push_back(v);
        }
    }
    return plotCappedMinorTicks(ticks, 90);
}

namespace {

// A tick from 1e5 up switches to the exponent form sooner than other numbers do: written out,
// it would be too wide for the room right of the plot.
bool tickInExponentForm(double value) {
    // Zero is never written in exponent form.
    return value != 0 && (std::fabs(value) >= 1e5 || !NumericDisplayPolicy::fitsWrittenOut(value));
}

} // namespace

QString plotFormatTick(double value, int extraDigits) {
    if (tickInExponentForm(value))
        return NumericDisplayPolicy::exponent(value, 4 + extraDigits);
    const double a = std::fabs(value);
    // Fraction digits by magnitude: 250 gets 0, 12.3 gets 1, 3.5 gets 2, 0 and 0.05 get 3, and
    // 0.0005 gets 5; extraDigits adds to each.
    const int digits = a >= 100 ? 0 : a >= 10 ? 1 : a >= 1 ? 2 : value == 0 ? 3 : a < 0.001 ? 5 : 3;
    return NumericDisplayPolicy::fixed(value, digits + extraDigits);
}

QString plotFormatLogTick(double value, int extraDigits) {
    if (tickInExponentForm(value))
        return NumericDisplayPolicy::shortExponent(value, 4 + extraDigits);
    return NumericDisplayPolicy::significant(value, 4 + extraDigits);
}

std::vector<QString> plotTickTexts(const std::vector<double>& ticks, bool logScale) {
    return NumericDisplayPolicy::distinctTexts(ticks, [logScale](double tick, int extra) {
        return logScale ? plotFormatLogTick(tick, extra) : plotFormatTick(tick, extra);
    });
}

PlotRange axisYRange(const PlotCanvasInputs& inputs, const PlotDataPlan& plan) {
    if (inputs.verticalAxisMode == VerticalAxisMode::shared)
        return plan.sharedYRange;
    // In independent mode, series order decides: the first series whose own range is drawable
    // supplies the main axis.
    for (const PlotSeries& s : inputs.series)
        if (const auto found = plan.seriesYRanges.find(s.key);
            found != plan.seriesYRanges.end() && isDrawablePlotRange(found->second, plan.useLogY))
            return found->second;
    return plan.sharedYRange;
}

std::vector<PlotIndependentAxisDescriptor>
independentAxisDescriptors(const PlotCanvasInputs& inputs, const PlotDataPlan& plan) {
    std::vector<PlotIndependentAxisDescriptor> axes;
    // Extra axes exist only when their labels are shown, the axes are independent and there are
    // two or more series. Each keeps its series index for its colour.
    if (!inputs.showsIndependentAxisLabels ||
        inputs.verticalAxisMode != VerticalAxisMode::independent || inputs.series.size() < 2)
        return axes;
    for (std::size_t i = 0; i < inputs.series.size(); ++i) {
        const PlotSeries& s = inputs.series[i];
        if (const auto found = plan.seriesYRanges.find(s.key);
            found != plan.seriesYRanges.end() && isDrawablePlotRange(found->second, plan.useLogY))
            axes.push_back({s.key, int(i), s.label, s.units, found->second});
    }
    return axes;
}

std::vector<PlotUndrawnTrace> undrawnTraces(const PlotCanvasInputs& inputs,
                                            const PlotDataPlan& plan) {
    std::vector<PlotUndrawnTrace> traces;
    // In shared mode, per-series ranges are never consulted, so a trace counts as undrawn there
    // only through plan.infiniteSeries.
    const bool ownRanges =
        inputs.verticalAxisMode == VerticalAxisMode::independent && !plan.seriesYRanges.empty();
    for (std::size_t i = 0; i < inputs.series.size(); ++i) {
        const PlotSeries& s = inputs.series[i];
        const auto own = ownRanges ? plan.seriesYRanges.find(s.key) : plan.seriesYRanges.end();
        const bool overflows =
            own != plan.seriesYRanges.end() && !isDrawablePlotRange(own->second, plan.useLogY);
        const bool infinite = std::find(plan.infiniteSeries.begin(), plan.infiniteSeries.end(),
                                        s.key) != plan.infiniteSeries.end();
        // A trace that both overflows and is infinite is still listed once.
        if (overflows || infinite)
            traces.push_back({int(i), s.label.trimmed()});
    }
    return traces;
}

QString undrawnTraceText(const PlotUndrawnTrace& trace) {
    const QString tooLarge = valuesTooLargeText();
    // A trace with an empty label is reported with the bare message only.
    return trace.label.isEmpty() ? tooLarge : trace.label + QStringLiteral(": ") + tooLarge;
}

std::optional<QString> verticalAxisStreamName(const PlotCanvasInputs& inputs) {
    if (inputs.series.size() != 1)
        return std::nullopt;
    const QString name = inputs.series.front().label.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

QString verticalAxisTitle(const PlotCanvasInputs& inputs) {
    // The set drops duplicate units: "V" twice is one unit, while "V" and "A" are mixed; empty
    // units are ignored.
    std::set<QString> units;
    for (const PlotSeries& s : inputs.series)
        if (!s.units.isEmpty())
            units.insert(s.units);
    const bool oneUnit = units.size() == 1;
    const bool mixed = units.size() >= 2;
    const QString unit = oneUnit ? *units.begin() : QString();
    const auto stream = verticalAxisStreamName(inputs);
    const bool suffix =
        inputs.verticalAxisMode == VerticalAxisMode::independent && inputs.series.size() >= 2;

    if (inputs.mode == PlotMode::fft) {
        // A single named stream with unit V reads, for example, "Accel ASD (V/sqrt(Hz))".
        if (stream)
            return oneUnit ? *stream + " ASD (" + unit + "/sqrt(Hz))" : *stream + " ASD";
        if (oneUnit)
            return unit + "/sqrt(Hz)" + (suffix ? " (independent axes)" : "");
        if (mixed)
            return suffix ? "ASD (mixed units, independent axes)" : "ASD (mixed units)";
        return suffix ? "ASD (independent axes)" : "ASD";
    }
    if (stream)
        return oneUnit ? *stream + " (" + unit + ")" : *stream;
    if (oneUnit)
        return suffix ? "value (" + unit + ", independent axes)" : "value (" + unit + ")";
    if (mixed)
        return suffix ? "value (mixed units, independent axes)" : "value (mixed units)";
    return suffix ? "value (independent axes)" : "value";
}

PlotAxisDescriptor axisDescriptor(const PlotCanvasInputs& inputs,
                                  const std::optional<PlotDataPlan>& plan) {
    PlotAxisDescriptor d;
    d.mode = inputs.mode;
    d.verticalAxisTitle = verticalAxisTitle(inputs);
    d.showsXAxisLabels = inputs.showsXAxisLabels;
    // The offset is reserved only for a time series with x labels shown and a finite recording
    // start.
    d.reservesRecordingOffset = inputs.showsXAxisLabels && inputs.mode == PlotMode::timeseries &&
                                inputs.recordingStartSeconds &&
                                std::isfinite(*inputs.recordingStartSeconds);
    // Asked for only where the pane plots nothing: columns without data in view (a device
    // that sends nothing yet or any more) leave the plot empty without a word.
    if (!inputs.columnsChosen)
        d.emptyText = QCoreApplication::translate("PlotCanvas", "Select one or more streams");
    if (!plan || !plan->hasData) {
        d.useLogX = plan ? plan->useLogX : false;
        // Without a plan, the inputs are scanned directly; this message replaces "Select one or
        // more streams" when both apply.
        if (plan ? !plan->infiniteSeries.empty() : hasInfiniteValues(inputs))
            d.emptyText = valuesTooLargeText();
        return d;
    }
    d.yRange = axisYRange(inputs, *plan);
    // Both the x range and the main y range must be drawable; otherwise the descriptor stays
    // without data and carries only the message.
    if (!isDrawablePlotRange(plan->xRange, plan->useLogX) ||
        !isDrawablePlotRange(d.yRange, plan->useLogY)) {
        // Values so large that their range overflows: no axis can show them.
        d.yRange = {0, 1};
        d.useLogX = plan->useLogX;
        d.emptyText = valuesTooLargeText();
        return d;
    }
    if (inputs.mode == PlotMode::fft) {
        d.xRange = plan->xRange;
        d.xTicks = plan->useLogX ? plotLogTicks(d.xRange.lower, d.xRange.upper)
                                 : plotNiceTicks(d.xRange.lower, d.xRange.upper, 6);
    } else {
        // The window is clamped to at least 1e-6 s, so the x range [-w, 0] is never empty; a 10 s
        // window gives ticks at -10, -8, ..., 0.
        const double w = inputs.windowSeconds >= 1e-6 ? inputs.windowSeconds : 1e-6;
        d.xRange = {-w, 0};
        d.xTicks = plotNiceTicks(-w, 0, 6);
    }
    d.yTicks = plan->useLogY ? plotLogTicks(d.yRange.lower, d.yRange.upper)
                             : plotNiceTicks(d.yRange.lower, d.yRange.upper, 6);
    const bool logX = plan->useLogX;
    const bool logY = plan->useLogY;
    d.xSubticks = logX ? plotLogMinorTicks(d.xRange.lower, d.xRange.upper, d.xTicks)
                       : plotLinearMinorTicks(d.xRange, d.xTicks);
    d.ySubticks = logY ? plotLogMinorTicks(d.yRange.lower, d.yRange.upper, d.yTicks)
                       : plotLinearMinorTicks(d.yRange, d.yTicks);
    d.independentAxes = independentAxisDescriptors(inputs, *plan);
    d.undrawnTraces = undrawnTraces(inputs, *plan);
    // hasData is set only here, after every range was found drawable.
    d.hasData = true;
    d.useLogX = logX;
    d.useLogY = logY;
    return d;
}
