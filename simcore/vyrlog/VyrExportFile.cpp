/*
 * Writes an export into a file that takes the destination's name only at commit: an unnamed
 * O_TMPFILE file in the destination's folder where possible, else a hidden name made with O_EXCL.
 * create() must come first; write() reports each count to the VyrWriteback; commit() syncs, names
 * the file and syncs the folder. abandon(), run by the destructor and by failing commit steps,
 * drops the temporary name and closes the descriptor.
 */
#include "simcore/vyrlog/VyrExportFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// E.g. "out/a.csv" gives "out", "a.csv" gives "." and "/a.csv" gives "/", so the result can be
// joined with "/" and a name.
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

// The generator is per thread, so exports on several threads share no state; a 64-bit value in
// base 16 takes at most 16 digits, which fits suffix. E.g. "/d/out.csv" becomes
// "/d/.out.csv.3f9a.tmp".
std::string VyrExportFile::temporaryName() const {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[17];
    const auto end = std::to_chars(suffix, suffix + 16, random(), 16).ptr;
    return folderOf(destination_) + "/." + nameOf(destination_) + "." + std::string(suffix, end) +
           ".tmp";
}

bool VyrExportFile::create(const std::string& destination) {
    // Abandoning first makes a reused object discard a file an earlier create left uncommitted.
    abandon();
    destination_ = destination;
    temporary_.clear();
    bytes_ = 0;
    error_.clear();
    const std::string folder = folderOf(destination);
    if (!unnamedFiles)
        return createNamed(folder);
    // Naming the unnamed file later goes through /proc.
    if (::access("/proc/self/fd", X_OK) == 0)
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0)
        return opened();
    // These errors mean no unnamed file can be made here (or /proc was not usable and fd_ is still
    // -1), so a named file is tried; any other error fails.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
        return fail("Could not create a file in " + folder, errno);
    return createNamed(folder);
}

bool VyrExportFile::createNamed(const std::string& folder) {
    // Only a name clash retries, with a new random name, up to 64 times; O_EXCL keeps an existing
    // file from being opened.
    for (int attempt = 0; attempt < 64; ++attempt) {
        temporary_ = temporaryName();
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            return opened();
        if (errno != EEXIST)
            break;
    }
    const int code = errno;
    temporary_.clear();
    return fail("Could not create a file in " + folder, code);
}

bool VyrExportFile::opened() {
    pending_ = true;
    writeback_ = std::make_unique<VyrWriteback>(fd_);
    return true;
}

bool VyrExportFile::write(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    // Pieces of at most 1 MiB: one huge write() was measured several times slower here.
    constexpr std::size_t piece = 1 << 20;
    // write() may take fewer bytes than asked; the loop advances by what it took and retries on
    // EINTR.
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
        writeback_->wrote(static_cast<std::size_t>(n));
    }
    return true;
}

std::uint64_t VyrExportFile::fileSize() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool VyrExportFile::linkAs(const std::string& path) const {
    // Builds "/proc/self/fd/<fd>"; linkat with AT_SYMLINK_FOLLOW links the file that path refers
    // to, which is how an unnamed file gets a name.
    char link[32] = "/proc/self/fd/";
    const std::size_t prefix = std::char_traits<char>::length(link);
    *std::to_chars(link + prefix, link + sizeof link - 1, fd_).ptr = '\0';
    return ::linkat(AT_FDCWD, link, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool VyrExportFile::commit() {
    // Fails unless create succeeded and nothing has been committed or abandoned since.
    if (!pending_ || fd_ < 0)
        return fail("Could not write " + destination_, EBADF);
    // A sync error the writeback saw while writing counts first; the fsync then catches what is
    // still unwritten.
    const int synced = writeback_->finish();
    if (synced != 0 || ::fsync(fd_) != 0) {
        const int code = synced != 0 ? synced : errno;
        abandon();
        return fail("Could not write " + destination_, code);
    }
    if (temporary_.empty()) {
        // A link cannot replace a file: where the destination exists, the finished file gets
        // a hidden name first and is renamed over it.
        if (linkAs(destination_)) {
            // Linked under the destination itself: pending_ goes false so the rename below is
            // skipped.
            pending_ = false;
        } else if (errno != EEXIST) {
            const int code = errno;
            abandon();
            return fail("Could not replace " + destination_, code);
        } else {
            std::string named;
            for (int attempt = 0; attempt < 64 && named.empty(); ++attempt) {
                std::string candidate = temporaryName();
                if (linkAs(candidate))
                    named = std::move(candidate);
                else if (errno != EEXIST)
                    break;
            }
            if (named.empty()) {
                const int code = errno;
                abandon();
                return fail("Could not replace " + destination_, code);
            }
            temporary_ = std::move(named);
        }
    }
    if (::close(fd_) != 0) {
        const int code = errno;
        // Cleared before abandon() so the descriptor is not closed a second time.
        fd_ = -1;
        abandon();
        return fail("Could not write " + destination_, code);
    }
    fd_ = -1;
    // rename swaps the finished file in for any existing destination in one step.
    if (pending_ && ::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        const int code = errno;
        abandon();
        return fail("Could not replace " + destination_, code);
    }
    pending_ = false;
    // Make the new name itself durable.
    const int folder = ::open(folderOf(destination_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void VyrExportFile::abandon() {
    // Can run any number of times: once pending_ is false and fd_ is -1, nothing is left to do.
    writeback_.reset(); // its thread syncs the descriptor
    // The name goes at once; the blocks are freed when the last descriptor closes, which for
    // gigabytes written takes the file system a second or more. An export stopped by a session
    // that ends (a window closing) does not hold the session's end for that.
    if (pending_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
    pending_ = false;
    if (fd_ >= 0)
        std::thread([fd = fd_] { ::close(fd); }).detach();
    fd_ = -1;
}
