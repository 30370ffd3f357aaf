// A user's steps, taken from the event loop one after another, as a user acts between events.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Each step starts on a timer of its own, so a step that does not return at once (a loop run
// inside it, a question shown with exec()) does not hold back the steps after it: they go on
// inside that loop, as the user would. A step may wait until something holds; one that waits
// in vain fails the test after a bound (no timing is checked, the bound only keeps a fault from
// hanging the test) and then runs, so its checks tell what is wrong.
class UserSteps {
public:
    void then(std::function<void()> step) { when({}, "", std::move(step)); }
    void when(std::function<bool()> ready, std::string what, std::function<void()> step) {
        steps_.push_back({std::move(ready), std::move(what), std::move(step)});
    }

    // Takes every step; true once the last one ran.
    bool run(int boundMilliseconds = 20000) {
        auto state = std::make_shared<State>();
        state->steps = steps_;
        schedule(state);
        QElapsedTimer clock;
        clock.start();
        while (state->next < state->steps.size() || state->running > 0) {
            if (clock.elapsed() > boundMilliseconds)
                return false;
            QTest::qWait(2);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    }

private:
    struct Step {
        std::function<bool()> ready;
        std::string what;
        std::function<void()> act;
    };
    struct State {
        std::vector<Step> steps;
        std::size_t next = 0;
        int running = 0;
        QElapsedTimer waiting;
    };
    static constexpr int waitBoundMilliseconds = 8000;

    static void schedule(const std::shared_ptr<State>& state) {
        if (state->next >= state->steps.size())
            return;
        state->waiting.start();
        QTimer::singleShot(1, [state] { take(state); });
    }
    static void take(const std::shared_ptr<State>& state) {
        Step& step = state->steps[state->next];
        if (step.ready && !step.ready()) {
            if (state->waiting.elapsed() <= waitBoundMilliseconds) {
                QTimer::singleShot(1, [state] { take(state); });
                return;
            }
            ADD_FAILURE() << "waited in vain until " << step.what;
        }
        const auto act = step.act;
        ++state->next;
        ++state->running;
        schedule(state);
        act();
        --state->running;
    }

    std::vector<Step> steps_;
};

// Handles events, as the application's loop does, until `done` holds; false when it did not
// within the bound (which only keeps a fault from hanging the test).
inline bool processEventsUntil(const std::function<bool()>& done, int boundMilliseconds = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > boundMilliseconds)
            return false;
        QTest::qWait(2);
    }
    return true;
}
