#pragma once

#include <QPoint>

#include <functional>

class QWidget;

// The Menu key and Shift+F10 open a focused control's menu on every desktop, as a right-click
// does with the pointer. `open` shows the menu at a point on screen (below the control); the
// platform's own event for the Menu key, where it sends one, is dropped so that one menu
// opens, not two.
namespace KeyboardContextMenu {

void install(QWidget* control, std::function<void(const QPoint& globalPosition)> open);

} // namespace KeyboardContextMenu
