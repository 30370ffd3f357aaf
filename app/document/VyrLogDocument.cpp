#include "app/document/VyrLogDocument.h"

#include "app/document/DocumentSave.h"
#include "app/document/FileRelease.h"
#include "app/document/LogCopyJob.h"
#include "app/document/LogFileCopy.h"
#include "app/document/LogStorage.h"
#include "core/CorvaneConsole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void debugTemporaryPath(const QString& path) {
    if (CorvaneConsole::isDebugEnabled())
        std::fprintf(stderr, "[Corvane] document temporary log: %s\n",
                     QFile::encodeName(path).constData());
}

} // namespace

VyrLogBacking::VyrLogBacking(QString path) : temporaryPath_(std::move(path)) {}

VyrLogBacking::VyrLogBacking() : VyrLogBacking(LogStorage::newRecordingPath()) {
    writeEmpty();
    debugTemporaryPath(temporaryPath_);
}

std::shared_ptr<VyrLogBacking> VyrLogBacking::adopt(const QString& path) {
    return std::shared_ptr<VyrLogBacking>(new VyrLogBacking(path));
}

VyrLogBacking::~VyrLogBacking() = default;

std::shared_ptr<VyrLogBacking> VyrLogBacking::copyOf(const QString& sourcePath, QString* error,
                                                     std::int64_t* byteCount,
                                                     std::int64_t backgroundFrom) {
    std::shared_ptr<VyrLogBacking> backing;
    std::int64_t size = 0;
    if (QFileInfo(sourcePath).isDir()) {
        // A folder has no regular-file contents: the document starts empty, to log into.
        backing.reset(new VyrLogBacking(LogStorage::newRecordingPath()));
        backing->writeEmpty();
    } else {
        const int source = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (source < 0 || ::fstat(source, &st) != 0) {
            if (error)
                *error = qt_error_string(errno);
            if (source >= 0)
                ::close(source);
            return nullptr;
        }
        size = st.st_size;
        // An empty document is logged into: its file is a recording.
        const bool empty = S_ISREG(st.st_mode) && size == 0;
        backing.reset(
            new VyrLogBacking(empty ? LogStorage::newRecordingPath() : LogStorage::newCopyPath()));
        if (S_ISREG(st.st_mode)) {
            backing->copyFrom(source, size, backgroundFrom);
        } else {
            const LogFileCopy::Result copied =
                LogFileCopy::copyInto(source, backing->temporaryPath_);
            ::close(source);
            if (!copied.ok)
                backing->copyFailure_ = copied.error;
            // A source that is no regular file tells its size only by being read.
            if (copied.ok)
                size = copied.bytes;
        }
    }
    if (byteCount)
        *byteCount = size;
    debugTemporaryPath(backing->temporaryPath_);
    return backing;
}

void VyrLogBacking::copyFrom(int source, std::int64_t size, std::int64_t backgroundFrom) {
    if (size >= backgroundFrom && size > 0) {
        // A copy of a saved log is nothing a later start needs to offer back: marked so on the
        // copy's own thread, as the copy's files are all handled there.
        copyJob_ = std::make_unique<LogCopyJob>(
            source, size,
            [path = temporaryPath_](int from, const LogFileCopy::Progress& progress,
                                    const LogFileCopy::Gate& gate) {
                LogFileCopy::Result copied = LogFileCopy::copyInto(from, path, progress, gate);
                if (copied.ok)
                    LogStorage::markSaved(path, LogStorage::stamp(path));
                return copied;
            });
        LogCopyJob* job = copyJob_.get();
        // The job is the backing's own, so it never outlives the backing it reports to.
        QObject::connect(job, &LogCopyJob::finished, job, [this, job] {
            if (!job->result().ok)
                copyFailure_ = job->result().error;
        });
        job->start();
        return;
    }
    const LogFileCopy::Result copied = LogFileCopy::copyInto(source, temporaryPath_);
    ::close(source);
    if (!copied.ok)
        copyFailure_ = copied.error;
    else // a copy of a saved log is nothing a later start needs to offer back
        LogStorage::markSaved(temporaryPath_, LogStorage::stamp(temporaryPath_));
}

bool VyrLogBacking::isCopying() const {
    return copyJob_ && copyJob_->isRunning();
}

void VyrLogBacking::waitUntilCopied() {
    if (copyJob_)
        copyJob_->waitUntilFinished();
}

QString VyrLogBacking::copyFailure() const {
    return copyFailure_;
}

QString VyrLogBacking::copyFailureReason() const {
    if (copyFailure_.isEmpty())
        return {};
    // The run's own folder sits in the temporary folder the user knows of.
    const QString folder = QFileInfo(QFileInfo(temporaryPath_).absolutePath()).absolutePath();
    return QStringLiteral("The log could not be copied into the temporary folder %1: %2")
        .arg(QDir::toNativeSeparators(folder), copyFailure_);
}

