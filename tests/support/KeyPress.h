// A key press delivered straight to a widget, without the release or the focus checks of
// QTest's key clicks: what the widget's own key handling sees first.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

inline void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
}
