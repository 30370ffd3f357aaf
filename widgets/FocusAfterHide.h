#pragma once

#include <functional>

class QWidget;

// The one rule for a control that goes away with the keyboard focus (hidden itself or with what
// holds it: a collapsed column, a closed or popped-out pane, a removed row, a leaving overlay):
// the focus goes to the window's resting place, never on to the next control of the Tab chain,
// where a Return or Space would change something the user did not aim at.
namespace FocusAfterHide {

// Watches the window that holds `content`; `rest` gives the focus to the window's resting place
// (the window says where that is).
void install(QWidget* content, std::function<void()> rest);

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
