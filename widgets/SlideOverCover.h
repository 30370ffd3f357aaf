#pragma once

#include <functional>

class QRect;
class QWidget;

// A part of a window that slides over others and leaves them their size (the log pane over the
// plots, the capture pane, the playback scrubber and the slider tray): the controls of the parts
// it lies over (the panes' rails, the scrubber's slider, the sliders' fields and buttons) stand
// left of it, whole, in sight and in reach of the keys.
namespace SlideOverCover {

// Marks a widget that slides over its window's other parts.
void mark(QWidget* over);

// How much of the widget's right-hand side a shown marked widget of its window lies over, in
// pixels from the widget's right edge; 0 where none does.
int coveredRight(const QWidget* widget);

// Calls `changed` each time a marked widget of the widget's window moves, is resized, shows or
// hides (each step of its slide); for as long as the widget lives.
void follow(QWidget* widget, std::function<void()> changed);

// The room a widget keeps clear inside its right edge for its controls to stand left of what
// slides over it: its own room where nothing does, else the covered part and a gap beside it.
double clearRight(const QWidget* widget, double own);

// The same room kept clear of `over`, a rectangle in the widget's coordinates that stands over
// part of it without reaching its right edge (the plot stack's scroll bar, placed left of the log
// pane over the panes that keep their width under it): its own room where `over` lies over none
// of it, else everything from the left of `over` to the widget's right edge and the gap beside it.
double clearRightOf(const QWidget* widget, const QRect& over, double own);

// Keeps the right margin of the widget's layout at clearRight() of the margin it has now, as what
// slides over it comes and goes and as the widget itself moves and resizes; never so wide that
// the layout's content gets less than its least width (a window too narrow for both leaves the
// rest under the cover, where the keyboard passes it over).
void keepLayoutClear(QWidget* widget);

} // namespace SlideOverCover
