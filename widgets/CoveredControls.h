#pragma once

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

// The one rule for controls the user cannot see because something lies over them: the log pane
// sliding over the plots and the tray, the device picker's backdrop, a panel or sheet of the
// window. Half or more of such a control is under a part of the window stacked above it that
// takes clicks, or under a window that stays above it; the keyboard passes it over, so nothing
// typed or pressed reaches a control the user does not see. What takes no clicks (the smoke over
// a large log, a shadow, a fading picture) covers nothing. A control scrolled out of its area is
// not covered: the area brings it into view when the keyboard reaches it, and it counts as
// standing where it would then be.
namespace CoveredControls {

bool isCovered(const QWidget* control);

// A container that scrolls a control of its own into view when the keyboard focuses it (a
// scroll area's viewport, the plot stack).
void markRevealing(QWidget* container);

// While one lives, the covered controls of the window take no Tab: the platform's own Tab chain
// passes over them. Their focus policies come back when it goes.
class TabExclusion {
public:
    explicit TabExclusion(QWidget& window);
    ~TabExclusion();
    TabExclusion(const TabExclusion&) = delete;
    TabExclusion& operator=(const TabExclusion&) = delete;

private:
    std::vector<std::pair<QPointer<QWidget>, Qt::FocusPolicy>> taken_;
};

} // namespace CoveredControls
