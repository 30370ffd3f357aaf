#pragma once

#include <QString>

// Freeing the blocks of a file of gigabytes takes the file system seconds, which nobody should
// wait for. These calls return at once and leave the freeing to a thread of its own; whatever
// is still to free when the process ends, the system frees as the process exits.
namespace FileRelease {

// Closes the descriptor of a file that has no name any more (unnamed, or removed).
void closeInBackground(int fd);
// Removes the file at `path`: its name goes at once. True when no file is left under the
// name (also when there was none).
bool remove(const QString& path);

} // namespace FileRelease
