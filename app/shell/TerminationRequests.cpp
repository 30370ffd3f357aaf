/*
 * Turns ending signals into a Qt signal on the event loop. The handler only writes the signal's
 * number as a byte to a non-blocking pipe; a socket notifier on the read end wakes the loop, and
 * drain emits requested once for each byte read.
 */
#include "app/shell/TerminationRequests.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previousActions[std::size(endingSignals)];
int wakePipe[2] = {-1, -1};

// Does only a write and keeps errno, so the interrupted code sees the errno it had.
extern "C" void onEndingSignal(int signal) {
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent) {
    // Without a pipe there is no notifier and no handler is installed; the destructor then does
    // nothing.
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationRequests::drain);
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    // Once handled, the signal's default action is back: a second one ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        ::sigaction(endingSignals[i], nullptr, &previousActions[i]);
        // A signal the process was started to ignore (nohup) stays ignored.
        if (previousActions[i].sa_handler != SIG_IGN)
            ::sigaction(endingSignals[i], &action, nullptr);
    }
}

// Restores the previous actions before closing the pipe, so a late signal never writes to a closed
// descriptor.
TerminationRequests::~TerminationRequests() {
    if (!notifier_)
        return;
    for (std::size_t i = 0; i < std::size(endingSignals); ++i)
        ::sigaction(endingSignals[i], &previousActions[i], nullptr);
    delete notifier_;
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
}

// Reads until the non-blocking pipe is empty; two signals before one wake give two emissions.
void TerminationRequests::drain() {
    char bytes[16];
    for (;;) {
        const ssize_t got = ::read(wakePipe[0], bytes, sizeof bytes);
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
            emit requested(int(bytes[i]));
    }
}
