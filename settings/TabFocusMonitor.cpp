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
    if (chain_.size() < 2)
        return false;
    // The round: each entry with the controls that go with it, then the trailing controls.
    struct Stop {
        std::optional<RpcFocusField> entry;
        QWidget* widget = nullptr;
    };
    QList<Stop> round;
    for (const RpcFocusField& entry : chain_) {
        const EntryStops extra = entryStops_ ? entryStops_(entry) : EntryStops{};
        for (QWidget* widget : extra.before)
            round << Stop{std::nullopt, widget};
        round << Stop{entry, nullptr};
        for (QWidget* widget : extra.after)
            round << Stop{std::nullopt, widget};
    }
    if (trailing_)
        for (QWidget* widget : trailing_())
            round << Stop{std::nullopt, widget};
    const qsizetype total = round.size();
    QWidget* focused = QApplication::focusWidget();
    qsizetype index = -1;
    for (qsizetype i = 0; i < total && index < 0; ++i)
        if (round[i].widget && round[i].widget == focused)
            index = i;
    for (qsizetype i = 0; i < total && index < 0 && focus_->value(); ++i)
        if (round[i].entry && *round[i].entry == *focus_->value())
            index = i;
    if (index < 0)
        return false;
    // A hidden field takes no focus: the next shown entry does; with none, Tab passes on.
    for (qsizetype step = 1; step < total; ++step) {
        const qsizetype next = backward ? (index - step + total) % total : (index + step) % total;
        if (const auto& entry = round[next].entry) {
            if (isShown_ && !isShown_(*entry))
                continue;
            focus_->setValue(*entry);
            return true;
        }
        QWidget* stop = round[next].widget;
        if (!stop || !stop->isVisible() || !stop->isEnabled() ||
            !(stop->focusPolicy() & Qt::TabFocus))
            continue;
        focus_->setValue(std::nullopt);
        stop->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    return false;
}
