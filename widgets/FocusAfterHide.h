#pragma once

#include <functional>

class QWidget;

// The one rule for a control that goes away with the keyboard focus (hidden itself or with what
// holds it: a collapsed column, a closed or popped-out pane, a removed row, a leaving overlay; or
// disabled: the log pane's Clear once nothing is left to clear, a setting's action at Disconnect):
// the focus goes to the window's resting place, never on to the next control of the Tab chain,
// where a Return or Space would change something the user did not aim at. It moves once, after
// the change at hand is over (a change may hide several parts of the window one after another),
// so that a screen reader hears of the one control where it rests and of nothing on the way.
namespace FocusAfterHide {

// Watches the window that holds `content`; `rest` gives the focus to the window's resting place
// (the window says where that is).
void install(QWidget* content, std::function<void()> rest);

// Whether the window's focus goes to its resting place when the control that has it goes away.
bool watches(const QWidget* window);

// For the window's focusNextPrevChild(): true when its focus is on a control no longer shown or
// enabled, which Qt calls on to hand that focus to the next control of the chain as the control
// hides or is disabled.
// The focus is then left where it is until the change is over, and goes to the resting place.
bool holdHandOver(QWidget& window);

// While one lives, a focus handed from a hidden control to a chosen one (a shown twin of the
// control, which takes its draft) is left where it was put.
class HandOver {
public:
    HandOver();
    ~HandOver();
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;
    static bool active();
};

} // namespace FocusAfterHide
