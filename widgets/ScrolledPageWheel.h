#pragma once

class QObject;
class QWheelEvent;
class QWidget;

// In a scrolled page a wheel over a value control (a slider, spin box or combo box) that does
// not have the keyboard focus scrolls the page and leaves the value alone: a page scrolled past
// a slider must not change what the slider stands for. A control the user clicked or tabbed to
// takes the wheel as usual; outside a scrolled page every control takes it as usual.
namespace ScrolledPageWheel {

// Installs the rule for the whole application once; later calls do nothing.
void install();

// True when the wheel over `receiver` went to the page instead (the event is then handled).
bool scrollPageInstead(QObject* receiver, QWheelEvent& event);

} // namespace ScrolledPageWheel
