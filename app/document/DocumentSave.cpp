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

} // namespace

DocumentSave::DocumentSave(std::shared_ptr<VyrLogBacking> backing, QString path)
    : backing_(std::move(backing)), path_(std::move(path)) {}

DocumentSave::~DocumentSave() {
    // The job's thread ends before the file it writes into is dropped.
    job_.reset();
    if (out_)
        out_->cancelWriting();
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
    out_ = std::make_unique<QSaveFile>(path_);
    // Unbuffered: every byte is written by the job, none is left for commit() to write.
    if (!out_->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return end(out_->errorString());
    const QString source = backing_ ? backing_->temporaryPath() : QString();
    const int sourceFd =
        source.isEmpty() ? -1 : ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (sourceFd < 0) {
        // An empty document after logging was switched off saves empty.
        if (!source.isEmpty() && QFileInfo::exists(source))
            return end(qt_error_string(errno));
        return copied();
    }
    struct stat st {};
    if (::fstat(sourceFd, &st) == 0)
        size_ = st.st_size;
    sourceStamp_ = LogStorage::stamp(sourceFd);
    job_ = std::make_unique<LogCopyJob>(sourceFd, out_->handle(), size_);
    connect(job_.get(), &LogCopyJob::progressed, this, &DocumentSave::progressed);
    connect(job_.get(), &LogCopyJob::finished, this, &DocumentSave::copied);
    job_->start();
}

void DocumentSave::copied() {
    if (!running_)
        return;
    if (job_ && !job_->result().ok)
        return end(job_->result().error);
    if (CorvaneConsole::isDebugEnabled())
        std::fprintf(
            stderr, "[Corvane] saving %lld byte(s) from %s\n",
            static_cast<long long>(job_ ? job_->result().bytes : 0),
            QFile::encodeName(backing_ ? backing_->temporaryPath() : QString()).constData());
    if (!out_->commit())
        return end(commitFailure());
    out_.reset();
    if (backing_)
        backing_->noteSaved(sourceStamp_);
    end({});
}

QString DocumentSave::commitFailure() const {
    const QString text = out_->errorString();
    // Putting the copy in place over an existing file can fail without a reason of its own (a
    // folder that stopped taking files meanwhile): the folder then tells why.
    if (text != QFile().errorString())
        return text;
    const QString why = FolderAccess::whyNoFileCanBeMadeIn(QFileInfo(path_).absolutePath());
    return why.isEmpty() ? text : why;
}

void DocumentSave::end(QString error) {
    if (!running_)
        return;
    running_ = false;
    // A copy stopped on the way fails for that reason; one that had ended is saved.
    error_ = stopped_ && !error.isEmpty() ? stoppedText() : std::move(error);
    // The job's thread has ended (its end is what called this); the job itself stays until the
    // save goes, as this may run inside its announcement.
    if (out_) {
        out_->cancelWriting();
        out_.reset();
    }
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
