/*
 * Computes the plot preview's axis ranges. The x axis is the fixed preview window when a window
 * start is known; otherwise each axis is a padded span of the point values. Non-finite values are
 * skipped, and 0..1 is used when none remain.
 */
#include "preview/VYRPreviewRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>

VYRClosedRange VYRPlotPreview::paddedRange(const std::vector<double>& values) {
    bool any = false;
    double lo = 0;
    double hi = 0;
    for (double v : values) {
        if (!std::isfinite(v))
            continue;
        if (!any) {
            lo = hi = v;
            any = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (!any)
        return {0, 1};
    double pad;
    if (lo != hi) {
        // Distinct values, e.g. 2 and 12, get 6% of the span on each side: pad 0.6, range
        // 1.4..12.6.
        pad = 0.06 * (hi - lo);
        if (!std::isfinite(pad)) // the span overflows: pad from the two ends apart
            pad = 0.06 * hi - 0.06 * lo;
    } else {
        // A single value, e.g. 40, gets pad max(2, 1) = 2, range 38..42; a value of 0 gets pad 1,
        // range -1..1.
        pad = std::max(0.05 * std::fabs(lo), 1.0);
    }
    // Clamp to the finite doubles so that no infinity reaches the chart.
    constexpr double maxFinite = std::numeric_limits<double>::max();
    const double lower = std::max(lo - pad, -maxFinite);
    const double upper = std::min(hi + pad, maxFinite);
    return {lower, upper};
}

VYRClosedRange VYRPlotPreview::xRange() const {
    // A non-positive duration falls back to the span of the points.
    if (windowStart && previewDuration > 0)
        return {*windowStart, *windowStart + previewDuration};
    std::vector<double> xs;
    xs.reserve(points.size());
    for (const VYRPlotPoint& p : points)
        xs.push_back(p.x);
    return paddedRange(xs);
}

VYRClosedRange VYRPlotPreview::yRange() const {
    std::vector<double> ys;
    ys.reserve(points.size());
    for (const VYRPlotPoint& p : points)
        ys.push_back(p.y);
    return paddedRange(ys);
}
