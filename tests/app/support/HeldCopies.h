// Copies of logs (a large save's, a large log's being opened) held on their threads until a test
// lets each go, so that a step can act while one runs.
#pragma once

#include "app/document/LogFileCopy.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <sys/stat.h>
#include <vector>

// Holds each copy on a thread of its own (a save's), in the order the copies begin, until the test
// lets it go. A copy let go says how far it got and ends at once, and the test waits for its thread
// to end: its progress and its end then reach the main thread together, the end queued right behind
// the progress (as on a busy main thread).
class HeldCopies {
public:
    // A failing copy ends as on a full disk, once let go.
    explicit HeldCopies(int count, bool failing = false) : copies_(std::size_t(count)) {
        LogFileCopy::setTransferForTesting(
            [this, failing](int source, int target,
                            const LogFileCopy::Progress& progress) -> LogFileCopy::Result {
                // A small log opened is copied at once, on the main thread.
                if (QThread::currentThread() == QCoreApplication::instance()->thread())
                    return LogFileCopy::transfer(source, target, progress);
                Copy& copy = copies_.at(std::size_t(started_++));
                // The copy's thread is one of its own: its end shows as its objects go.
                static thread_local ThreadEnd threadEnd;
                threadEnd.ended = &copy.threadEnded;
                copy.begun = true;
                // Only so that a fault cannot hang the test: the steps let every copy go.
                copy.go.wait_for(std::chrono::seconds(30));
                struct stat st {};
                ::fstat(source, &st);
                if (progress)
                    progress(st.st_size / 2);
                if (failing)
                    return {false, qt_error_string(ENOSPC), 0};
                return LogFileCopy::transfer(source, target, progress);
            });
    }
    ~HeldCopies() {
        for (Copy& copy : copies_)
            letGo(copy);
        for (Copy& copy : copies_)
            if (copy.begun && !copy.ended)
                copy.threadGone.wait();
        LogFileCopy::setTransferForTesting({});
    }

    bool begun(int index) const { return copies_.at(std::size_t(index)).begun; }
    // Lets the copy go and waits until its thread ended.
    void finish(int index) {
        Copy& copy = copies_.at(std::size_t(index));
        letGo(copy);
        copy.threadGone.wait();
        copy.ended = true;
    }

private:
    struct Copy {
        std::promise<void> release;
        std::shared_future<void> go = release.get_future().share();
        bool released = false;
        bool ended = false;
        std::atomic<bool> begun = false;
        std::promise<void> threadEnded;
        std::shared_future<void> threadGone = threadEnded.get_future().share();
    };
    struct ThreadEnd {
        std::promise<void>* ended = nullptr;
        ~ThreadEnd() {
            if (ended)
                ended->set_value();
        }
    };
    static void letGo(Copy& copy) {
        if (!copy.released) {
            copy.released = true;
            copy.release.set_value();
        }
    }

    std::vector<Copy> copies_;
    std::atomic<int> started_ = 0;
};
