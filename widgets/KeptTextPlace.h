#pragma once

#include <Qt>

class QLineEdit;
class QWidget;

// Where the user left a field's caret and selection, kept while the window takes the focus from
// it (the field hidden with distraction-free, with the stream column, or by a switch of the
// window's arrangement). Qt drops a field's selection when it loses the focus, and a Tab into it
// selects all of its text, so that the next key replaces it; a field the window gives the focus
// back to comes back as the user left it instead.
namespace KeptTextPlace {

// From now on, the field's caret and selection are noted each time it loses the focus.
void keep(QLineEdit* field);

// Gives control the keyboard focus on the window's behalf (not a move of the user's): a kept
// field takes back its caret and selection, when its text is still the one they were noted in;
// any other control takes the focus with `reason`.
void giveFocus(QWidget* control, Qt::FocusReason reason);

} // namespace KeptTextPlace
