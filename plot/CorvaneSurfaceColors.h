#pragma once

#include <QColor>

// Background colours of a plot canvas in the dark and the light appearance.
namespace CorvaneSurfaceColors {
const QColor& darkCanvasColor();
const QColor& lightCanvasColor();
} // namespace CorvaneSurfaceColors
