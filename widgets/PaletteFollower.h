#pragma once

#include <functional>

class QWidget;

// Pictures drawn once with palette colours (a symbol pixmap in a label, an icon tinted with
// the text colour) keep the colours of the theme they were drawn in. followPalette() runs
// redraw now and again after every palette change of the widget, so a theme switch redraws
// them at once. The follower lives as long as the widget.
void followPalette(QWidget* widget, std::function<void()> redraw);
