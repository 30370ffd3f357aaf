/*
 * Installs an application-wide filter on ShortcutOverride events for the window's widgets. When
 * the pressed key equals a shortcut of an enabled action, either one added to the window or one in
 * a QMainWindow's menu bar, the override is refused, so Qt handles the key as that shortcut and
 * not as the focused widget's editing key.
 */
#include "app/window/MenuShortcutPriority.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>

MenuShortcutPriority::MenuShortcutPriority(QWidget& window) : QObject(&window), window_(window) {
    qApp->installEventFilter(this);
}

bool MenuShortcutPriority::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &window_)
        return false;
    if (!isMenuShortcut(static_cast<QKeyEvent*>(event)->keyCombination()))
        return false;
    // Not overridden: the key goes on to the window's shortcut.
    event->ignore();
    // Returning true also keeps the focused widget from seeing the override request and claiming
    // it.
    return true;
}

bool MenuShortcutPriority::isMenuShortcut(QKeyCombination key) const {
    const QKeySequence pressed(key);
    QList<QAction*> actions = window_.actions();
    if (auto* main = qobject_cast<QMainWindow*>(&window_))
        actions += main->menuBar()->findChildren<QAction*>();
    for (const QAction* action : std::as_const(actions)) {
        if (!action->isEnabled())
            continue;
        for (const QKeySequence& shortcut : action->shortcuts())
            if (shortcut == pressed)
                return true;
    }
    return false;
}
