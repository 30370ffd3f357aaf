#include "settings/TabFocusMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

TabFocusMonitor::TabFocusMonitor(QWidget* hostView, RpcFocusBinding* focus, QObject* parent)
    : QObject(parent), hostView_(hostView), focus_(focus) {
    qApp->installEventFilter(this);
}

TabFocusMonitor::~TabFocusMonitor() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TabFocusMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && handle(watched, static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool TabFocusMonitor::handle(QObject* receiver, QKeyEvent* event) {
    // Qt reports Shift-Tab as Backtab; Control and Alt do not change the direction.
    const bool backward = event->key() == Qt::Key_Backtab ||
                          (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier));
    if (event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab)
        return false;
    if (!hostView_ || !focus_)
        return false;
    QWidget* window = hostView_->window();
    if (!window || QApplication::activeWindow() != window)
        return false;
    // The press reaches the platform window first, then the focused widget.
    if (auto* receiverWidget = qobject_cast<QWidget*>(receiver)) {
        if (receiverWidget->window() != window)
            return false;
    } else if (auto* receiverWindow = qobject_cast<QWindow*>(receiver)) {
        if (receiverWindow != window->windowHandle())
            return false;
    } else {
        return false;
    }
    const qsizetype count = chain_.size();
    if (count < 2)
        return false;
    const QList<QWidget*> trailing = trailing_ ? trailing_() : QList<QWidget*>();
    const qsizetype total = count + trailing.size();
    qsizetype index = trailing.indexOf(QApplication::focusWidget());
    if (index >= 0)
        index += count;
    else if (focus_->value())
        index = chain_.indexOf(*focus_->value());
    if (index < 0)
        return false;
    // A hidden field takes no focus: the next shown entry does; with none, Tab passes on.
    for (qsizetype step = 1; step < total; ++step) {
        const qsizetype next = backward ? (index - step + total) % total : (index + step) % total;
        if (next < count) {
            if (isShown_ && !isShown_(chain_[next]))
                continue;
            focus_->setValue(chain_[next]);
            return true;
        }
        QWidget* stop = trailing[next - count];
        if (!stop || !stop->isVisible() || !stop->isEnabled() ||
            !(stop->focusPolicy() & Qt::TabFocus))
            continue;
        focus_->setValue(std::nullopt);
        stop->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    return false;
}
