#include "widgets/AimHold.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <utility>

AimHold::AimHold(QWidget& area, DeferredScheduler& scheduler, QObject* parent)
    : QObject(parent), area_(&area), scheduler_(scheduler) {}

AimHold::~AimHold() {
    cancel();
}

bool AimHold::pointerOver(const QWidget& widget) {
    // As the desktop's enter and leave events tell it: a widget is under the mouse while the
    // pointer is over it or over one of its children.
    return widget.isVisible() && widget.underMouse();
}

bool AimHold::aiming() const {
    if (!area_)
        return false;
    // A drag holds whatever time it takes and wherever it goes: nothing moves under it.
    if (QApplication::mouseButtons() != Qt::NoButton)
        return true;
    return !restLimitOver_ && pointerOver(*area_);
}

void AimHold::request(std::function<void()> change) {
    if (!aiming()) {
        // Whatever was held is older than this change.
        cancel();
        change();
        return;
    }
    held_ = std::move(change);
    watch(true);
    // Counted from the first change held: newer ones do not put the second off.
    if (!restLimitWork_ && !restLimitOver_) {
        QPointer<AimHold> self(this);
        restLimitWork_ = scheduler_.schedule(restLimit, [self] {
            if (self)
                self->restLimitPassed();
        });
    }
}

void AimHold::cancel() {
    held_ = nullptr;
    watch(false);
    if (restLimitWork_)
        scheduler_.cancel(std::exchange(restLimitWork_, 0));
    restLimitOver_ = false;
}

void AimHold::restLimitPassed() {
    restLimitWork_ = 0;
    restLimitOver_ = true;
    releaseIfNotAiming();
}

void AimHold::releaseIfNotAiming() {
    if (!held_ || aiming())
        return;
    const std::function<void()> change = std::exchange(held_, nullptr);
    cancel();
    change();
}

void AimHold::watch(bool on) {
    if (on == watching_ || !qApp)
        return;
    watching_ = on;
    // Only while a change is held: the pointer's moves and the buttons of the whole
    // application tell when the user has stopped aiming.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool AimHold::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Leave:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        releaseIfNotAiming();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
