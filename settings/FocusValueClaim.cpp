#include "settings/FocusValueClaim.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QScrollArea>
#include <QWidget>

bool focusLossEndsEditing(const QFocusEvent& event) {
    switch (event.reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    case Qt::MouseFocusReason:
        // The press of a right-click hands the focus to whatever takes clicks around the
        // pointer (the sidebar's scroll area under a setting's name) before its menu opens.
        return !(QGuiApplication::mouseButtons() & Qt::RightButton);
    default:
        return true;
    }
}

void revealInScrollAreas(QWidget* widget) {
    for (QWidget* parent = widget ? widget->parentWidget() : nullptr; parent;
         parent = parent->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(parent);
        if (area && area->widget() && area->widget()->isAncestorOf(widget))
            area->ensureWidgetVisible(widget, 0, 8);
    }
}

FocusValueClaim::FocusValueClaim(QWidget* field, RpcFocusBinding* focus,
                                 std::optional<RpcFocusField> tag, DeferredScheduler& scheduler)
    : QObject(field), field_(field), focus_(focus), tag_(std::move(tag)), scheduler_(scheduler) {
    field->installEventFilter(this);
    if (focus_)
        connect(focus_, &RpcFocusBinding::changed, this, [this] { follow(Qt::TabFocusReason); });
}

void FocusValueClaim::setTag(const RpcFocusField& tag) {
    tag_ = tag;
}

bool FocusValueClaim::namesField() const {
    return focus_ && tag_ && focus_->holds(*tag_);
}

void FocusValueClaim::follow(Qt::FocusReason reason) {
    if (!namesField() || field_->hasFocus())
        return;
    QPointer<FocusValueClaim> self(this);
    scheduler_.post([self, reason] {
        if (!self || !self->namesField() || self->field_->hasFocus())
            return;
        if (self->field_->window() && self->field_->isEnabled())
            self->field_->setFocus(reason);
    });
}

bool FocusValueClaim::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (focus_ && tag_)
            focus_->setValue(*tag_);
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            revealInScrollAreas(field_);
    } else if (event->type() == QEvent::FocusOut) {
        const auto& focusOut = *static_cast<QFocusEvent*>(event);
        if (focusLossEndsEditing(focusOut)) {
            if (onEditingEnded)
                onEditingEnded();
            letGoNextTurn();
        } else if (focusOut.reason() == Qt::MouseFocusReason) {
            takeFocusBackNextTurn();
        }
    }
    return QObject::eventFilter(watched, event);
}

void FocusValueClaim::letGoNextTurn() {
    QPointer<RpcFocusBinding> focus = focus_;
    const std::optional<RpcFocusField> tag = tag_;
    scheduler_.post([focus, tag] {
        if (focus && tag && focus->holds(*tag))
            focus->setValue(std::nullopt);
    });
}

void FocusValueClaim::takeFocusBackNextTurn() {
    QPointer<FocusValueClaim> self(this);
    scheduler_.post([self] {
        // Another field of the chain may have claimed the value with the same click.
        if (self && self->namesField() && !self->field_->hasFocus())
            self->field_->setFocus(Qt::PopupFocusReason);
    });
}
