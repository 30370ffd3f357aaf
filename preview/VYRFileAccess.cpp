/*
 * Wraps POSIX calls for reading files in the preview: a move-only handle that owns a descriptor
 * and reads with retries, plus stat-based size, modification time and readability queries.
 * openRegular is the only member that hands out an open handle, and it checks the file type on the
 * descriptor it opened.
 */
#include "preview/VYRFileAccess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

VYRFileHandle VYRFileHandle::openRegular(const std::string& path) {
    // O_NONBLOCK keeps open() from waiting for a FIFO's writer; it is a no-op for regular files.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat info {};
    // fstat on the descriptor checks the very file that was opened, not whatever the path names by
    // then.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    return VYRFileHandle(fd);
}

VYRFileHandle& VYRFileHandle::operator=(VYRFileHandle&& other) noexcept {
    if (this != &other) {
        // The handle closes its own descriptor before taking the other's, and the other is left at
        // -1 so its destructor closes nothing.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

VYRFileHandle::~VYRFileHandle() {
    if (fd_ >= 0)
        ::close(fd_); // a failure to close changes nothing for a reader
}

ssize_t VYRFileHandle::read(void* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

VYRFileAttributes vyrFileAttributes(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    VYRFileAttributes attributes;
    attributes.size = std::uint64_t(info.st_size < 0 ? 0 : info.st_size);
    const auto sinceEpoch =
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    attributes.modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
    return attributes;
}

bool vyrIsReadableFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return ::access(path.c_str(), R_OK) == 0;
}
