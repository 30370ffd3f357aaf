#pragma once

#include <QColor>

class QPainter;
class QPalette;
class QRectF;
class QStyleOption;

// The ring that shows which control has the keyboard focus, one rule for every kind of control:
// two pixels wide, just inside the control's edge, in a colour that stands 3:1 or more apart
// from what it is drawn beside and over. Push buttons get it too (Fusion gives a focused button
// and the default button, the one Return presses, the same thin accent outline, so in a row of
// Cancel and Connect the focus could not be told from the default), and so do the application's
// own drawn controls.
namespace FocusRing {

// Whether a control drawn with this option shows the keyboard focus (the style's own rule:
// focused, and the focus came from the keyboard).
bool shows(const QStyleOption& option);

// The ring's colour on a palette: the accent, darkened on a light palette and lightened on a
// dark one until it stands 3:1 or more apart from the window, the fields, the buttons and their
// outlines, and from background when one is given (a selected row's fill). Over a background it
// cannot stand apart from that way (a segment filled with the accent), the text colour that does.
QColor color(const QPalette& palette, const QColor& background = {});

// Draws the ring over a push button drawn with option, when it shows the keyboard focus.
void paintOverPushButton(QPainter& painter, const QStyleOption& option);

// Draws the ring just inside rect, two pixels wide, with corners of the given radius.
void paint(QPainter& painter, const QPalette& palette, const QRectF& rect,
           const QColor& background = {}, double radius = 3);

} // namespace FocusRing
