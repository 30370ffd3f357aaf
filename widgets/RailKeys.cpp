#include "widgets/RailKeys.h"

#include "widgets/CoveredControls.h"
#include "widgets/GraphControls.h"
#include "widgets/KeyboardContextMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

// Brings the rail's stop up to date for a Tab pressed in the rail's window, before the window's
// own Tab chain serves it.
class RailKeys::TabWatch final : public QObject {
public:
    explicit TabWatch(RailKeys* keys) : QObject(keys), keys_(keys) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !isTab(*static_cast<QKeyEvent*>(event)))
            return false;
        // The press reaches the platform window first, then the focused widget.
        const QWidget* window = keys_->rail_->window();
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == window)
            keys_->updateStop();
        else if (watched == window->windowHandle())
            keys_->updateStop();
        return false;
    }

private:
    RailKeys* keys_;
};

RailKeys::RailKeys(QWidget* rail, QList<QWidget*> controls,
                   std::function<void(const QPoint&)> openMenu)
    : QObject(rail), rail_(rail) {
    for (QWidget* control : controls) {
        controls_ << control;
        // Only the stop takes Tab; a click leaves the focus where it was.
        control->setFocusPolicy(Qt::NoFocus);
        control->installEventFilter(this);
        if (openMenu)
            KeyboardContextMenu::install(control, openMenu);
    }
    if (auto* fading = qobject_cast<FadingGraphControlPane*>(rail_))
        fading->setReachableByKeyboard();
    // Which control takes Tab also follows what covers the rail (the log pane sliding over the
    // plots): it is brought up to date as a Tab in the window is about to be served.
    new TabWatch(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && controls_.contains(now)) {
            current_ = now;
            updateStop();
        }
    });
    updateStop();
}

QList<QWidget*> RailKeys::reachable() const {
    QList<QWidget*> shown;
    for (const QPointer<QWidget>& control : controls_)
        if (control && control->isVisibleTo(rail_) && control->isEnabled() &&
            !CoveredControls::isCovered(control))
            shown << control;
    return shown;
}

QWidget* RailKeys::chooseStop() const {
    const QList<QWidget*> shown = reachable();
    if (current_ && shown.contains(current_.data()))
        return current_;
    return shown.isEmpty() ? nullptr : shown.front();
}

QWidget* RailKeys::stop() {
    updateStop();
    return chooseStop();
}

bool RailKeys::isTab(const QKeyEvent& key) {
    // The Tab that Qt moves the focus with: Control and Alt leave it to the window.
    return (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) &&
           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

void RailKeys::updateStop() {
    QWidget* tabStop = chooseStop();
    for (const QPointer<QWidget>& control : controls_)
        if (control)
            control->setFocusPolicy(control == tabStop ? Qt::TabFocus : Qt::NoFocus);
}

void RailKeys::move(QWidget* from, int step) {
    const QList<QWidget*> shown = reachable();
    if (shown.isEmpty())
        return;
    const qsizetype index = shown.indexOf(from);
    const qsizetype count = shown.size();
    const qsizetype next = index < 0 ? 0 : (index + step + count) % count;
    // A keyboard reason, so the control shows its focus ring.
    shown[next]->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

bool RailKeys::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (key.modifiers() & ~Qt::KeypadModifier)
            return false;
        int step = 0;
        if (key.key() == Qt::Key_Left || key.key() == Qt::Key_Up)
            step = -1;
        else if (key.key() == Qt::Key_Right || key.key() == Qt::Key_Down)
            step = 1;
        if (step == 0)
            return false;
        move(qobject_cast<QWidget*>(watched), step);
        return true;
    }
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::EnabledChange:
        // Which control takes Tab follows what the rail shows (Offset and Labels give way to
        // Log X and Log Y in a spectrum).
        updateStop();
        break;
    default:
        break;
    }
    return false;
}
