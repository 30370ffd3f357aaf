/*
 * Builds each canvas colour once on first call from fixed RGB fractions and returns a reference to
 * that static, so callers may keep it.
 */
#include "plot/CorvaneSurfaceColors.h"

namespace CorvaneSurfaceColors {

const QColor& darkCanvasColor() {
    static const QColor color = QColor::fromRgbF(0.012f, 0.014f, 0.018f, 1.0f);
    return color;
}

const QColor& lightCanvasColor() {
    static const QColor color = QColor::fromRgbF(0.965f, 0.965f, 0.97f, 1.0f);
    return color;
}

} // namespace CorvaneSurfaceColors
