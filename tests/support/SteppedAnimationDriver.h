#pragma once

#include <QAnimationDriver>

// Drives every Qt animation in virtual time while it lives: each step is one display frame
// that lasts the given milliseconds.
class SteppedAnimationDriver final : public QAnimationDriver {
public:
    SteppedAnimationDriver() { install(); }
    ~SteppedAnimationDriver() override { uninstall(); }
    void step(qint64 milliseconds) {
        elapsed_ += milliseconds;
        advanceAnimation();
    }
    qint64 elapsed() const override { return elapsed_; }

private:
    qint64 elapsed_ = 0;
};
