/*
 * Turns a Return or Enter press on a focused push or tool button, anywhere in the application,
 * into a click through one application-wide filter, and swallows the press so it goes no further.
 */
#include "widgets/ButtonKeyActivation.h"

#include "widgets/ApplicationFilter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>

namespace {

class Filter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            ButtonKeyActivation::pressFocusedButton(watched, *static_cast<QKeyEvent*>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace ButtonKeyActivation {

void install() {
    installApplicationFilterOnce<Filter>();
}

bool pressFocusedButton(QObject* receiver, const QKeyEvent& event) {
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        return false;
    // Only the keypad flag may come with the key: keypad Enter counts, Shift+Return does not.
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(receiver);
    if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible())
        return false;
    if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
        return false;
    // A held key sends repeats; only the first press clicks, but each repeat is still swallowed.
    if (!event.isAutoRepeat())
        button->click();
    return true;
}

} // namespace ButtonKeyActivation
