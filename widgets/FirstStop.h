#pragma once

class QWidget;

// A window's first stop takes the keyboard as Tab would give it, ringed: also when the window
// is not active yet (a pop-out being shown), whose activation then hands the focus on with a
// reason that would leave the ring off.
namespace FirstStop {

void give(QWidget* control);

} // namespace FirstStop
