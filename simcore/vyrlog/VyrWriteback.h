// Syncs an export file on a thread of its own while the export still writes it: the disk then
// works while the export computes, and the sync that finishes the file has only the last few
// megabytes left to wait for. A failed sync is kept, because the finishing sync of the same
// open file may not report it again. Internal to the library.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

class VyrWriteback {
public:
    explicit VyrWriteback(int fd) : fd_(fd) {}
    ~VyrWriteback() { finish(); }
    VyrWriteback(const VyrWriteback&) = delete;
    VyrWriteback& operator=(const VyrWriteback&) = delete;

    // Notes `size` more bytes written to the file (from the writing thread).
    void wrote(std::size_t size);
    // Waits for a sync under way and ends the thread, before the file is synced or closed:
    // the errno of the first failed sync, 0 when none failed.
    int finish();

private:
    void run();

    const int fd_;
    std::uint64_t unsynced_ = 0; // bytes written since the last sync began; guarded by mutex_
    bool stopping_ = false;
    int error_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_; // started by the first few megabytes
};
