/*
 * Both paths of writePageFile write through writeAllBytes. Any errno is kept past the close of the
 * descriptor and then turned into strerror text by reason.
 */
#include "preview/PageFileOutput.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string reason(int error) {
    return std::strerror(error);
}

// The directory part of a path ("." for a bare name).
std::string directoryOf(const std::string& path) {
    // For example "dir/a" gives "dir", "/a" gives "/" and "a" gives ".".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t newFileMode() {
    // umask can only be read by setting it, so the old mask is restored at once. With mask 022 the
    // mode is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool writeAllBytes(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

std::string writePageFile(const std::string& path, const std::string& data) {
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a pipe has no previous contents to keep: write straight into it.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return reason(errno);
        const bool written = writeAllBytes(fd, data);
        // errno is saved here because close may change it. A close error is reported only when the
        // write succeeded.
        const int writeError = errno;
        if (::close(fd) != 0 && written)
            return reason(errno);
        return written ? std::string() : reason(writeError);
    }

    // Replace the file a symbolic link names, not the link.
    std::string target = path;
    if (exists) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved))
            target = resolved;
    }
    // The temporary file is made beside the target, so rename stays within one filesystem.
    std::string temporary = directoryOf(target) + "/.corvane-preview-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return reason(errno);
    // mkostemp creates the file as 0600, so fchmod gives it the old file's permission and special
    // bits, or the umask's default for a new file.
    const mode_t mode = exists ? (existing.st_mode & 07777) : newFileMode();
    int error = 0;
    if (::fchmod(fd, mode) != 0 || !writeAllBytes(fd, data) || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return reason(error);
    }
    return {};
}
