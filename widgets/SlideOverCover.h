#pragma once

#include <functional>

class QWidget;

// A part of a window that slides over others and leaves them their size (the log pane over the
// plots and the capture pane): the rails of the panes it lies over stand left of it, whole, in
// sight and in reach of the keys.
namespace SlideOverCover {

// Marks a widget that slides over its window's other parts.
void mark(QWidget* over);

// How much of the widget's right-hand side a shown marked widget of its window lies over, in
// pixels from the widget's right edge; 0 where none does.
int coveredRight(const QWidget* widget);

// Calls `changed` each time a marked widget of the widget's window moves, is resized, shows or
// hides (each step of its slide); for as long as the widget lives.
void follow(QWidget* widget, std::function<void()> changed);

} // namespace SlideOverCover
