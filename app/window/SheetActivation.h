#pragma once

class DeferredScheduler;
class QWidget;

// A command such as Preferences shows a sheet over every document window; only the window the
// user was in takes the keyboard (its sheet comes to the front), and gets it back when its
// sheet closes. The other windows stay where they are, behind.
namespace SheetActivation {

// Shows the sheet of owner; it becomes the active window only when takesKeyboard.
void show(QWidget& sheet, QWidget& owner, bool takesKeyboard, DeferredScheduler& scheduler);

} // namespace SheetActivation
