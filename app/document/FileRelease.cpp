#include "app/document/FileRelease.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

void FileRelease::closeInBackground(int fd) {
    if (fd < 0)
        return;
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        ::close(fd); // no thread to be had: the caller waits after all
    }
}

bool FileRelease::remove(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // While a descriptor stays open, removing the name frees nothing yet; the blocks go with
    // the last close.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (::unlink(name.constData()) != 0) {
        const bool gone = errno == ENOENT;
        if (fd >= 0)
            ::close(fd);
        return gone;
    }
    closeInBackground(fd);
    return true;
}
