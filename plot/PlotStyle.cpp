/*
 * Maps the colour scheme to the plot's fixed colours and builds its fonts. withOpacity scales a
 * colour's existing alpha rather than replacing it, so the partly transparent bases keep their own
 * translucency.
 */
#include "plot/PlotStyle.h"

#include "plot/CorvaneSurfaceColors.h"

#include <QFontDatabase>

namespace PlotStyle {

QColor canvas(PlotColorScheme scheme) {
    return scheme == PlotColorScheme::dark ? CorvaneSurfaceColors::darkCanvasColor()
                                           : CorvaneSurfaceColors::lightCanvasColor();
}

QColor withOpacity(QColor color, double opacity) {
    // Worked example: alpha 0.5 at opacity 0.4 gives 0.2.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor secondary(PlotColorScheme scheme, double opacity) {
    // Both bases have alpha 153 of 255, that is 0.6; at opacity 0.5 the result has an alpha of
    // about 0.3.
    const QColor base =
        scheme == PlotColorScheme::dark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153);
    return withOpacity(base, opacity);
}

QColor primary(PlotColorScheme scheme) {
    return scheme == PlotColorScheme::dark ? QColor(255, 255, 255) : QColor(0, 0, 0, 217);
}

QColor accent(PlotColorScheme scheme, double opacity) {
    const QColor base =
        scheme == PlotColorScheme::dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    return withOpacity(base, opacity);
}

QFont bodyFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Pixel sizes, unlike point sizes, stay the same whatever the screen's dpi.
    font.setPixelSize(13);
    return font;
}

QFont bodyMonospacedDigitsFont() {
    // The default sans faces here already have tabular digits; keep the body face.
    return bodyFont();
}

QFont title3Font() {
    QFont font = bodyFont();
    // The title keeps the system face and only grows from 13 to 20 pixels.
    font.setPixelSize(20);
    return font;
}

} // namespace PlotStyle
