#include "simcore/vyrlog/VyrExportFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

VyrExportFile::~VyrExportFile() {
    abandon();
}

bool VyrExportFile::fail(const std::string& what, int code) {
    error_ = what + ": " + std::strerror(code);
    return false;
}

bool VyrExportFile::create(const std::string& destination) {
    abandon();
    destination_ = destination;
    bytes_ = 0;
    error_.clear();
    const std::string folder = folderOf(destination);
    std::random_device random;
    for (int attempt = 0; attempt < 64; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%08x%08x", random(), random());
        temporary_ = folder + "/." + nameOf(destination) + "." + suffix + ".tmp";
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            pending_ = true;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    const int code = errno;
    temporary_.clear();
    return fail("Could not create a file in " + folder, code);
}

bool VyrExportFile::write(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    // Pieces of at most 1 MiB: one huge write() was measured several times slower here.
    constexpr std::size_t piece = 1 << 20;
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, std::min(size, piece));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("Could not write " + destination_, errno);
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        bytes_ += static_cast<std::uint64_t>(n);
    }
    return true;
}

void VyrExportFile::closeDescriptor() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::uint64_t VyrExportFile::fileSize() const {
    struct stat st {};
    if (temporary_.empty() || ::stat(temporary_.c_str(), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool VyrExportFile::commit() {
    if (!pending_)
        return fail("Could not write " + destination_, EBADF);
    if (fd_ < 0)
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0 || ::fsync(fd_) != 0) {
        const int code = errno;
        abandon();
        return fail("Could not write " + destination_, code);
    }
    if (::close(fd_) != 0) {
        const int code = errno;
        fd_ = -1;
        abandon();
        return fail("Could not write " + destination_, code);
    }
    fd_ = -1;
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        const int code = errno;
        abandon();
        return fail("Could not replace " + destination_, code);
    }
    pending_ = false;
    // Make the rename itself durable.
    const int folder = ::open(folderOf(destination_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void VyrExportFile::abandon() {
    closeDescriptor();
    if (pending_)
        ::unlink(temporary_.c_str());
    pending_ = false;
}
