#include "widgets/AccessibleStates.h"

#include "widgets/AttachedChild.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QWidget>

#include <mutex>
#include <optional>

namespace {

// The marks of one control, kept as its child so they go with it.
class Marks final : public QObject {
public:
    using QObject::QObject;
    std::optional<QAccessible::Role> role;
    std::optional<bool> expanded, checked, selected;
};

Marks* marksOf(const QObject* control) {
    return attachedChild<Marks>(control);
}

class MarkedControl final : public QAccessibleWidget {
public:
    explicit MarkedControl(QWidget* control) : QAccessibleWidget(control) {}

    QAccessible::Role role() const override {
        if (const Marks* marks = marksOf(widget()); marks && marks->role)
            return *marks->role;
        return button() ? QAccessible::Button : QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty() && button())
            text = button()->text();
        return text;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Qt reads a widget as focused also when its focus proxy has the keyboard: a reader
        // would then hear the card or the viewport around the control as holding it too.
        state.focused = QApplication::focusWidget() == widget();
        const Marks* marks = marksOf(widget());
        if (!marks)
            return state;
        if (marks->expanded) {
            state.expandable = true;
            state.expanded = *marks->expanded;
            state.collapsed = !*marks->expanded;
        }
        if (marks->checked) {
            state.checkable = true;
            state.checked = *marks->checked;
        }
        if (marks->selected) {
            state.selectable = true;
            state.selected = *marks->selected;
            // A row takes the keyboard with its list: the selected one is where the list's
            // focus is.
            const QWidget* focus = QApplication::focusWidget();
            state.focusable = true;
            state.focused = *marks->selected && focus && focus->isAncestorOf(widget());
        }
        return state;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (button())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override {
        if (name == pressAction() && button() && button()->isEnabled())
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* markedControlFactory(const QString&, QObject* object) {
    if (object && object->isWidgetType() && marksOf(object))
        return new MarkedControl(static_cast<QWidget*>(object));
    return nullptr;
}

Marks& marks(QWidget* control) {
    if (Marks* existing = marksOf(control))
        return *existing;
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(markedControlFactory); });
    auto* made = new Marks(control);
    // A reader may have asked about the control before it was marked: its interface then
    // is made again, as this file's.
    QAccessibleInterface* known = QAccessible::queryAccessibleInterface(control);
    if (known && !dynamic_cast<MarkedControl*>(known))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
    return *made;
}

// Sent whether or not a reader is known to listen: a platform that cannot tell says none is.
void announce(QWidget* control, QAccessible::State changed) {
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace

namespace AccessibleStates {

void setRole(QWidget* control, QAccessible::Role role) {
    marks(control).role = role;
}

void setFocusedOnlyAsItself(QWidget* control) {
    const QAccessibleInterface* known = QAccessible::queryAccessibleInterface(control);
    const QAccessible::Role role = known ? known->role() : QAccessible::Client;
    marks(control).role = role;
}

void setName(QWidget* control, const QString& name) {
    if (control->accessibleName() != name)
        control->setAccessibleName(name);
}

void setExpanded(QWidget* control, bool expanded) {
    Marks& m = marks(control);
    if (m.expanded == expanded)
        return;
    m.expanded = expanded;
    QAccessible::State changed;
    changed.expanded = changed.collapsed = true;
    announce(control, changed);
}

void setChecked(QWidget* control, bool checked) {
    Marks& m = marks(control);
    if (m.checked == checked)
        return;
    m.checked = checked;
    QAccessible::State changed;
    changed.checked = true;
    announce(control, changed);
}

void setSelected(QWidget* control, bool selected, bool listHasFocus) {
    Marks& m = marks(control);
    if (m.selected == selected)
        return;
    m.selected = selected;
    QAccessible::State changed;
    changed.selected = true;
    announce(control, changed);
    if (selected && listHasFocus) {
        QAccessibleEvent focus(control, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

} // namespace AccessibleStates
