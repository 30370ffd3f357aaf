#include "widgets/FocusAfterHide.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace FocusAfterHide {

namespace {

int handOvers = 0;

// A control that still holds the focus but no longer takes it: hidden itself or with what holds
// it, or disabled (a button whose work is done, a control whose device is gone).
bool gone(const QWidget& focus) {
    return !focus.isVisible() || !focus.isEnabled();
}

// One watched window: where its focus rests, and whether a look at its focus is on its way.
class Watch final : public QObject {
public:
    Watch(QWidget* content, std::function<void()> rest)
        : QObject(content), content_(content), rest_(std::move(rest)) {
        all().push_back(this);
        if (QWidget* top = window())
            top->installEventFilter(this);
        // A control torn down with the focus leaves it nowhere (and must not be looked at now).
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (!now && !HandOver::active())
                checkOnceChangeIsOver();
        });
    }
    ~Watch() override { std::erase(all(), this); }

    static std::vector<Watch*>& all() {
        static std::vector<Watch*> watches; // main thread only
        return watches;
    }
    static Watch* of(const QWidget* window) {
        const auto found = std::find_if(all().begin(), all().end(),
                                        [window](Watch* w) { return w->window() == window; });
        return found == all().end() ? nullptr : *found;
    }

    QWidget* window() const { return content_ ? content_->window() : nullptr; }

    // Qt hides a change's parts one after another and hands the focus on with each; where it
    // rests is decided once the change is done, when what stays shown is known.
    void checkOnceChangeIsOver() {
        if (checkPending_)
            return;
        checkPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                checkPending_ = false;
                check();
            },
            Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window activated with its focus on a control hidden meanwhile (while another window
        // was in front) would hand it to the next control of the chain: it rests instead, before
        // the window gives the focus out.
        if (event->type() == QEvent::WindowActivate && watched == window()) {
            QWidget* focus = window()->focusWidget();
            if (focus && gone(*focus) && rest_)
                rest_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void check() {
        QWidget* top = window();
        if (!top || !top->isVisible() || !top->isActiveWindow() || !rest_)
            return;
        QWidget* focus = top->focusWidget();
        if (!focus || gone(*focus))
            rest_();
    }

    QPointer<QWidget> content_;
    std::function<void()> rest_;
    bool checkPending_ = false;
};

} // namespace

HandOver::HandOver() {
    ++handOvers;
}

HandOver::~HandOver() {
    --handOvers;
}

bool HandOver::active() {
    return handOvers > 0;
}

void install(QWidget* content, std::function<void()> rest) {
    new Watch(content, std::move(rest));
}

bool watches(const QWidget* window) {
    return window && Watch::of(window);
}

bool holdHandOver(QWidget& window) {
    Watch* watch = Watch::of(&window);
    QWidget* focus = window.focusWidget();
    if (!watch || !focus || !gone(*focus) || HandOver::active())
        return false;
    watch->checkOnceChangeIsOver();
    return true;
}

} // namespace FocusAfterHide
