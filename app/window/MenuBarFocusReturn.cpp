#include "app/window/MenuBarFocusReturn.h"

#include "widgets/CoveredControls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>

namespace MenuBarFocusReturn {

namespace {

class Watch final : public QObject {
public:
    Watch(QMainWindow& window, std::function<void()> rest)
        : QObject(&window), window_(&window), menuBar_(window.menuBar()), rest_(std::move(rest)) {
        menuBar_->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && menuBar_ && now->window() == window_ && now != menuBar_ &&
                !menuBar_->isAncestorOf(now))
                before_ = now;
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type first: the bar's own destruction passes by here while it is a QWidget only.
        if (event->type() != QEvent::FocusIn || watched != menuBar_)
            return false;
        // The reasons the menu bar takes the keyboard to be walked.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MenuBarFocusReason || reason == Qt::PopupFocusReason ||
            reason == Qt::ShortcutFocusReason)
            return false;
        // Once the focus change at hand is over.
        QMetaObject::invokeMethod(
            this, [this] { handOn(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void handOn() {
        auto* bar = qobject_cast<QMenuBar*>(menuBar_.data());
        if (!bar || !bar->hasFocus() || bar->activeAction())
            return;
        if (before_ && before_->window() == window_ && before_->isVisible() &&
            before_->isEnabled() && !CoveredControls::isCovered(before_)) {
            before_->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (rest_)
            rest_();
    }

    QPointer<QWidget> window_; // read as a QWidget for the same reason
    // A QWidget pointer: read while the bar is being destroyed, it must not be cast to a QMenuBar.
    QPointer<QWidget> menuBar_;
    QPointer<QWidget> before_;
    std::function<void()> rest_;
};

} // namespace

void install(QMainWindow& window, std::function<void()> rest) {
    new Watch(window, std::move(rest));
}

} // namespace MenuBarFocusReturn
