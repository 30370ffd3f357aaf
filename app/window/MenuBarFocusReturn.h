#pragma once

#include <functional>

class QMainWindow;

// The menu bar holds the keyboard only while the user walks it (Alt, F10, a menu's letter, a
// menu closed back onto it). Given the focus back without that (a sheet, a note or the picker
// that a shortcut opened while the menu bar was left in its keyboard mode has closed), it would
// show nothing focused, and Tab would leave it for a control off the window's round: the
// keyboard goes on to the control of the window that had it before the menu bar, else to where
// the window rests it.
namespace MenuBarFocusReturn {

void install(QMainWindow& window, std::function<void()> rest);

} // namespace MenuBarFocusReturn
