#pragma once

#include <QKeySequence>
#include <QList>

class QWidget;

// The Close command (Ctrl+W). install() gives it to a window without a menu bar of its own
// (a pop-out, the preferences): the key closes it as its title bar's close button does.
namespace CloseShortcut {
// Ctrl+W whatever key scheme the platform theme uses, then the scheme's own Close keys.
QList<QKeySequence> keys();
void install(QWidget& window);
} // namespace CloseShortcut
