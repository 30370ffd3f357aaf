/*
 * Turns pinches, Ctrl + wheel turns and scrolls over a plot into pan and zoom requests; each
 * decision reads only its arguments and leaves applying it to the caller.
 */
#include "plot/PlotPanZoom.h"

#include <cmath>

PlotPanZoomDecision decidePlotPinch(bool enabled, QRectF plotRect, QPointF location,
                                    double magnification) {
    PlotPanZoomDecision decision;
    if (!enabled || !plotRect.contains(location))
        return decision;
    decision.handled = true;
    // Worked example: a magnification of 0.1 (one wheel notch away) gives a factor of 1.1, and a
    // location at x 250 in a plot rectangle starting at 50 and 400 wide gives an anchor of 0.5.
    const double raw = 1 + magnification;
    const double factor = raw > 0.05 ? raw : 0.05; // NaN becomes the minimum
    // A factor within 0.001 of 1 still counts as handled, so a tiny pinch is swallowed without
    // zooming.
    if (std::fabs(factor - 1) >= 0.001 && plotRect.width() > 1) {
        double anchor = (location.x() - plotRect.left()) / plotRect.width();
        anchor = anchor >= 0 ? (anchor <= 1 ? anchor : 1) : 0;
        decision.zoomFactor = factor;
        decision.zoomAnchor = anchor;
    }
    return decision;
}

double plotWheelZoomMagnification(double angleDeltaY) {
    return angleDeltaY / 1200;
}

PlotPanZoomDecision decidePlotScroll(bool enabled, QRectF plotRect, QPointF location,
                                     double windowSeconds, double dx, double dy,
                                     bool preciseDeltas) {
    PlotPanZoomDecision decision;
    if (!enabled || !plotRect.contains(location))
        return decision;
    if (!preciseDeltas)
        dx *= 16;
    // Only a mostly horizontal scroll pans; for example, a precise dx of 10 over a 500-wide plot
    // showing 20 s pans by -0.8 s.
    if (std::fabs(dx) > std::fabs(dy) && std::fabs(dx) >= 0.1 && plotRect.width() > 1) {
        decision.handled = true;
        decision.panSeconds = dx * -2 / plotRect.width() * windowSeconds;
    }
    return decision;
}
