#pragma once

#include <QColor>

class QPainter;
class QPalette;
class QRectF;
class QStyleOption;

// The ring that shows which control has the keyboard focus, for controls whose look does not
// show it on its own: push buttons (Fusion gives a focused button and the default button, the one
// Return presses, the same thin accent outline, so in a row of Cancel and Connect the focus could
// not be told from the default) and the application's own drawn controls.
namespace FocusRing {

// Whether a control drawn with this option shows the keyboard focus (the style's own rule:
// focused, and the focus came from the keyboard).
bool shows(const QStyleOption& option);

// Draws the ring over a push button drawn with option, when it shows the keyboard focus.
void paintOverPushButton(QPainter& painter, const QStyleOption& option);

// Draws the ring just inside rect: two pixels of the accent, solid, so it stands apart from
// what it is drawn over (the base style's translucent focus frame does not); over an area
// filled with the accent (a selected row) in the highlighted text colour.
void paint(QPainter& painter, const QPalette& palette, const QRectF& rect,
           const QColor& background = {});

} // namespace FocusRing
