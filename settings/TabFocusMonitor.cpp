#include "settings/TabFocusMonitor.h"

#include "widgets/CoveredControls.h"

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
    const QList<Stop> stops = round();
    const qsizetype total = stops.size();
    QWidget* focused = QApplication::focusWidget();
    qsizetype index = -1;
    for (qsizetype i = 0; i < total && index < 0; ++i)
        if (stops[i].widget && stops[i].widget == focused)
            index = i;
    for (qsizetype i = 0; i < total && index < 0 && focus_->value(); ++i)
        if (stops[i].entry && *stops[i].entry == *focus_->value())
            index = i;
    if (index < 0)
        return false;
    // A hidden or covered field takes no focus: the next one shown does; with none, Tab passes
    // on.
    for (qsizetype step = 1; step < total; ++step) {
        const qsizetype next = backward ? (index - step + total) % total : (index + step) % total;
        if (const auto& entry = stops[next].entry) {
            if (!entryReachable(*entry))
                continue;
            focus_->setValue(*entry);
            return true;
        }
        QWidget* stop = stops[next].widget;
        if (!controlReachable(stop))
            continue;
        focus_->setValue(std::nullopt);
        stop->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    return false;
}

QList<TabFocusMonitor::Stop> TabFocusMonitor::round() const {
    // Each entry with the controls that go with it, then the trailing controls.
    QList<Stop> stops;
    for (const RpcFocusField& entry : chain_) {
        const EntryStops extra = entryStops_ ? entryStops_(entry) : EntryStops{};
        for (QWidget* widget : extra.before)
            stops << Stop{std::nullopt, widget};
        stops << Stop{entry, nullptr};
        for (QWidget* widget : extra.after)
            stops << Stop{std::nullopt, widget};
    }
    if (trailing_)
        for (QWidget* widget : trailing_())
            stops << Stop{std::nullopt, widget};
    return stops;
}

bool TabFocusMonitor::entryReachable(const RpcFocusField& entry) const {
    if (!fieldOf_)
        return true;
    return controlReachable(fieldOf_(entry));
}

// A disabled control (a greyed button or switch of a device that is gone, a read-only
// setting's field) would keep the focus where it was, silent and unseen: it is no stop.
bool TabFocusMonitor::controlReachable(const QWidget* control) {
    return control && control->isVisible() && control->isEnabled() &&
           (control->focusPolicy() & Qt::TabFocus) && !CoveredControls::isCovered(control);
}

QWidget* TabFocusMonitor::firstStop() const {
    for (const Stop& stop : round()) {
        if (stop.entry) {
            if (QWidget* field = fieldOf_ ? fieldOf_(*stop.entry) : nullptr;
                controlReachable(field))
                return field;
        } else if (controlReachable(stop.widget)) {
            return stop.widget;
        }
    }
    return nullptr;
}
