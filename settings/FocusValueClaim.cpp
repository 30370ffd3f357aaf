#include "settings/FocusValueClaim.h"

#include "widgets/FocusAfterHide.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QScrollArea>
#include <QWidget>

#include <vector>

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

namespace {

// Every claim of the program (main thread only), for finding a tag's shown field.
std::vector<FocusValueClaim*>& allClaims() {
    static std::vector<FocusValueClaim*> claims;
    return claims;
}

} // namespace

FocusValueClaim::FocusValueClaim(QWidget* field, RpcFocusBinding* focus,
                                 std::optional<RpcFocusField> tag, DeferredScheduler& scheduler)
    : QObject(field), field_(field), focus_(focus), tag_(std::move(tag)), scheduler_(scheduler) {
    field->installEventFilter(this);
    if (focus_)
        connect(focus_, &RpcFocusBinding::changed, this, [this] { follow(Qt::TabFocusReason); });
    allClaims().push_back(this);
}

FocusValueClaim::~FocusValueClaim() {
    std::erase(allClaims(), this);
}

QWidget* FocusValueClaim::shownField(const RpcFocusBinding* focus, const RpcFocusField& tag) {
    for (const FocusValueClaim* claim : allClaims())
        if (claim->focus_ == focus && claim->tag_ == tag && claim->field_->isVisible())
            return claim->field_;
    return nullptr;
}

void FocusValueClaim::setTag(const RpcFocusField& tag) {
    tag_ = tag;
}

bool FocusValueClaim::namesField() const {
    return focus_ && tag_ && focus_->holds(*tag_);
}

void FocusValueClaim::follow(Qt::FocusReason reason) {
    if (!namesField() || field_->hasFocus() || !field_->isVisible())
        return;
    QPointer<FocusValueClaim> self(this);
    scheduler_.post([self, reason] {
        if (!self || !self->namesField() || self->field_->hasFocus())
            return;
        if (self->field_->window() && self->field_->isEnabled() && self->field_->isVisible())
            self->field_->setFocus(reason);
    });
}

bool FocusValueClaim::holdsWindowFocus() const {
    return field_->hasFocus() || (field_->window() && field_->window()->focusWidget() == field_);
}

void FocusValueClaim::fieldHidden() {
    const bool hadFocus = holdsWindowFocus();
    // The same field shown in the window's other arrangement takes over the draft and the
    // focus: what the user typed stays on screen.
    QWidget* twin = hadFocus && tag_ && focus_ ? shownField(focus_, *tag_) : nullptr;
    if (twin && (twin == field_ || twin->window() != field_->window() || !onHandOver))
        twin = nullptr;
    if (twin)
        onHandOver(twin);
    if (onHidden)
        onHidden();
    if (!hadFocus)
        return; // a shown twin of the field (another arrangement of the window) may hold it
    if (twin) {
        FocusAfterHide::HandOver handing;
        twin->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (namesField())
        focus_->setValue(std::nullopt);
    // The window moves the focus to its resting place (FocusAfterHide) once the change is over;
    // where it has none, the hidden field must not keep it and take the typing.
    if (FocusAfterHide::watches(field_->window()))
        return;
    QPointer<FocusValueClaim> self(this);
    scheduler_.post([self] {
        if (self && self->field_->hasFocus() && !self->field_->isVisible())
            self->field_->clearFocus();
    });
}

bool FocusValueClaim::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && !event->spontaneous() && !field_->isVisible()) {
        fieldHidden();
    } else if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (focus_ && tag_)
            focus_->setValue(*tag_);
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            revealInScrollAreas(field_);
    } else if (event->type() == QEvent::FocusOut) {
        const auto& focusOut = *static_cast<QFocusEvent*>(event);
        if (!field_->isVisible()) {
            // Hidden: its draft is gone already and nothing is written.
        } else if (focusLossEndsEditing(focusOut)) {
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
