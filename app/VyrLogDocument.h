#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// Owns one document's temporary log file: "Corvane-<UUID>.vyr" in the temporary directory,
// readable and writable by the owner only. The core library logs into it, the window
// inspects it, export reads it and saving copies it into the document file. The file stays
// on disk when the backing goes away; only removeLogFile() deletes it.
class VyrLogBacking {
public:
    // A backing whose temporary file starts empty.
    VyrLogBacking();
    // A backing whose temporary file starts as a copy of sourcePath (copied in chunks);
    // byteCount is the number of bytes read. Fails (nullptr, with a message) only when the
    // source cannot be read; a temporary file that cannot be written is left as it is and
    // the backing is still made.
    static std::shared_ptr<VyrLogBacking> copyOf(const QString& sourcePath, QString* error,
                                                 std::int64_t* byteCount);

    const QString& temporaryPath() const { return temporaryPath_; }

    // Creates the file empty when it does not exist; an existing file is kept.
    void ensureLogFile() const;
    // Deletes the file when it exists; failures are ignored.
    void removeLogFile() const;

private:
    struct Tag {};
    explicit VyrLogBacking(Tag);
    static QString makeTemporaryPath();
    void writeEmpty() const;

    QString temporaryPath_;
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
    // Reads a document file: its bytes go into a new temporary file. A file the document
    // system cannot read gives no document and an error text instead of an empty document;
    // once read, the document always opens, even when its temporary copy cannot be written.
    static std::optional<VyrLogDocument> read(const QString& path, QString* error);
    // Saves the temporary file's current bytes into path atomically (a missing temporary
    // file saves an empty document). Returns false with an error text when reading the
    // temporary file or writing the destination fails; path is then left as it was.
    bool writeTo(const QString& path, QString* error) const;
};

// Copies a file in chunks into an already opened device; false with an error on failure.
bool copyFileContents(const QString& sourcePath, class QIODevice& destination, QString* error,
                      std::int64_t* byteCount = nullptr);
