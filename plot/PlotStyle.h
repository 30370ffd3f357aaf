#pragma once

#include "plot/PlotCanvasInputs.h"

#include <QColor>
#include <QFont>

// The plot's shared look: the canvas background, the adaptive secondary grey, the body and
// title fonts.
namespace PlotStyle {
QColor canvas(PlotColorScheme scheme);
QColor secondary(PlotColorScheme scheme, double opacity = 1.0);
QColor primary(PlotColorScheme scheme);
QColor accent(PlotColorScheme scheme, double opacity = 1.0);
QColor withOpacity(QColor color, double opacity);
QFont bodyFont();
QFont bodyMonospacedDigitsFont();
QFont title3Font();
} // namespace PlotStyle