QString VyrLogBacking::unavailableReason() const {
    if (isCopying())
        return {};
    if (!copyFailure_.isEmpty())
        return copyFailureReason();
    if (!emptyByChoice_ && !QFileInfo::exists(temporaryPath_))
        return QStringLiteral("The logged data is no longer in the temporary folder.");
    return {};
}

bool VyrLogBacking::holdsData() const {
    if (isCopying())
        return copyJob_->size() > 0;
    // A file given up may still be on its way out.
    return !emptyByChoice_ && QFileInfo(temporaryPath_).size() > 0;
}

void VyrLogBacking::writeEmpty() {
    QFile file(temporaryPath_);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.setPermissions(ownerOnly);
}

void VyrLogBacking::ensureLogFile() {
    // A copy back stopped before it named its copy leaves nothing under the name; one that was
    // naming it leaves the copy, which goes once named: a save that began from it reads on
    // from its own descriptor, while the recording starts in a file of its own.
    // Its mark goes after it, as the copy marks what it named.
    const std::function<void()> named = endCopy();
    if (named)
        FileRelease::remove(temporaryPath_, named);
    // A copy back that failed earlier is no failure of the new recording, and what it logs is
    // not saved.
    copyFailure_.clear();
    LogStorage::clearSaved(temporaryPath_, named);
    emptyByChoice_ = false;
    // The recording must not be taken by a removal of the file before it: only logging
    // switched on again right after it went off finds one still under way.
    FileRelease::waitUntilRemoved(temporaryPath_);
    if (!QFileInfo::exists(temporaryPath_))
        writeEmpty();
}

std::function<void()> VyrLogBacking::endCopy() {
    LogCopyJob* job = copyJob_.get();
    if (!job || !job->isRunning())
        return {};
    QObject::disconnect(job, &LogCopyJob::finished, job, nullptr);
    const bool beforeNaming = job->stop();
    std::function<void()> named = beforeNaming ? std::function<void()>() : job->endWaiter();
    job->endNow();
    copyJob_.reset();
    copyFailure_.clear();
    return named;
}

void VyrLogBacking::removeLogFile(const std::function<void()>& first) {
    emptyByChoice_ = true;
    LogStorage::clearSaved(temporaryPath_, first);
    FileRelease::remove(temporaryPath_, first);
}

void VyrLogBacking::noteSaved(const QByteArray& stampBefore) {
    if (!stampBefore.isEmpty() && LogStorage::stamp(temporaryPath_) == stampBefore)
        LogStorage::markSaved(temporaryPath_, stampBefore);
}

void VyrLogBacking::revertTo(const QString& savedPath, std::int64_t backgroundFrom) {
    // A copy still running stops; what it named goes with the file.
    const std::function<void()> named = endCopy();
    copyJob_.reset();
    copyFailure_.clear();
    // The core may still be writing the old file: it goes on writing a file without a name.
    removeLogFile(named);
    const int source = ::open(QFile::encodeName(savedPath).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (source < 0 || ::fstat(source, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        if (source >= 0)
            ::close(source);
        return;
    }
    emptyByChoice_ = false;
    copyFrom(source, st.st_size, backgroundFrom);
}

std::int64_t VyrLogBacking::byteCount() const {
    if (isCopying())
        return copyJob_->size();
    return emptyByChoice_ ? 0 : QFileInfo(temporaryPath_).size();
}

void VyrLogBacking::discard() {
    // Stopping the copy leaves nothing of it; a finished copy, or one that was being named as
    // it stopped, is removed with the file.
    std::function<void()> named;
    if (copyJob_ && !copyJob_->stop())
        named = copyJob_->endWaiter();
    copyJob_.reset();
    if (!keptForNextStart_)
        removeLogFile(named);
}

VyrLogDocument VyrLogDocument::makeNew() {
    VyrLogDocument document;
    document.backing = std::make_shared<VyrLogBacking>();
    return document;
}

VyrLogDocument VyrLogDocument::recovered(const QString& path) {
    VyrLogDocument document;
    document.backing = VyrLogBacking::adopt(path);
    document.isLoadedFromFile = true;
    document.initialByteCount = QFileInfo(path).size();
    return document;
}

std::optional<VyrLogDocument> VyrLogDocument::read(const QString& path, QString* error,
                                                   std::int64_t backgroundFrom) {
    std::int64_t count = 0;
    auto backing = VyrLogBacking::copyOf(path, error, &count, backgroundFrom);
    if (!backing)
        return std::nullopt;
    VyrLogDocument document;
    document.backing = std::move(backing);
    document.isLoadedFromFile = true;
    document.initialByteCount = count;
    return document;
}

bool VyrLogDocument::writeTo(const QString& path, QString* error) const {
    DocumentSave save(backing, path);
    save.start();
    save.waitUntilFinished();
    if (!save.error().isEmpty()) {
        if (error)
            *error = save.error();
        return false;
    }
    return true;
}
