#pragma once
// The items of a window's menu bar, as the user finds them by their text.
#include "app/window/DocumentWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// The item of the window's menu bar with this text.
inline QAction* menuAction(DocumentWindow& window, const QString& text) {
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu())
            for (QAction* action : menu->menu()->actions())
                if (action->text() == text)
                    return action;
    return nullptr;
}
