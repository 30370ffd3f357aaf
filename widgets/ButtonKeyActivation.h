#pragma once

class QObject;
class QKeyEvent;

// Return and Enter press the push or tool button that has the keyboard focus, as Space does,
// instead of travelling on to the default action of the view around it (the device picker
// would connect). Check boxes and radio buttons keep Return for the default action.
namespace ButtonKeyActivation {

// Installs the rule for the whole application once; later calls do nothing.
void install();

// True when the key press was one for the focused button under `receiver`, now pressed.
bool pressFocusedButton(QObject* receiver, const QKeyEvent& event);

} // namespace ButtonKeyActivation
