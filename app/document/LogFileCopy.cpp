#include "app/document/LogFileCopy.h"

#include "app/document/FileRelease.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace LogFileCopy {
namespace {

constexpr std::size_t kernelPiece = 8 << 20;
constexpr std::size_t bufferPiece = 1 << 20;
// The copied bytes are put on the disk this often. A copy of gigabytes would otherwise leave
// them waiting in memory, and every small file another part writes meanwhile (the settings, a
// panel's state, a save's mark) would wait for all of them on its own sync: up to a second
// on the main thread. Often enough for those to wait a few milliseconds, rare enough for the
// copy to keep its pace.
constexpr std::int64_t syncEvery = 32 << 20;

Result failure(int code) {
    Result result;
    result.error = qt_error_string(code);
    return result;
}

// Puts what was written to fd so far on the disk; a file that cannot be synced (no regular
// file) is taken as it is.
bool syncWritten(int fd) {
    int result;
    do
        result = ::fdatasync(fd);
    while (result != 0 && errno == EINTR);
    return result == 0 || errno == EINVAL || errno == EROFS;
}

// Errors that only say the in-kernel copy does not apply to these two files.
bool kernelCopyUnsupported(int code) {
    return code == EXDEV || code == EINVAL || code == ENOSYS || code == EOPNOTSUPP;
}

bool writeAll(int destination, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(destination, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

std::mutex testLock;
Transfer testTransfer;
Sync testSync;

Transfer currentTransfer() {
    std::lock_guard lock(testLock);
    return testTransfer ? testTransfer : Transfer(&transfer);
}

int syncedOrError(int fd) {
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

Sync currentSync() {
    std::lock_guard lock(testLock);
    return testSync ? testSync : Sync(&syncedOrError);
}

} // namespace

Result transfer(int source, int destination, const Progress& progress) {
#ifdef FICLONE
    // Shares the source's blocks until either file changes: no bytes move at all.
    if (::ioctl(destination, FICLONE, source) == 0) {
        struct stat st {};
        if (::fstat(destination, &st) != 0)
            return failure(errno);
        Result result{true, {}, std::int64_t(st.st_size)};
        if (progress)
            progress(result.bytes);
        return result;
    }
#endif
    std::int64_t total = 0, synced = 0;
    bool inKernel = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t moved = 0;
        if (inKernel) {
            moved = ::copy_file_range(source, nullptr, destination, nullptr, kernelPiece, 0);
            if (moved < 0) {
                if (errno == EINTR)
                    continue;
                if (!kernelCopyUnsupported(errno))
                    return failure(errno);
                inKernel = false;
                continue;
            }
        } else {
            buffer.resize(bufferPiece);
            moved = ::read(source, buffer.data(), buffer.size());
            if (moved < 0) {
                if (errno == EINTR)
                    continue;
                return failure(errno);
            }
            if (moved > 0 && !writeAll(destination, buffer.data(), std::size_t(moved)))
                return failure(errno);
        }
        if (moved == 0)
            break;
        total += moved;
        // A copy asked to stop stops before waiting on the disk.
        if (progress && !progress(total))
            return failure(ECANCELED);
        if (total - synced >= syncEvery) {
            if (!syncWritten(destination))
                return failure(errno);
            synced = total;
        }
    }
    return Result{true, {}, total};
}

void setTransferForTesting(Transfer transfer) {
    std::lock_guard lock(testLock);
    testTransfer = std::move(transfer);
}

void setSyncForTesting(Sync sync) {
    std::lock_guard lock(testLock);
    testSync = std::move(sync);
}

Result copyInto(int source, const QString& destinationPath, const Progress& progress,
                const Gate& gate) {
    const QByteArray path = QFile::encodeName(destinationPath);
    const QByteArray folder = QFile::encodeName(QFileInfo(destinationPath).absolutePath());
    // An unnamed file gets its name only when complete: even a killed process leaves no
    // partial copy. Naming it goes through /proc; without either, a named file is used.
    bool unnamed = ::access("/proc/self/fd", X_OK) == 0;
    int fd = unnamed ? ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
    if (fd < 0) {
        unnamed = false;
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return failure(errno);
    }
    if (::lseek(source, 0, SEEK_SET) < 0 && errno != ESPIPE) {
        const int code = errno;
        ::close(fd);
        if (!unnamed)
            ::unlink(path.constData());
        return failure(code);
    }
    Result result = currentTransfer()(source, fd, progress);
    bool named = !unnamed;
    if (result.ok && unnamed) {
        char link[32] = "/proc/self/fd/";
        const std::size_t prefix = std::char_traits<char>::length(link);
        *std::to_chars(link + prefix, link + sizeof link - 1, fd).ptr = '\0';
        int code = 0;
        const auto name = [&] {
            // The file that had the name before goes first.
            FileRelease::waitUntilRemoved(destinationPath);
            if (::linkat(AT_FDCWD, link, AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0)
                named = true;
            else
                code = errno;
        };
        if (gate && !gate(name))
            result = failure(ECANCELED);
        else if (!gate)
            name();
        if (result.ok && !named)
            result = failure(code);
    }
    if (!result.ok) {
        // What was copied goes; its blocks are freed without anyone waiting.
        if (named)
            ::unlink(path.constData());
        FileRelease::closeInBackground(fd);
        return result;
    }
    if (::close(fd) != 0) {
        result = failure(errno);
        ::unlink(path.constData());
    }
    return result;
}

Result saveInto(int source, int destination, const Progress& progress) {
    if (::lseek(source, 0, SEEK_SET) < 0 && errno != ESPIPE)
        return failure(errno);
    Result result = currentTransfer()(source, destination, progress);
    if (!result.ok)
        return result;
    if (const int code = currentSync()(destination); code != 0)
        return failure(code);
    return result;
}

} // namespace LogFileCopy
