#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class LogCopyJob;

// Owns one document's temporary log file, "Corvane-<UUID>.vyr", readable and writable by the
// owner only: a recording that a new document logs into, or a copy of a saved log (see
// LogStorage for where each lives). The core library logs into it, the window inspects it,
// export reads it and saving copies it into the document file. It goes when the window is
// done with it (discard()); logging switched off takes back what was logged since the last
// save (revertTo(), or removeLogFile() for a document never saved).
class VyrLogBacking {
public:
    // Logs up to this size are copied at once; larger ones in the background.
    static constexpr std::int64_t defaultBackgroundCopyBytes = 16 << 20;

    // A backing whose temporary file, a new recording, starts empty.
    VyrLogBacking();
    // Stops a copy still running (without waiting for it); the file itself stays until
    // discard() or removeLogFile().
    ~VyrLogBacking();
    VyrLogBacking(const VyrLogBacking&) = delete;
    VyrLogBacking& operator=(const VyrLogBacking&) = delete;

    // A backing whose temporary file becomes a copy of sourcePath; byteCount is the source's
    // size. Fails (nullptr, with a message) only when the source cannot be read. A copy that
    // cannot be written still gives the backing, which then tells copyFailure().
    static std::shared_ptr<VyrLogBacking>
    copyOf(const QString& sourcePath, QString* error, std::int64_t* byteCount,
           std::int64_t backgroundFrom = defaultBackgroundCopyBytes);

    // A backing that takes over the recording at path (one a run left behind).
    static std::shared_ptr<VyrLogBacking> adopt(const QString& path);

    const QString& temporaryPath() const { return temporaryPath_; }

    // The background copy of a large log, running or ended; null when it was made at once.
    LogCopyJob* copyJob() const { return copyJob_.get(); }
    bool isCopying() const;
    void waitUntilCopied();
    // Why the temporary copy could not be made (e.g. "No space left on device"); empty when
    // it was.
    QString copyFailure() const;
    // The same for people: the copy, the temporary folder it was to go into (which may lie
    // on another disk than the log) and why; empty when the copy was made.
    QString copyFailureReason() const;
    // Why the logged data cannot be read for a save or an export; empty when it can (an
    // empty document after logging was switched off can).
    QString unavailableReason() const;
    // The temporary file holds logged bytes (or will, once its copy ends).
    bool holdsData() const;

    // A recording is to be logged into the file: creates it empty when it does not exist (an
    // existing file is kept). A copy back still running (revertTo()) ends first, as the new
    // recording replaces what it copies: it never names its copy over the recording, and
    // what waits for it learns of its end at once; no one waits for its thread.
    void ensureLogFile();
    // Deletes the file when it exists (the document is then empty by choice), on a thread of
    // its own after `first` (FileRelease::remove); failures are ignored.
    void removeLogFile(const std::function<void()>& first = {});
    // The document goes back to what its file holds: what was logged since the last save goes
    // and the temporary file becomes a copy of the document file at savedPath (a large one in
    // the background, as a log being opened). A document file that is empty or cannot be read
    // leaves the document empty by choice.
    void revertTo(const QString& savedPath,
                  std::int64_t backgroundFrom = defaultBackgroundCopyBytes);
    // The bytes the document holds: its temporary file's size, or a copy's whole size while
    // it is still being made.
    std::int64_t byteCount() const;
    // Nothing needs the file any more (its window closed): a running copy stops, the file goes
    // (on a thread of its own), unless it is kept for the next start.
    void discard();
    // The run ends with this recording unsaved: discard() leaves it on disk, where the next
    // start finds it.
    void keepForNextStart() { keptForNextStart_ = true; }
    // A save wrote the file's bytes into a document file; stampBefore is the file's stamp
    // (LogStorage::stamp) as the save began. When nothing was logged into the file meanwhile,
    // a run that is gone does not offer it back as unsaved.
    void noteSaved(const QByteArray& stampBefore);

private:
    explicit VyrLogBacking(QString path);
    void writeEmpty();
    // Ends a background copy still running without waiting for it; what waits for it learns of
    // its end. The copy's end is no failure of the document. Returns what waits until the copy
    // has its name when it was already being named, else nothing.
    std::function<void()> endCopy();
    // Copies the regular file open at source (of size bytes; the descriptor is taken) into the
    // temporary file, in the background from backgroundFrom bytes on.
    void copyFrom(int source, std::int64_t size, std::int64_t backgroundFrom);

    QString temporaryPath_;
    QString copyFailure_;
    bool emptyByChoice_ = false;
    bool keptForNextStart_ = false;
    std::unique_ptr<LogCopyJob> copyJob_;
};

// The value the document system keeps for one open ".vyr" document. Copies share one
// backing and with it one temporary file.
struct VyrLogDocument {
    std::shared_ptr<VyrLogBacking> backing;
    std::uint64_t changeRevision = 0;
    bool isLoadedFromFile = false;
    std::int64_t initialByteCount = 0;

    // A document of a saved log with bytes is inspected; any other one is logged into.
    bool holdsSavedLog() const { return isLoadedFromFile && initialByteCount > 0; }

    static VyrLogDocument makeNew();
    // A recording that a run left behind, taken over at path: inspected like a saved log, yet
    // in no document file.
    static VyrLogDocument recovered(const QString& path);
    // Reads a document file: its bytes go into a new temporary file (large ones in the
    // background). A file the document system cannot read gives no document and an error
    // text instead of an empty document; once read, the document always opens, even when its
    // temporary copy cannot be written.
    static std::optional<VyrLogDocument>
    read(const QString& path, QString* error,
         std::int64_t backgroundFrom = VyrLogBacking::defaultBackgroundCopyBytes);
    // Saves the temporary file's current bytes into a new file that replaces path only when
    // complete (an empty document after logging was switched off saves empty), and waits for
    // it (DocumentSave saves without waiting). Returns false with an error text, leaving path
    // as it was, when the logged data is missing or cannot be read, or the destination cannot
    // be written.
    bool writeTo(const QString& path, QString* error) const;
};
