#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// Copying a log into a document's temporary file, and from there into the document's file. The file
// appears under its name only once the copy is complete, so a failed or interrupted copy leaves
// nothing behind.
namespace LogFileCopy {

struct Result {
    bool ok = false;
    QString error; // the system's reason, e.g. "No space left on device"
    std::int64_t bytes = 0;
};

// Called with the bytes copied so far; false stops the copy.
using Progress = std::function<bool(std::int64_t copied)>;

// Takes a step of the copy that cannot be taken back (giving the copy its name) unless the copy
// was stopped meanwhile: false, without taking it, then.
using Gate = std::function<bool(const std::function<void()>& step)>;

// Moves the bytes of source (from its start) to destination (both open descriptors): a
// copy-on-write clone where the file system offers one, else an in-kernel copy, else reads
// and writes; what it wrote goes on the disk every few tens of megabytes as it goes.
using Transfer = std::function<Result(int source, int destination, const Progress& progress)>;
Result transfer(int source, int destination, const Progress& progress);

// The transfer copies use; tests put one in that fails like a full disk. Empty restores the
// real one.
void setTransferForTesting(Transfer transfer);

// Puts what was written to a file on the disk: 0, or the system's error code.
using Sync = std::function<int(int fd)>;
// The sync that ends a save; tests put one in that fails like a failing disk. Empty restores
// the real one.
void setSyncForTesting(Sync sync);

// Copies source into a new owner-only file at destinationPath, which gets its name through the
// gate (once a removal of a file of that name given earlier has ended, see FileRelease).
Result copyInto(int source, const QString& destinationPath, const Progress& progress = {},
                const Gate& gate = {});

// Writes source (from its start) into destination, an open file that a save replaces its
// document with, and puts it on the disk: a disk that fills up only when the bytes are
// written back says so here, not after the file replaced the document.
Result saveInto(int source, int destination, const Progress& progress = {});

} // namespace LogFileCopy
