/*
 * Builds the Close key list with Ctrl+W first and gives a window a hidden Close action bound to
 * it.
 */
#include "app/window/CloseShortcut.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

QList<QKeySequence> CloseShortcut::keys() {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
    // Removing Ctrl+W before prepending keeps it listed exactly once, and first, even when the
    // scheme already has it.
    keys.removeAll(ctrlW);
    keys.prepend(ctrlW);
    return keys;
}

void CloseShortcut::install(QWidget& window) {
    auto* close = new QAction(QStringLiteral("Close"), &window);
    close->setShortcuts(keys());
    // The key acts only while this window is active.
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, &window, [w = &window] { w->close(); });
    window.addAction(close);
}
