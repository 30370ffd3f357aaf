#pragma once

#include "core/DeferredScheduler.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QWidget;

// Holds a change that would move controls while the user aims at them: a mouse button is down
// in the application (a drag, wherever the pointer has gone), or the pointer rests over the
// area the change moves, for a second at most, so that what the change tells (a failure) is
// seen soon wherever the pointer is. A change asked for while nobody aims runs at once; a held
// one runs as soon as the pointer leaves the area, the button comes up or the second has
// passed with no button down. A newer change replaces a held one (only the last state counts).
class AimHold final : public QObject {
public:
    // The longest a change waits for a pointer that only rests over the area.
    static constexpr std::chrono::milliseconds restLimit{1000};

    AimHold(QWidget& area, DeferredScheduler& scheduler, QObject* parent);
    ~AimHold() override;

    void request(std::function<void()> change);
    // Drops a held change (the caller has applied the newest state itself).
    void cancel();
    bool holding() const { return bool(held_); }

    // Whether the pointer rests over the widget (or one of its children) on screen.
    static bool pointerOver(const QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool aiming() const;
    void watch(bool on);
    void restLimitPassed();
    void releaseIfNotAiming();

    QPointer<QWidget> area_;
    DeferredScheduler& scheduler_;
    std::function<void()> held_;
    bool watching_ = false;
    // Armed by the first change held; a resting pointer holds nothing once it has run.
    DeferredScheduler::Token restLimitWork_ = 0;
    bool restLimitOver_ = false;
};
