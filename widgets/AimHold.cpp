#include "widgets/AimHold.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <utility>

AimHold::AimHold(QWidget& area, QObject* parent) : QObject(parent), area_(&area) {}

AimHold::~AimHold() {
    watch(false);
}

bool AimHold::pointerOver(const QWidget& widget) {
    // As the desktop's enter and leave events tell it: a widget is under the mouse while the
    // pointer is over it or over one of its children.
    return widget.isVisible() && widget.underMouse();
}

bool AimHold::aiming() const {
    return area_ && (QApplication::mouseButtons() != Qt::NoButton || pointerOver(*area_));
}

void AimHold::request(std::function<void()> change) {
    if (!aiming()) {
        cancel();
        change();
        return;
    }
    held_ = std::move(change);
    watch(true);
}

void AimHold::cancel() {
    held_ = nullptr;
    watch(false);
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
        if (held_ && !aiming()) {
            const std::function<void()> change = std::exchange(held_, nullptr);
            watch(false);
            change();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
