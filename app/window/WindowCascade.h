#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>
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

// Where a window that may shrink goes, and how large it is (client areas, as above): `frame`
// shrunk onto `available` (not below `minimum`, which itself gives way to a smaller
// `available`), then stepped aside from the open windows, shrinking further to stay whole on
// `available`. Where a step would need it smaller than its minimum, it starts again at the
// top-left (a step further right each time round, while that is taken).
QRect arrange(const QRect& frame, QSize minimum, const std::vector<QPoint>& openTopLefts,
              const QRect& available);

// What the desktop gives windows: the screen's free area, and the frame it draws around a
// window once the window is shown (title bar included).
struct Desktop {
    QRect available;
    QMargins frame;
};
// Tests stand in for the desktop (the offscreen platform draws no title bars); empty
// restores the real one.
void setDesktopForTesting(std::optional<Desktop> desktop);

// Moves a window that is about to be shown clear of the visible top-level windows that
// `isPeer` accepts, and shrinks it (its minimum giving way to a screen smaller than that) to
// keep its whole frame on the screen's free area; once the desktop has drawn its frame, a
// frame other than the last one drawn moves it to the edges it was placed at, and back onto
// the screen.
void stepAside(QWidget& window, const std::function<bool(const QWidget&)>& isPeer);

// Centres a window that is about to be shown over `over` (a sheet over its document
// window), shrunk onto the screen's free area as `stepAside` fits a window.
void centreOver(QWidget& window, const QWidget& over);

} // namespace WindowCascade
