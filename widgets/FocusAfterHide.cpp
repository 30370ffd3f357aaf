#include "widgets/FocusAfterHide.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace FocusAfterHide {

namespace {
int handOvers = 0;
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
    QPointer<QWidget> watched(content);
    const auto rescue = [watched, rest = std::move(rest)] {
        if (watched && rest)
            rest();
    };
    // Qt hands the focus of a control being hidden to the next control of the chain; a focus
    // that left a control now hidden is moved on to rest instead. Where Qt leaves it nowhere
    // (a control torn down, which must not be looked at now) the window's focus is checked once
    // the event at hand is over.
    QObject::connect(
        qApp, &QApplication::focusChanged, content, [watched, rescue](QWidget* old, QWidget* now) {
            if (!watched || HandOver::active())
                return;
            QWidget* top = watched->window();
            if (!now) {
                QMetaObject::invokeMethod(
                    watched.data(),
                    [watched, rescue] {
                        QWidget* window = watched ? watched->window() : nullptr;
                        if (!window || !window->isVisible() || !window->isActiveWindow())
                            return;
                        QWidget* focus = window->focusWidget();
                        if (!focus || !focus->isVisible())
                            rescue();
                    },
                    Qt::QueuedConnection);
                return;
            }
            if (!old || now->window() != top || old->window() != top || !top->isVisible() ||
                old->isVisible())
                return;
            rescue();
        });
}

} // namespace FocusAfterHide
