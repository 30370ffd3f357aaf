/*
 * Gives the checkable tool button an accessible interface reporting its checked state, a settable
 * value string and a press action. The first button constructed installs the factory that creates
 * this interface for every instance.
 */
#include "app/window/ToggleToolButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class ToggleToolButtonAccessible final : public QAccessibleWidget {
public:
    explicit ToggleToolButtonAccessible(ToggleToolButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    ToggleToolButton* button() const { return static_cast<ToggleToolButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: {
            const QString name = button()->accessibleName();
            // An empty accessible name falls back to the button's visible text.
            return name.isEmpty() ? button()->text() : name;
        }
        case QAccessible::Value:
            return button()->accessibleValue();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = button()->isCheckable();
        s.checked = button()->isChecked();
        return s;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // The press action is offered first, and only while the button is enabled; doAction checks
        // the same condition before clicking.
        if (button()->isEnabled())
            names.prepend(QAccessibleActionInterface::pressAction());
        return names;
    }

    void doAction(const QString& name) override {
        if (name == QAccessibleActionInterface::pressAction() && button()->isEnabled())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* toggleToolButtonAccessible(const QString& className, QObject* object) {
    // Any other class or object yields null, leaving it to Qt's other factories.
    if (className == QLatin1String(ToggleToolButton::staticMetaObject.className()))
        if (auto* button = qobject_cast<ToggleToolButton*>(object))
            return new ToggleToolButtonAccessible(button);
    return nullptr;
}

} // namespace

ToggleToolButton::ToggleToolButton(QWidget* parent) : QToolButton(parent) {
    // The function-local static runs its initializer once per process, so the factory is installed
    // once however many buttons are created.
    static const bool installed = [] {
        QAccessible::installFactory(toggleToolButtonAccessible);
        return true;
    }();
    (void)installed;
    setCheckable(true);
}

void ToggleToolButton::setAccessibleValue(const QString& value) {
    // Setting the same value again sends nothing; a new value sends a value-change event, but only
    // while accessibility is active.
    if (value == accessibleValue_)
        return;
    accessibleValue_ = value;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}
