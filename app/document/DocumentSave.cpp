#include "app/document/DocumentSave.h"

#include "app/document/FolderAccess.h"
#include "app/document/LogCopyJob.h"
#include "app/document/LogStorage.h"
#include "app/document/VyrLogDocument.h"
#include "core/CorvaneConsole.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString stoppedText() {
    return QStringLiteral("The save was stopped.");
}

// Why the complete copy could not replace the file: the system's reason.
QString commitFailure(const QSaveFile& out, const QString& path) {
    const QString text = out.errorString();
    // Putting the copy in place over an existing file can fail without a reason of its own (a
    // folder that stopped taking files meanwhile): the folder then tells why.
    if (text != QFile().errorString())
        return text;
    const QString why = FolderAccess::whyNoFileCanBeMadeIn(QFileInfo(path).absolutePath());
    return why.isEmpty() ? text : why;
}

// The save's own steps on the copy's thread: the source's bytes into a new file beside path,
// on the disk and in the place of the file at path; then the backing learns what it saved.
LogFileCopy::Result saveInto(int source, const QString& path,
                             const std::shared_ptr<VyrLogBacking>& backing,
                             const QByteArray& sourceStamp, const LogFileCopy::Progress& progress) {
    LogFileCopy::Result result;
    QSaveFile out(path);
    // Unbuffered: every byte is written by the copy, none is left for commit() to write.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.error = out.errorString();
        return result;
    }
    if (source >= 0) {
        result = LogFileCopy::saveInto(source, out.handle(), progress);
        if (!result.ok)
            return result; // the new file goes with out
    } else {
        result.ok = true; // an empty document after logging was switched off saves empty
    }
    if (!out.commit()) {
        result.ok = false;
        result.error = commitFailure(out, path);
        return result;
    }
    if (backing)
        backing->noteSaved(sourceStamp);
    return result;
}

} // namespace

DocumentSave::DocumentSave(std::shared_ptr<VyrLogBacking> backing, QString path)
    : backing_(std::move(backing)), path_(std::move(path)) {}

DocumentSave::~DocumentSave() {
    // A copy still running stops on its own thread, which nobody waits for; a new file it did
    // not finish goes with it.
    job_.reset();
}

void DocumentSave::start() {
    if (running_ || !error_.isEmpty())
        return;
    running_ = true;
    LogCopyJob* opening = backing_ ? backing_->copyJob() : nullptr;
    if (opening && opening->isRunning())
        connect(opening, &LogCopyJob::finished, this, &DocumentSave::begin);
    else
        begin();
}

void DocumentSave::begin() {
    if (!running_)
        return;
    // A missing or half-made copy must never replace a document with less than it held.
    if (backing_) {
        if (const QString reason = backing_->unavailableReason(); !reason.isEmpty())
            return end(reason);
    }
    const QString source = backing_ ? backing_->temporaryPath() : QString();
    const int sourceFd =
        source.isEmpty() ? -1 : ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    // An empty document after logging was switched off saves empty.
    if (sourceFd < 0 && !source.isEmpty() && QFileInfo::exists(source))
        return end(qt_error_string(errno));
    struct stat st {};
    if (sourceFd >= 0 && ::fstat(sourceFd, &st) == 0)
        size_ = st.st_size;
    const QByteArray stamp = LogStorage::stamp(sourceFd);
    job_ = std::make_unique<LogCopyJob>(
        sourceFd, size_,
        [path = path_, backing = backing_, stamp](int from, const LogFileCopy::Progress& progress,
                                                  const LogFileCopy::Gate&) {
            return saveInto(from, path, backing, stamp, progress);
        });
    connect(job_.get(), &LogCopyJob::progressed, this, &DocumentSave::progressed);
    connect(job_.get(), &LogCopyJob::finished, this, &DocumentSave::copied);
    job_->start();
}

void DocumentSave::copied() {
    if (!running_)
        return;
    if (!job_->result().ok)
        return end(job_->result().error);
    if (CorvaneConsole::isDebugEnabled())
        std::fprintf(
            stderr, "[Corvane] saving %lld byte(s) from %s\n",
            static_cast<long long>(job_->result().bytes),
            QFile::encodeName(backing_ ? backing_->temporaryPath() : QString()).constData());
    end({});
}

void DocumentSave::end(QString error) {
    if (!running_)
        return;
    running_ = false;
    // A copy stopped on the way fails for that reason; one that had ended is saved.
    error_ = stopped_ && !error.isEmpty() ? stoppedText() : std::move(error);
    // The job's thread has ended (its end is what called this); the job itself stays until the
    // save goes, as this may run inside its announcement.
    emit finished(error_.isEmpty());
}

void DocumentSave::stop() {
    if (!running_)
        return;
    stopped_ = true;
    if (job_)
        job_->stop();
    else
        end(stoppedText());
}

void DocumentSave::waitUntilFinished() {
    if (!running_)
        return;
    if (backing_)
        backing_->waitUntilCopied();
    // The copy's end was announced by now and began the save.
    if (job_)
        job_->waitUntilFinished();
}
