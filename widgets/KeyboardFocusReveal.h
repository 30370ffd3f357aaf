#pragma once

class QScrollArea;

// A control inside a scroll area that the keyboard focused is scrolled into view, also when
// the focus came from outside the area (Tab from a button beside it, or round from the window's
// last control): Qt scrolls by itself only for moves between controls inside the area.
namespace KeyboardFocusReveal {

void install(QScrollArea* area);

} // namespace KeyboardFocusReveal
