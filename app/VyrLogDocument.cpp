/*
 * Keeps each open document's bytes in its own temporary file, separate from the document file. A
 * new document starts with an empty one, reading a file copies its bytes into it, and saving
 * copies it back out through QSaveFile. VyrLogBacking fixes the temporary path once, at
 * construction, from a fresh UUID. VyrLogDocument holds the backing by shared_ptr and records
 * whether it came from a file and how many bytes were read. copyFileContents is the chunked copy
 * that saving shares.
 */
#include "app/VyrLogDocument.h"

#include "core/CorvaneConsole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cstdio>

namespace {

// Both copy loops read at most 1 MiB (1,048,576 bytes) at a time; a 2.5 MiB file takes three reads
// plus a final zero-byte read that ends the loop.
constexpr qint64 chunkSize = 1 << 20;
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

// The caller opens the destination and commits or cancels it. After a failure the destination may
// already hold some bytes, and byteCount is written only on success.
bool copyFileContents(const QString& sourcePath, QIODevice& destination, QString* error,
                      std::int64_t* byteCount) {
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = source.errorString();
        return false;
    }
    QByteArray buffer;
    buffer.resize(chunkSize);
    std::int64_t total = 0;
    for (;;) {
        const qint64 got = source.read(buffer.data(), chunkSize);
        if (got < 0) {
            if (error)
                *error = source.errorString();
            return false;
        }
        if (got == 0)
            break;
        // A short write counts as a failure, just like an error.
        if (destination.write(buffer.constData(), got) != got) {
            if (error)
                *error = destination.errorString();
            return false;
        }
        total += got;
    }
    if (byteCount)
        *byteCount = total;
    return true;
}

QString VyrLogBacking::makeTemporaryPath() {
    // Each call makes a new UUID, so each backing gets its own file name.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return QDir(QDir::tempPath())
        .filePath(QStringLiteral("Corvane-") + uuid + QStringLiteral(".vyr"));
}

// Only fixes the path and touches no file, so copyOf can fill the file itself; the public
// constructor below creates it empty.
VyrLogBacking::VyrLogBacking(Tag) : temporaryPath_(makeTemporaryPath()) {}

VyrLogBacking::VyrLogBacking() : VyrLogBacking(Tag{}) {
    writeEmpty();
    if (CorvaneConsole::isDebugEnabled())
        std::fprintf(stderr, "[Corvane] document temporary log: %s\n",
                     QFile::encodeName(temporaryPath_).constData());
}

std::shared_ptr<VyrLogBacking> VyrLogBacking::copyOf(const QString& sourcePath, QString* error,
                                                     std::int64_t* byteCount) {
    // std::make_shared cannot reach the private Tag constructor, so the object is made with new.
    auto backing = std::shared_ptr<VyrLogBacking>(new VyrLogBacking(Tag{}));
    std::int64_t total = 0;
    if (QFileInfo(sourcePath).isDir()) {
        // A folder has no regular-file contents: the document starts empty.
        backing->writeEmpty();
    } else {
        QFile source(sourcePath);
        if (!source.open(QIODevice::ReadOnly)) {
            if (error)
                *error = source.errorString();
            return nullptr;
        }
        // Only the source must be readable: a temporary copy that cannot be written leaves
        // the document open with whatever is on disk, like every other temporary-file failure.
        QSaveFile out(backing->temporaryPath_);
        // If the temporary file cannot be opened, the loop still reads the whole source, so a read
        // error still fails and the count still covers every source byte.
        bool writing = out.open(QIODevice::WriteOnly);
        if (writing)
            out.setPermissions(ownerOnly);
        QByteArray buffer;
        buffer.resize(chunkSize);
        for (;;) {
            const qint64 got = source.read(buffer.data(), chunkSize);
            if (got < 0) {
                if (error)
                    *error = source.errorString();
                if (writing)
                    out.cancelWriting();
                return nullptr;
            }
            if (got == 0)
                break;
            // Counted before the write, so after a failed write the total still reflects the
            // source rather than what reached the temporary file.
            total += got;
            if (writing && out.write(buffer.constData(), got) != got) {
                out.cancelWriting();
                writing = false;
            }
        }
        // Permissions are set again on the file left at the temporary path once the commit has
        // replaced it.
        if (writing && out.commit())
            QFile::setPermissions(backing->temporaryPath_, ownerOnly);
    }
    if (byteCount)
        *byteCount = total;
    if (CorvaneConsole::isDebugEnabled())
        std::fprintf(stderr, "[Corvane] document temporary log: %s\n",
                     QFile::encodeName(backing->temporaryPath_).constData());
    return backing;
}

// Truncate empties a file that already exists; an open failure is ignored, and the file closes
// when the QFile goes out of scope.
void VyrLogBacking::writeEmpty() const {
    QFile file(temporaryPath_);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.setPermissions(ownerOnly);
}

void VyrLogBacking::ensureLogFile() const {
    if (!QFileInfo::exists(temporaryPath_))
        writeEmpty();
}

void VyrLogBacking::removeLogFile() const {
    if (QFileInfo::exists(temporaryPath_))
        QFile::remove(temporaryPath_);
}

VyrLogDocument VyrLogDocument::makeNew() {
    VyrLogDocument document;
    // The public constructor creates the empty temporary file right away.
    document.backing = std::make_shared<VyrLogBacking>();
    return document;
}

std::optional<VyrLogDocument> VyrLogDocument::read(const QString& path, QString* error) {
    std::int64_t count = 0;
    // For a folder the count stays 0, so holdsSavedLog() is false and the document is treated as
    // one to log into.
    auto backing = VyrLogBacking::copyOf(path, error, &count);
    if (!backing)
        return std::nullopt;
    VyrLogDocument document;
    document.backing = std::move(backing);
    document.isLoadedFromFile = true;
    document.initialByteCount = count;
    return document;
}

bool VyrLogDocument::writeTo(const QString& path, QString* error) const {
    // QSaveFile writes to a file of its own and replaces path only on commit, so any early return
    // leaves path untouched.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    std::int64_t count = 0;
    // With no backing, or no temporary file on disk, nothing is copied and the commit writes an
    // empty file (count 0).
    const QString source = backing ? backing->temporaryPath() : QString();
    if (!source.isEmpty() && QFileInfo::exists(source)) {
        if (!copyFileContents(source, out, error, &count)) {
            out.cancelWriting();
            return false;
        }
    }
    if (CorvaneConsole::isDebugEnabled())
        std::fprintf(stderr, "[Corvane] saving %lld byte(s) from %s\n",
                     static_cast<long long>(count), QFile::encodeName(source).constData());
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}
