// A user's steps, taken from the event loop one after another, as a user acts between events.
#pragma once

#include "tests/support/CaseGuard.h"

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
// in vain fails the case after a bound (no timing is checked, the bound only keeps a fault from
// hanging the test). The case then ends there, as it does when a step fails fatally: no later
// step is taken (each would act on what never came), the questions and loops the steps opened
// are ended, and run() returns false.
class UserSteps {
public:
    void then(std::function<void()> step) { when({}, "", std::move(step)); }
    void when(std::function<bool()> ready, std::string what, std::function<void()> step) {
        steps_.push_back({std::move(ready), std::move(what), std::move(step)});
    }

    // Takes every step; true once the last one ran, false once the case was abandoned.
    bool run(int boundMilliseconds = 20000) {
        auto state = std::make_shared<State>();
        state->steps = steps_;
        schedule(state);
        QElapsedTimer clock;
        clock.start();
        while (!CaseGuard::isAbandoned() &&
               (state->next < state->steps.size() || state->running > 0)) {
            if (clock.elapsed() > boundMilliseconds)
                CaseGuard::abandon("the steps took longer than " +
                                   std::to_string(boundMilliseconds) + " ms");
            else
                QTest::qWait(2);
        }
        // A step still scheduled would act on the case's locals once they are gone.
        state->over = true;
        if (CaseGuard::isAbandoned())
            return false;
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
        bool over = false;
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
        if (state->over || CaseGuard::isAbandoned())
            return;
        Step& step = state->steps[state->next];
        if (step.ready && !step.ready()) {
            if (state->waiting.elapsed() <= waitBoundMilliseconds) {
                QTimer::singleShot(1, [state] { take(state); });
                return;
            }
            CaseGuard::abandon("waited in vain until " + step.what);
            return;
        }
        const auto act = step.act;
        ++state->next;
        ++state->running;
        schedule(state);
        act();
        --state->running;
        if (::testing::Test::HasFatalFailure())
            CaseGuard::abandon("a step failed");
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
