#pragma once

#include <QAnimationDriver>

// Drives every Qt animation in virtual time while it lives: each step is one display frame
// that lasts the given milliseconds. Like Qt's own driver it counts from its start, so an
// animation that begins after all others ended starts from its beginning.
class SteppedAnimationDriver final : public QAnimationDriver {
public:
    SteppedAnimationDriver() { install(); }
    ~SteppedAnimationDriver() override { uninstall(); }
    void step(qint64 milliseconds) {
        elapsed_ += milliseconds;
        advanceAnimation();
    }
    qint64 elapsed() const override { return elapsed_; }

protected:
    void start() override {
        elapsed_ = 0;
        QAnimationDriver::start();
    }

private:
    qint64 elapsed_ = 0;
};
