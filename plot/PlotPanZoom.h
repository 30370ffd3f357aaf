#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

// What a pinch or scroll over a plot does. `handled` false: the event passes on to the views
// beneath (vertical scrolling, events outside the plot rectangle, spectrum plots).
struct PlotPanZoomDecision {
    bool handled = false;
    std::optional<double> panSeconds;
    std::optional<double> zoomFactor;
    std::optional<double> zoomAnchor; // 0 ... 1 across the plot rectangle
};

// A pinch with this magnification (0 = none, positive = outwards) at `location`
// (canvas coordinates, y downwards).
PlotPanZoomDecision decidePlotPinch(bool enabled, QRectF plotRect, QPointF location,
                                    double magnification);

// The pinch magnification of a Ctrl + wheel turn, from the wheel's vertical angle delta
// (120 per notch): a notch away from the user zooms in by a tenth, towards the user out.
double plotWheelZoomMagnification(double angleDeltaY);

// A scroll with these deltas; without precise deltas (a mouse wheel, in notches) dx counts
// sixteen-fold. Positive dx pans towards earlier data.
PlotPanZoomDecision decidePlotScroll(bool enabled, QRectF plotRect, QPointF location,
                                     double windowSeconds, double dx, double dy,
                                     bool preciseDeltas);
