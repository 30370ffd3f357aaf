#include "settings/FocusValueClaim.h"

#include <QFocusEvent>
#include <QWidget>

FocusValueClaim::FocusValueClaim(QWidget* widget, RpcFocusBinding* focus, RpcFocusField tag,
                                 DeferredScheduler& scheduler)
    : QObject(widget), focus_(focus), tag_(std::move(tag)), scheduler_(scheduler) {
    widget->installEventFilter(this);
}

bool FocusValueClaim::eventFilter(QObject* watched, QEvent* event) {
    if (!focus_)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        focus_->setValue(tag_);
    } else if (event->type() == QEvent::FocusOut &&
               focusLossEndsEditing(static_cast<QFocusEvent*>(event)->reason())) {
        QPointer<RpcFocusBinding> focus = focus_;
        const RpcFocusField tag = tag_;
        scheduler_.post([focus, tag] {
            if (focus && focus->holds(tag))
                focus->setValue(std::nullopt);
        });
    }
    return QObject::eventFilter(watched, event);
}
