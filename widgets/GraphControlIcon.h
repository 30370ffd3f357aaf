#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <vector>

class QPainter;

// The small drawn icons of the graph control toggles (plot rails, capture "Auto"). Drawn
// from geometry in the icon's box, so they scale with the size they are given.
class GraphControlIcon {
public:
    enum class Kind { fft, offset, labels, logX, logY, autoCapture };

    struct Colors {
        QColor primary;
        QColor secondary;
    };
    // Selected: accent and accent at 0.68; otherwise the text colour and its secondary.
    static Colors colors(bool isSelected, const QColor& accent, const QColor& foreground,
                         const QColor& secondaryForeground);

    // Paints kind into rect (the drawing box is rect inset by 2).
    static void paint(QPainter& painter, const QRectF& rect, Kind kind, const Colors& colors);

    static std::vector<QPointF> lorentzianPoints(const QRectF& r);
    static std::vector<QPointF> risingLogPoints(const QRectF& q);
    static QPainterPath lorentzianPath(const QRectF& r);
    static QPainterPath risingLogPath(const QRectF& q);
};
