#include "widgets/FirstStop.h"

#include "widgets/KeptTextPlace.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace FirstStop {

namespace {

// The style rings a focused control only in a window whose focus moved by keyboard; a window
// not yet active marks that again when its activation hands the focus in.
void markKeyboardFocus(QWidget* control) {
    control->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    control->update();
}

class MarkOnFocusIn final : public QObject {
public:
    explicit MarkOnFocusIn(QWidget* control) : QObject(control), control_(control) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == control_ && event->type() == QEvent::FocusIn) {
            markKeyboardFocus(control_);
            control_->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* control_;
};

} // namespace

void give(QWidget* control) {
    if (!control)
        return;
    if (!control->window()->isActiveWindow())
        new MarkOnFocusIn(control);
    // A field the window took the focus from comes back as the user left it.
    KeptTextPlace::giveFocus(control, Qt::TabFocusReason);
    markKeyboardFocus(control);
}

} // namespace FirstStop
