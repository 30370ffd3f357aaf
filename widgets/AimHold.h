#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Holds a change that would move controls while the user aims at them: the pointer is over the
// area the change moves, or a mouse button is down in the application. A change asked for
// while nobody aims runs at once; a held one runs as soon as the pointer leaves the area or the
// button comes up. A newer change replaces a held one (only the last state counts).
class AimHold final : public QObject {
public:
    AimHold(QWidget& area, QObject* parent);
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

    QPointer<QWidget> area_;
    std::function<void()> held_;
    bool watching_ = false;
};
