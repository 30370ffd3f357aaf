#pragma once

#include <QString>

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

} // namespace FileRelease
