#pragma once

#include <QPoint>
#include <QRect>

#include <functional>
#include <vector>

class QWidget;

// Windows of one kind open at one place: document windows at their shared saved frame,
// pop-outs centred on the screen. A new one that would lie on an open one is moved down and
// right by a step (about a title bar) until no open window of its kind has its top-left
// corner within half a step of its own, starting again at the top-left of the available area
// when the next step would take the window past the screen's far edges (its title bar, for a
// window larger than the screen).
namespace WindowCascade {

inline constexpr int step = 28;

// `frame` and the open windows' corners are client areas, and `available` the part of the
// screen their client areas may take (the screen less the window frame's margins).
QPoint place(const QRect& frame, const std::vector<QPoint>& openTopLefts, const QRect& available);
// The client area `frame` moved and shrunk (not below `minimum`) so that it lies inside
// `available` (client areas, as above); a window whose minimum does not fit keeps its
// title bar there.
QRect fit(const QRect& frame, QSize minimum, const QRect& available);
// Moves a window that is about to be shown clear of the visible top-level windows that
// `isPeer` accepts; with `fitToScreen`, also shrinks and moves it onto its screen's free
// area, frame included.
void stepAside(QWidget& window, const std::function<bool(const QWidget&)>& isPeer,
               bool fitToScreen = false);

} // namespace WindowCascade
