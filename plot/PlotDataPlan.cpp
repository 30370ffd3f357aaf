/*
 * Turns a pane's inputs into the ranges it is drawn on, remembering earlier ranges so the axes
 * stay steady. computePlan checks a cached plan, then makePlan finds the x range, either from the
 * viewport end or from the points. yAxisRangeSnapshot then either reuses a recent scan (time
 * series only) or calls scanYRanges, which finds each trace's y extent inside that x range. Each y
 * range goes through fftAwareYRange, which applies hysteresis against the matching range memory.
 * inputs_ is valid only while computePlan runs, and every helper reads it.
 */
#include "plot/PlotDataPlan.h"

#include <chrono>
#include <cmath>

namespace {

// The smallest positive subnormal. It is the floor for a log axis's lower bound and for a
// remembered span, so neither becomes zero.
constexpr double leastPositive = std::numeric_limits<double>::denorm_min();

// max/min written out so that a NaN argument never wins.
double atLeast(double value, double floor) {
    return value >= floor ? value : floor;
}

double largerOf(double a, double b) {
    return a > b ? a : b;
}

double smallerOf(double a, double b) {
    return a < b ? a : b;
}

// A remembered or computed range is trusted only when both bounds are finite and the span is
// positive; otherwise it is recomputed.
bool isUsable(PlotRange r) {
    return std::isfinite(r.lower) && std::isfinite(r.upper) && r.upper > r.lower;
}

double systemUptime() {
    using namespace std::chrono;
    // Seconds of the monotonic steady clock, so wall-clock changes never disturb the 0.2 s reuse
    // window.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

double sanitizedHysteresis(double value) {
    if (!std::isfinite(value))
        return 0.25;
    if (value < 0)
        return 0;
    if (value > 0.95)
        return 0.95;
    return value;
}

PlotRange plotPaddedYRange(double minY, double maxY) {
    const double magnitude = largerOf(std::fabs(minY), std::fabs(maxY));
    // Example: data 0…10 gives a pad of 0.8 and the range {-0.8, 10.8}.
    const double pad = largerOf(largerOf(0.08 * (maxY - minY), 1e-12), 1e-12 * magnitude);
    // Padded beyond the largest double, a bound would be no number: it ends there.
    constexpr double largest = std::numeric_limits<double>::max();
    return {largerOf(minY - pad, -largest), smallerOf(maxY + pad, largest)};
}

bool isDrawablePlotRange(PlotRange range, bool logarithmic) {
    // {-1e308, 1e308} is usable, but its span overflows to infinity, so it is rejected here.
    return isUsable(range) && std::isfinite(range.upper - range.lower) &&
           (!logarithmic || range.lower > 0);
}

bool isValidPlotPoint(const PlotPoint& p, bool useLogX, bool useLogY) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return false;
    if (useLogX && !(p.x > 0))
        return false;
    if (useLogY && !(p.y > 0))
        return false;
    return true;
}

PlotPoint plottedPoint(const PlotPoint& point, PlotMode mode) {
    if (mode == PlotMode::fft && point.y == std::numeric_limits<double>::infinity())
        return {point.x, std::numeric_limits<double>::max()};
    return point;
}

PlotRange FftAxisRangeMemory::linearlyPaddedRange(double lower, double upper) {
    // The minimum pad, at least 1e-24, keeps an all-zero spectrum from collapsing to a point:
    // lower 0 and upper 0 give {0, 1e-24}.
    const double m = 1e-12 * largerOf(largerOf(1e-12, std::fabs(lower)), std::fabs(upper));
    const double pad = largerOf(0.08 * (upper - lower), m);
    // Padded beyond the largest double, a bound would be no number: it ends there.
    constexpr double largest = std::numeric_limits<double>::max();
    // Non-negative data keep 0 as the lower bound. Example: 2…10 gives a pad of 0.64 and the range
    // {0, 10.64}. Non-positive data mirror this with 0 on top.
    if (lower >= 0)
        return {0, smallerOf(largerOf(upper + pad, m), largest)};
    if (upper <= 0)
        return {largerOf(smallerOf(lower - pad, -m), -largest), 0};
    return {largerOf(lower - pad, -largest), smallerOf(upper + pad, largest)};
}

PlotRange FftAxisRangeMemory::idealRange(FftAxisScale scale, double rawLower, double rawUpper) {
    // Swapped raw bounds are reordered. A NaN comparison counts as ordered.
    const bool ordered = !(rawUpper < rawLower);
    const double lo = ordered ? rawLower : rawUpper;
    const double hi = ordered ? rawUpper : rawLower;
    if (scale == FftAxisScale::linear)
        return linearlyPaddedRange(lo, hi);
    // On a log axis, a non-positive or NaN lower bound is raised to the least positive double, and
    // the upper bound is never below it.
    const double l = atLeast(lo, leastPositive);
    const double u = atLeast(hi, l);
    // Bounds snap outward to whole decades. Example: 0.003…47 gives {0.001, 100}.
    const double lowerDecade = std::pow(10.0, std::floor(std::log10(l)));
    double upperDecade = std::pow(10.0, std::ceil(std::log10(u)));
    // When both bounds are the same power of ten, for example 10 and 10, the upper bound moves one
    // decade up to 100.
    if (upperDecade <= lowerDecade)
        upperDecade = std::pow(10.0, std::ceil(std::log10(10 * u)));
    // Above 1e308 the next decade is no number: the axis ends at the largest one.
    if (!std::isfinite(upperDecade))
        upperDecade = std::numeric_limits<double>::max();
    return {lowerDecade, upperDecade};
}

PlotRange FftAxisRangeMemory::snappedRange(FftAxis axis, const std::optional<ColumnKey>& seriesID,
                                           FftAxisScale scale, double rawLower, double rawUpper,
                                           double hysteresisFraction) {
    const PlotRange ideal = idealRange(scale, rawLower, rawUpper);
    const double h = sanitizedHysteresis(hysteresisFraction);
    const FftAxisRangeKey key{axis, seriesID, scale};
    const auto found = ranges.find(key);
    // The first call for a key, or an unusable memory, adopts the ideal range as it is.
    if (found == ranges.end() || !isUsable(found->second)) {
        ranges[key] = ideal;
        return ideal;
    }
    const PlotRange r = found->second;
    double upperThreshold, lowerThreshold;
    if (scale == FftAxisScale::log) {
        // With h 0.25 the threshold is ideal.upper / 1.778. Example: memory {0.001, 100} and a new
        // raw maximum of 5 give an ideal upper of 10 and a threshold of 5.62. Since 5 ≤ 5.62 the
        // axis shrinks to 10; a raw maximum of 8 keeps 100.
        upperThreshold = ideal.upper / std::pow(10.0, h);
        lowerThreshold = ideal.lower * std::pow(10.0, h);
    } else {
        upperThreshold = ideal.upper * (1 - h);
        lowerThreshold = ideal.lower * (1 - h);
    }
    double upper;
    // Each bound grows to the ideal at once. It shrinks only when the raw value has moved past the
    // threshold; otherwise the remembered bound stays.
    if (ideal.upper > r.upper)
        upper = ideal.upper;
    else if (ideal.upper == r.upper)
        upper = r.upper;
    else if (rawUpper <= upperThreshold)
        upper = ideal.upper;
    else
        upper = r.upper;
    double lower;
    if (ideal.lower < r.lower)
        lower = ideal.lower;
    else if (ideal.lower == r.lower)
        lower = r.lower;
    else if (rawLower >= lowerThreshold)
        lower = ideal.lower;
    else
        lower = r.lower;
    const PlotRange result{lower, upper};
    // When a kept bound and a new bound leave no positive span, the memory restarts from the ideal
    // range.
    if (!isUsable(result)) {
        ranges[key] = ideal;
        return ideal;
    }
    ranges[key] = result;
    return result;
}

PlotPlanner::PlotPlanner(UptimeClock clock)
    : clock_(clock ? std::move(clock) : UptimeClock(systemUptime)) {}

std::optional<PlotDataPlan> PlotPlanner::computePlan(const PlotCanvasInputs& inputs,
                                                     double yAxisHysteresis,
                                                     double fftAxisHysteresis) {
    const bool fft = inputs.mode == PlotMode::fft;
    const bool useLogX = fft && inputs.fftLogX;
    const bool useLogY = fft && inputs.fftLogY;
    // Point contents reach the key only through plotRevision. The hysteresis arguments are not
    // part of it, so changing them alone does not recompute a cached plan.
    const PlotPlanKey key{inputs.plotRevision,
                          inputs.mode,
                          inputs.verticalAxisMode,
                          inputs.windowSeconds,
                          inputs.viewportEnd,
                          useLogX,
                          useLogY,
                          inputs.series.size()};
    // A plan on borrowed y ranges stands only until they may be scanned again: a frame that
    // no newer one follows (a seek in a saved log, a paused plot) gets ranges of its own.
    const bool borrowedExpired = planCache_.borrowsYRanges && clock_() >= *rescanDue();
    // An absent plan is stored as nullopt, which fails this test, so inputs without a plan are
    // replanned on every call.
    if (planCache_.key && *planCache_.key == key && planCache_.plan && !borrowedExpired)
        return planCache_.plan;
    // The helpers read the inputs through this pointer. It is cleared right after makePlan so it
    // never outlives the caller's reference.
    inputs_ = &inputs;
    yHysteresis_ = yAxisHysteresis;
    fftHysteresis_ = fftAxisHysteresis;
    // Reset before planning; yAxisRangeSnapshot sets it when it reuses a scan.
    borrowedYRanges_ = false;
    auto plan = makePlan(useLogX, useLogY);
    inputs_ = nullptr;
    planCache_.key = key;
    planCache_.plan = plan;
    planCache_.borrowsYRanges = plan && borrowedYRanges_;
    return plan;
}

std::optional<double> PlotPlanner::rescanDue() const {
    if (!planCache_.borrowsYRanges)
        return std::nullopt;
    return scanCache_.lastUpdateTime + yRangeReuseSeconds;
}

std::optional<PlotDataPlan> PlotPlanner::makePlan(bool useLogX, bool useLogY) {
    const PlotCanvasInputs& in = *inputs_;
    if (in.series.empty())
        return std::nullopt;
    // A window of zero, negative or NaN width becomes 1e-6 s, so the x range never has zero width.
    const double w = atLeast(in.windowSeconds, 1e-6);
    PlotRange xRange;
    // A time series with a viewport end takes [end − w, end] without scanning points. Example: end
    // 30, w 10 gives {20, 30}.
    if (in.mode == PlotMode::timeseries && in.viewportEnd) {
        const double end = *in.viewportEnd;
        if (!std::isfinite(end))
            return std::nullopt;
        xRange = {end - w, end};
    } else {
        double minX = std::numeric_limits<double>::infinity();
        double maxX = -std::numeric_limits<double>::infinity();
        for (const PlotSeries& s : in.series)
            for (const PlotPoint& point : s.pointList())
                if (const PlotPoint p = plottedPoint(point, in.mode);
                    isValidPlotPoint(p, useLogX, useLogY)) {
                    if (p.x < minX)
                        minX = p.x;
                    if (p.x > maxX)
                        maxX = p.x;
                }
        // No valid point, or a single distinct x value, gives no positive x span, so there is no
        // plan.
        if (!std::isfinite(minX) || !std::isfinite(maxX) || !(maxX > minX))
            return std::nullopt;
        if (in.mode == PlotMode::timeseries)
            xRange = {maxX - w, maxX};
        else
            xRange = fftMemory_.snappedRange(FftAxis::x, std::nullopt,
                                             useLogX ? FftAxisScale::log : FftAxisScale::linear,
                                             minX, maxX, fftHysteresis_);
    }
    const PlotAxisRangeSnapshot snapshot = yAxisRangeSnapshot(xRange, useLogX, useLogY);
    return PlotDataPlan{xRange,  snapshot.sharedYRange, snapshot.seriesYRanges, useLogX,
                        useLogY, snapshot.hasData,      snapshot.infiniteSeries};
}

PlotAxisRangeSnapshot PlotPlanner::yAxisRangeSnapshot(PlotRange xRange, bool useLogX,
                                                      bool useLogY) {
    const PlotCanvasInputs& in = *inputs_;
    // The window width is part of the key only for time series. The series IDs are kept in order,
    // so reordering traces forces a new scan.
    PlotAxisRangeScanKey key{in.mode, in.verticalAxisMode, std::nullopt, useLogX, useLogY, {}};
    if (in.mode == PlotMode::timeseries)
        key.windowSeconds = in.windowSeconds;
    key.seriesIDs.reserve(in.series.size());
    for (const PlotSeries& s : in.series)
        key.seriesIDs.push_back(s.key);
    const double now = clock_();
    // Only time series reuse a scan younger than 0.2 s. The reused ranges were scanned over an
    // earlier frame's x range. Spectra rescan every time. The initial key is absent, so the first
    // call always scans.
    if (scanCache_.key && *scanCache_.key == key && scanCache_.snapshot &&
        in.mode == PlotMode::timeseries && now - scanCache_.lastUpdateTime < yRangeReuseSeconds) {
        borrowedYRanges_ = true;
        return *scanCache_.snapshot;
    }
    PlotAxisRangeSnapshot snapshot = scanYRanges(xRange, useLogX, useLogY);
    scanCache_.key = std::move(key);
    scanCache_.snapshot = snapshot;
    scanCache_.lastUpdateTime = now;
    return snapshot;
}

PlotAxisRangeSnapshot PlotPlanner::scanYRanges(PlotRange xRange, bool useLogX, bool useLogY) {
    const PlotCanvasInputs& in = *inputs_;
    // Per-trace ranges need independent axes and at least two traces. Otherwise only the shared
    // range is computed.
    const bool perSeries =
        in.verticalAxisMode == VerticalAxisMode::independent && in.series.size() >= 2;
    constexpr double inf = std::numeric_limits<double>::infinity();
    double sharedMin = inf, sharedMax = -inf;
    PlotAxisRangeSnapshot snapshot;
    for (const PlotSeries& s : in.series) {
        double minY = inf, maxY = -inf;
        bool infinite = false;
        for (const PlotPoint& point : s.pointList()) {
            const PlotPoint p = plottedPoint(point, in.mode);
            if (!isValidPlotPoint(p, useLogX, useLogY) || !xRange.contains(p.x)) {
                // An infinite y inside the x range is noted, though it is never plotted. In
                // spectra, +infinity has already been replaced by the largest double.
                infinite = infinite || (std::isinf(p.y) && xRange.contains(p.x));
                continue;
            }
            if (p.y < minY)
                minY = p.y;
            if (p.y > maxY)
                maxY = p.y;
        }
        // !(min ≤ max) means no valid point fell inside the x range. Such a trace gets no range
        // and is listed as infinite only when an infinite value was seen.
        if (!(minY <= maxY)) {
            if (infinite)
                snapshot.infiniteSeries.push_back(s.key);
            continue;
        }
        if (minY < sharedMin)
            sharedMin = minY;
        if (maxY > sharedMax)
            sharedMax = maxY;
        if (perSeries)
            snapshot.seriesYRanges[s.key] = fftAwareYRange(minY, maxY, useLogY, s.key);
    }
    if (std::isfinite(sharedMin) && std::isfinite(sharedMax)) {
        snapshot.sharedYRange = fftAwareYRange(sharedMin, sharedMax, useLogY, std::nullopt);
        snapshot.hasData = true;
    } else {
        // Without any valid point the shared axis falls back to {0, 1}.
        snapshot.sharedYRange = {0, 1};
        snapshot.seriesYRanges.clear();
        snapshot.hasData = false;
    }
    return snapshot;
}

PlotRange PlotPlanner::fftAwareYRange(double minY, double maxY, bool useLogY,
                                      const std::optional<ColumnKey>& seriesID) {
    const PlotCanvasInputs& in = *inputs_;
    if (in.mode == PlotMode::fft)
        return fftMemory_.snappedRange(FftAxis::y, seriesID,
                                       useLogY ? FftAxisScale::log : FftAxisScale::linear, minY,
                                       maxY, fftHysteresis_);
    const double h = sanitizedHysteresis(yHysteresis_);
    const LinearAxisRangeKey key{in.mode, FftAxis::y, seriesID};
    const PlotRange padded = plotPaddedYRange(minY, maxY);
    // An unusable padded range is returned without touching the memory.
    if (!isUsable(padded))
        return padded;
    auto& ranges = timeseriesMemory_.ranges;
    const auto found = ranges.find(key);
    if (found == ranges.end() || !isUsable(found->second)) {
        ranges[key] = padded;
        return padded;
    }
    const PlotRange r = found->second;
    const double span = atLeast(r.upper - r.lower, leastPositive);
    // The margin is a fraction of the remembered span. Example: memory {-8, 108} (span 116, margin
    // 29) and new data 0…60 (padded {-4.8, 64.8}). Since 60 ≤ 79 the top shrinks to 64.8; since 0
    // < 21 the bottom stays at -8, giving {-8, 64.8}. A maximum of 90 would keep 108.
    const double margin = largerOf(h * span, 1e-9 * span);
    double upper;
    if (padded.upper > r.upper)
        upper = padded.upper;
    else if (padded.upper == r.upper)
        upper = r.upper;
    else if (maxY <= r.upper - margin)
        upper = padded.upper;
    else
        upper = r.upper;
    double lower;
    if (padded.lower < r.lower)
        lower = padded.lower;
    else if (padded.lower == r.lower)
        lower = r.lower;
    else if (minY >= r.lower + margin)
        lower = padded.lower;
    else
        lower = r.lower;
    PlotRange result{lower, upper};
    // If the kept and new bounds invert, the freshly padded range is used and remembered instead.
    if (!(result.upper > result.lower))
        result = padded;
    ranges[key] = result;
    return result;
}
