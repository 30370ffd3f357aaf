#include "simcore/vyrlog/VyrWriteback.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace {
// Rare enough that the syncs cost little, early enough that the disk never waits long.
constexpr std::uint64_t syncEvery = 8 << 20;
} // namespace

void VyrWriteback::wrote(std::size_t size) {
    std::unique_lock lock(mutex_);
    unsynced_ += size;
    if (unsynced_ < syncEvery || stopping_)
        return;
    if (!thread_.joinable()) {
        // Called from inside another library too: without a thread the final sync does it all.
        try {
            thread_ = std::thread(&VyrWriteback::run, this);
        } catch (const std::system_error&) {
            stopping_ = true;
        }
        return;
    }
    lock.unlock();
    wake_.notify_one();
}

void VyrWriteback::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || unsynced_ >= syncEvery; });
        if (stopping_)
            return;
        unsynced_ = 0;
        lock.unlock();
        int result;
        do
            result = ::fdatasync(fd_);
        while (result != 0 && errno == EINTR);
        const int code = result == 0 ? 0 : errno;
        lock.lock();
        if (code != 0 && error_ == 0)
            error_ = code;
    }
}

int VyrWriteback::finish() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    return error_;
}
