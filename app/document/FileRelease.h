#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// Freeing the blocks of a file of gigabytes takes the file system seconds, and even taking a
// file's name away waits behind the disk's writeback; nobody should wait for either. These
// calls return at once and leave the work to threads of their own; whatever is still to free
// when the process ends, the system frees as the process exits.
namespace FileRelease {

// Closes the descriptor of a file that has no name any more (unnamed, or removed).
void closeInBackground(int fd);
// Removes the file at `path` (none there is no failure), on a thread of its own that the end
// of the program waits for (BackgroundWork); `first`, when given, runs on that thread before
// (it waits for whatever may still put a file under the name).
void remove(const QString& path, std::function<void()> first = {});
// Blocks until every removal of `path` given so far has ended: what makes a file under a name
// that was removed waits for that first, or the removal would take the new file.
void waitUntilRemoved(const QString& path);

// How many removals were given so far: a point in their order.
std::uint64_t removalsGiven();

// While it lives, waitUntilRemoved() on its thread waits only for the removals given up to
// `point`. A copy's thread holds one from the copy's start: a removal of what the copy makes,
// given while it runs, waits for the copy to end first, so the copy must not wait for it in turn.
class WaitsOnlyForRemovalsUpTo {
public:
    explicit WaitsOnlyForRemovalsUpTo(std::uint64_t point);
    ~WaitsOnlyForRemovalsUpTo();
    WaitsOnlyForRemovalsUpTo(const WaitsOnlyForRemovalsUpTo&) = delete;
    WaitsOnlyForRemovalsUpTo& operator=(const WaitsOnlyForRemovalsUpTo&) = delete;

private:
    std::uint64_t previous_;
};

// Tests put their own steps between removals, copies and new files of one name: `removing` is
// told on a removal's thread as it is about to wait for what goes first (before the name goes),
// `waiting` on a thread that begins to wait for removals (waitUntilRemoved); either may hold its
// thread. Empty functions end it.
struct Observer {
    std::function<void(const QString& path)> removing;
    std::function<void(const QString& path)> waiting;
};
void setObserverForTesting(Observer observer);

} // namespace FileRelease
