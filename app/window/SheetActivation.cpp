#include "app/window/SheetActivation.h"

#include "core/DeferredScheduler.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace SheetActivation {

namespace {

void bringForward(QWidget* window) {
    window->raise();
    window->activateWindow();
}

// The owner takes the keyboard back when the sheet that had it closes.
class ReturnOnHide final : public QObject {
public:
    ReturnOnHide(QWidget& sheet, QWidget& owner, DeferredScheduler& scheduler)
        : QObject(&sheet), owner_(&owner), scheduler_(scheduler) {
        sheet.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The platform may have taken the activation away already: a sheet closed while no
        // other window has the keyboard had it.
        QWidget* active = QApplication::activeWindow();
        if (event->type() == QEvent::Hide && !event->spontaneous() &&
            (!active || active == watched)) {
            QPointer<QWidget> owner = owner_;
            scheduler_.post([owner] {
                if (owner && owner->isVisible())
                    bringForward(owner);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> owner_;
    DeferredScheduler& scheduler_;
};

// The sheet that took the keyboard with the latest command.
QPointer<QWidget>& keyboardSheet() {
    static QPointer<QWidget> sheet;
    return sheet;
}

// A sheet shown without the keyboard may still be activated by the window manager as it maps
// (some focus every new window, whatever the window asks). For a moment after it is shown, an
// activation that reaches it goes back to the sheet the user was in.
class HandBackActivation final : public QObject {
public:
    HandBackActivation(QWidget& sheet, DeferredScheduler& scheduler)
        : QObject(&sheet), scheduler_(scheduler) {
        sheet.installEventFilter(this);
        QPointer<HandBackActivation> self(this);
        expiry_ = scheduler_.schedule(std::chrono::milliseconds(1500), [self] {
            if (self)
                self->deleteLater();
        });
    }
    ~HandBackActivation() override { scheduler_.cancel(expiry_); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QWidget* keeper = keyboardSheet();
        if (event->type() == QEvent::WindowActivate && keeper && keeper != watched) {
            scheduler_.post([keeper = QPointer<QWidget>(keeper)] {
                if (keeper && keeper->isVisible())
                    bringForward(keeper);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    DeferredScheduler& scheduler_;
    DeferredScheduler::Token expiry_{};
};

} // namespace

void show(QWidget& sheet, QWidget& owner, bool takesKeyboard, DeferredScheduler& scheduler) {
    static const char* const watchedProperty = "corvaneSheetReturnsKeyboard";
    if (!sheet.property(watchedProperty).toBool()) {
        new ReturnOnHide(sheet, owner, scheduler);
        sheet.setProperty(watchedProperty, true);
    }
    sheet.setAttribute(Qt::WA_ShowWithoutActivating, !takesKeyboard);
    if (!sheet.isVisible())
        sheet.show();
    if (!takesKeyboard) {
        new HandBackActivation(sheet, scheduler);
        return;
    }
    keyboardSheet() = &sheet;
    bringForward(&sheet);
    // The other windows show their sheets in the same turn; this one ends in front.
    QPointer<QWidget> self(&sheet);
    scheduler.post([self] {
        if (self && self->isVisible())
            bringForward(self);
    });
}

} // namespace SheetActivation
