/*
 * An event filter, parented to the control, holds the callback and opens the menu from the Menu
 * key or Shift+F10, so both the filter and the callback go with the control.
 */
#include "widgets/KeyboardContextMenu.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

class MenuKeys final : public QObject {
public:
    MenuKeys(QWidget* control, std::function<void(const QPoint&)> open)
        : QObject(control), control_(control), open_(std::move(open)) {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ContextMenu)
            return static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto& key = *static_cast<QKeyEvent*>(event);
        // Only these four modifiers are compared, so keypad or group flags don't stop a match.
        const Qt::KeyboardModifiers modifiers =
            key.modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!(key.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) &&
            !(key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier))
            return false;
        // The menu opens at the control's bottom-left corner, in screen coordinates.
        open_(control_->mapToGlobal(QPoint(0, control_->height())));
        return true;
    }

private:
    QWidget* control_;
    std::function<void(const QPoint&)> open_;
};

} // namespace

namespace KeyboardContextMenu {

void install(QWidget* control, std::function<void(const QPoint& globalPosition)> open) {
    new MenuKeys(control, std::move(open));
}

} // namespace KeyboardContextMenu
