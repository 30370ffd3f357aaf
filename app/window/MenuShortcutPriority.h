#pragma once

#include <QObject>

class QWidget;

// Gives a window's menu shortcuts priority over its focused widget. A text field claims
// some keys for line editing on desktops with Emacs-style key bindings (Ctrl+E for the end
// of the line), which would leave File > Export... unreachable by its key while a field has
// the focus. Only keys that one of the window's menu items (or of the actions added to the
// window itself) uses are taken from the widget.
class MenuShortcutPriority final : public QObject {
    Q_OBJECT
public:
    // Watches the application's key events for widgets of `window`; lives as long as it.
    explicit MenuShortcutPriority(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isMenuShortcut(QKeyCombination key) const;

    QWidget& window_;
};
