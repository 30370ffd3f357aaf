#pragma once

#include "core/ColumnKey.h"
#include "core/PlotModel.h"
#include "plot/PlotCanvasInputs.h"
#include "plot/PlotRange.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <vector>

// What a pane is drawn from: the x range, the shared and per-trace y ranges, the log flags
// and whether any valid point lies inside the x range.
struct PlotDataPlan {
    PlotRange xRange;
    PlotRange sharedYRange;
    std::map<ColumnKey, PlotRange> seriesYRanges; // independent axes with 2+ series only
    bool useLogX = false;
    bool useLogY = false;
    bool hasData = false;
    // Traces whose values inside xRange are all infinite (none valid): nothing of them is drawn.
    std::vector<ColumnKey> infiniteSeries;
    friend bool operator==(const PlotDataPlan&, const PlotDataPlan&) = default;
};

struct PlotPlanKey {
    std::uint64_t plotRevision = 0;
    PlotMode mode = PlotMode::timeseries;
    VerticalAxisMode axisMode = VerticalAxisMode::independent;
    double windowSeconds = 0;
    std::optional<double> viewportEnd;
    bool useLogX = false;
    bool useLogY = false;
    std::size_t seriesCount = 0;
    friend bool operator==(const PlotPlanKey&, const PlotPlanKey&) = default;
};

struct PlotPlanCache {
    std::optional<PlotPlanKey> key;
    std::optional<PlotDataPlan> plan;
    // The plan's y ranges are those of an earlier frame (the scan cache's reuse).
    bool borrowsYRanges = false;
};

struct PlotAxisRangeSnapshot {
    PlotRange sharedYRange;
    std::map<ColumnKey, PlotRange> seriesYRanges;
    bool hasData = false;
    std::vector<ColumnKey> infiniteSeries;
};

struct PlotAxisRangeScanKey {
    PlotMode mode = PlotMode::timeseries;
    VerticalAxisMode axisMode = VerticalAxisMode::independent;
    std::optional<double> windowSeconds; // absent in FFT mode
    bool useLogX = false;
    bool useLogY = false;
    std::vector<ColumnKey> seriesIDs;
    friend bool operator==(const PlotAxisRangeScanKey&, const PlotAxisRangeScanKey&) = default;
};

struct PlotAxisRangeScanCache {
    std::optional<PlotAxisRangeScanKey> key;
    std::optional<PlotAxisRangeSnapshot> snapshot;
    double lastUpdateTime = -std::numeric_limits<double>::infinity();
};

enum class FftAxis : std::uint8_t { x, y };
enum class FftAxisScale : std::uint8_t { linear, log };

struct FftAxisRangeKey {
    FftAxis axis = FftAxis::x;
    std::optional<ColumnKey> seriesID;
    FftAxisScale scale = FftAxisScale::linear;
    friend bool operator==(const FftAxisRangeKey&, const FftAxisRangeKey&) = default;
    friend bool operator<(const FftAxisRangeKey& a, const FftAxisRangeKey& b) {
        return std::tie(a.axis, a.seriesID, a.scale) < std::tie(b.axis, b.seriesID, b.scale);
    }
};

struct LinearAxisRangeKey {
    PlotMode mode = PlotMode::timeseries;
    FftAxis axis = FftAxis::y;
    std::optional<ColumnKey> seriesID;
    friend bool operator==(const LinearAxisRangeKey&, const LinearAxisRangeKey&) = default;
    friend bool operator<(const LinearAxisRangeKey& a, const LinearAxisRangeKey& b) {
        return std::tie(a.mode, a.axis, a.seriesID) < std::tie(b.mode, b.axis, b.seriesID);
    }
};

// Spectrum axis ranges with hysteresis: a range grows at once and shrinks only when the data
// have clearly moved away from its edge. One remembered range per axis, series and scale.
class FftAxisRangeMemory {
public:
    PlotRange snappedRange(FftAxis axis, const std::optional<ColumnKey>& seriesID,
                           FftAxisScale scale, double rawLower, double rawUpper,
                           double hysteresisFraction);
    static PlotRange idealRange(FftAxisScale scale, double rawLower, double rawUpper);
    static PlotRange linearlyPaddedRange(double lower, double upper);

    std::map<FftAxisRangeKey, PlotRange> ranges;
};

class LinearAxisRangeMemory {
public:
    std::map<LinearAxisRangeKey, PlotRange> ranges;
};

// The hysteresis fraction of a user default: 0.25 when not finite, else clamped to 0...0.95.
double sanitizedHysteresis(double value);
// A time-series y range widened by 8 % of its span on each side; by at least 1e-12, and by at
// least a millionth of a millionth of the values' magnitude, so that a constant 101325 still
// gets a range of its own rather than one that rounding collapses to a point.
PlotRange plotPaddedYRange(double minY, double maxY);
// A range that maps onto the screen: finite bounds and span, upper above lower, and on a
// logarithmic axis a positive lower bound. Values whose range overflows (near ±1e308) have none.
bool isDrawablePlotRange(PlotRange range, bool logarithmic);
// Finite, and positive on a logarithmic axis.
bool isValidPlotPoint(const PlotPoint& point, bool useLogX, bool useLogY);
// The point as a plot of this mode places it: a spectrum's amplitude beyond the largest double
// comes as +infinity, and stands at the largest double (the top of an axis holding it), so the
// peak is drawn and read instead of dropped; everything else as it is.
PlotPoint plottedPoint(const PlotPoint& point, PlotMode mode);

// The per-pane plan with its caches and range memories. Lives as long as the pane's canvas.
class PlotPlanner {
public:
    using UptimeClock = std::function<double()>; // seconds

    explicit PlotPlanner(UptimeClock clock = {});

    // The plan for these inputs; recomputed only when its key changes. The hysteresis
    // fractions are the values of "view.yAxisHysteresis" and "view.fftAxisHysteresis".
    std::optional<PlotDataPlan> computePlan(const PlotCanvasInputs& inputs,
                                            double yAxisHysteresis = 0.25,
                                            double fftAxisHysteresis = 0.25);

    const PlotPlanCache& planCache() const { return planCache_; }
    // How long a time-series plot keeps the y ranges of its last scan while new frames come.
    static constexpr double yRangeReuseSeconds = 0.2;
    // When the current plan's y ranges were borrowed from an earlier frame: the uptime from
    // which the next computePlan() scans the plan's own frame instead (even without a new
    // frame). Absent when the plan's ranges are its own.
    std::optional<double> rescanDue() const;
    FftAxisRangeMemory& fftMemory() { return fftMemory_; }
    LinearAxisRangeMemory& timeseriesMemory() { return timeseriesMemory_; }

private:
    std::optional<PlotDataPlan> makePlan(bool useLogX, bool useLogY);
    PlotAxisRangeSnapshot yAxisRangeSnapshot(PlotRange xRange, bool useLogX, bool useLogY);
    PlotAxisRangeSnapshot scanYRanges(PlotRange xRange, bool useLogX, bool useLogY);
    PlotRange fftAwareYRange(double minY, double maxY, bool useLogY,
                             const std::optional<ColumnKey>& seriesID);

    UptimeClock clock_;
    const PlotCanvasInputs* inputs_ = nullptr;
    double yHysteresis_ = 0.25;
    double fftHysteresis_ = 0.25;
    PlotPlanCache planCache_;
    PlotAxisRangeScanCache scanCache_;
    bool borrowedYRanges_ = false; // set by the plan being made
    FftAxisRangeMemory fftMemory_;
    LinearAxisRangeMemory timeseriesMemory_;
};
