/*
 * Pure layout arithmetic for a column of plot panes, computed from each pane's PaneFacts. It picks
 * the pane that carries the time axis, derives the bottom axis inset of each pane, and counts the
 * right-axis label columns to reserve across panes. paneHeights then splits the height left after
 * those insets while honouring the minimum heights from minimumPlotHeight. Smaller helpers give
 * the controls' trailing inset, the top paddings and the bounds for moving a pane.
 */
#include "app/plotarea/PlotAreaLayout.h"

#include "plot/PlotOverlays.h"

#include <algorithm>
#include <cmath>

namespace PlotAreaLayout {

std::optional<std::size_t> timeAxisPane(const std::vector<PaneFacts>& panes) {
    // A pane without traces draws no labels, so the axis goes to the lowest one that has them.
    for (std::size_t i = panes.size(); i-- > 0;)
        if (panes[i].displayedMode == PlotMode::timeseries && panes[i].seriesCount > 0)
            return i;
    // Panes [timeseries without traces, fft] fall through to here and give 0. With no timeseries
    // pane at all, the last pane is chosen, and with none there is no axis.
    for (std::size_t i = panes.size(); i-- > 0;)
        if (panes[i].displayedMode == PlotMode::timeseries)
            return i;
    if (panes.empty())
        return std::nullopt;
    return panes.size() - 1;
}

std::vector<double> paneAxisInsets(const std::vector<PaneFacts>& panes,
                                   std::optional<double> plotTimeOriginSeconds) {
    std::vector<double> insets;
    insets.reserve(panes.size());
    const bool hasOrigin = plotTimeOriginSeconds && std::isfinite(*plotTimeOriginSeconds);
    const std::optional<std::size_t> timeAxis = timeAxisPane(panes);
    // An fft pane with traces gets its own 50 even though it is not the time axis. The time-axis
    // pane gets 62 when a finite origin is given, else 50. A pane without traces gets 0, even when
    // it is the time axis.
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const bool fft = panes[i].displayedMode == PlotMode::fft;
        if (panes[i].seriesCount == 0)
            insets.push_back(0); // nothing to label: the band would stay an empty strip
        else if (fft)
            insets.push_back(50);
        else if (timeAxis == i)
            insets.push_back(hasOrigin ? 62 : 50);
        else
            insets.push_back(0);
    }
    return insets;
}

int sharedRightAxisReservationCount(const std::vector<PaneFacts>& panes) {
    int reservation = 0;
    for (const PaneFacts& pane : panes) {
        // Series counts are capped at 5, so panes of 3 and 7 labelled independent series reserve
        // 5. A pane needs at least 2 to count.
        const int count = std::min(pane.seriesCount, 5);
        if (pane.displayedMode == PlotMode::timeseries &&
            pane.verticalAxisMode == VerticalAxisMode::independent && pane.labelsOn && count >= 2)
            reservation = std::max(reservation, count);
    }
    return reservation;
}

double paneHeight(double totalHeight, const std::vector<double>& insets) {
    double sum = 0;
    for (double inset : insets)
        sum += inset;
    // Dividing by at least 1 keeps an empty list finite. 600 high with insets [0, 50] gives (600 -
    // 50) / 2 = 275.
    const double n = std::max<double>(double(insets.size()), 1);
    return std::max(1.0, (totalHeight - sum) / n);
}

double minimumPlotHeight(const PaneFacts& pane, double railBottom) {
    // The legend stands 3 below the plot's top, or 3 below the rail.
    constexpr double gap = 3;
    // The legend gets 1 to 5 rows. A negative railBottom counts as 0.
    const std::size_t rows = std::size_t(std::clamp(pane.seriesCount, 1, 5));
    return std::ceil(std::max(gap + plotLegendHeight(rows),
                              std::max(railBottom, 0.0) + gap + plotLegendHeight(1)));
}

std::vector<int> paneHeights(int totalHeight, const std::vector<double>& insets,
                             const std::vector<double>& minimumPlotHeights) {
    const std::size_t n = insets.size();
    double available = totalHeight;
    for (double inset : insets)
        available -= inset;
    // Panes whose equal share would fall below their least height keep that height; the
    // others share the rest equally.
    std::vector<bool> held(n, false);
    double share = 0;
    // Held panes are never released, so this ends after at most n + 1 passes. With 300 available
    // and minima [40, 200, 40], the first share is 100, so pane 1 is held at 200. The other two
    // then share 100 as 50 each, which meets their 40, and the loop stops.
    for (bool changed = true; changed;) {
        changed = false;
        double rest = available;
        std::size_t sharing = 0;
        for (std::size_t i = 0; i < n; ++i)
            held[i] ? rest -= minimumPlotHeights[i] : ++sharing;
        // When every pane is held, share is 0 and the heights are the minima plus insets, even if
        // these add up to more than totalHeight.
        share = sharing ? rest / double(sharing) : 0;
        for (std::size_t i = 0; i < n; ++i)
            if (!held[i] && share < minimumPlotHeights[i])
                held[i] = changed = true;
    }
    std::vector<int> heights;
    heights.reserve(n);
    // Rounded at the running sum, so no pixel is lost and none is counted twice.
    double y = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double next =
            y + (held[i] ? minimumPlotHeights[i] : std::max(1.0, share)) + insets[i];
        // Three shares of 33.33 give running sums 33.33, 66.67 and 100, which round to 33, 67 and
        // 100, so the heights are 33, 34 and 33.
        heights.push_back(int(std::lround(next)) - int(std::lround(y)));
        y = next;
    }
    return heights;
}

double plotControlTrailingInset(const PaneFacts& pane, double width,
                                int rightAxisReservationCount) {
    int n = rightAxisReservationCount;
    const bool independent = pane.displayedMode == PlotMode::timeseries &&
                             pane.verticalAxisMode == VerticalAxisMode::independent;
    const int count = std::min(pane.seriesCount, 5);
    const bool labels = pane.displayedMode != PlotMode::fft && pane.labelsOn;
    // The pane's own labelled independent series can raise the shared reservation. Without them
    // and with fewer than 2 reserved, the default 110 applies.
    if (labels && independent && count > 1)
        n = std::max(n, count);
    else if (n < 2)
        return 110;
    const double c = 82 + 36.0 * n;
    if (c <= 104)
        return 110;
    // With n = 3, c is 190. A width of 400 gives 0.28 × 400 = 112 and returns 118; a width of 1000
    // is capped at 190 and returns 196.
    const double x = std::min(std::max(0.28 * width, 104.0), c);
    return x + 6;
}

double topPlotInset(PlotMode displayedMode, int index) {
    // Only fft panes below the first get the extra top room: 6 here and 12 rail padding instead of
    // 6.
    return displayedMode == PlotMode::fft && index > 0 ? 6 : 0;
}

double railTopPadding(PlotMode displayedMode, int index) {
    return displayedMode == PlotMode::fft && index > 0 ? 12 : 6;
}

bool canMove(std::optional<int> index, int offset, int count) {
    if (!index)
        return false;
    // The target must lie in [0, count): index 0 with offset -1 cannot move, and an absent index
    // never can.
    const int target = *index + offset;
    return target >= 0 && target < count;
}

} // namespace PlotAreaLayout
