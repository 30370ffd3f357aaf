#pragma once
// Plain POSIX file access for the preview: paths are byte strings, only regular files are
// opened (a FIFO or a device would block or never end), and attributes follow symlinks.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

class VYRFileHandle {
public:
    // Opens a regular file for reading without ever blocking on a special file; an invalid
    // handle when the path cannot be opened or is not a regular file.
    static VYRFileHandle openRegular(const std::string& path);

    VYRFileHandle() = default;
    VYRFileHandle(VYRFileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    VYRFileHandle& operator=(VYRFileHandle&& other) noexcept;
    VYRFileHandle(const VYRFileHandle&) = delete;
    VYRFileHandle& operator=(const VYRFileHandle&) = delete;
    ~VYRFileHandle();

    explicit operator bool() const { return fd_ >= 0; }
    // One read of up to `size` bytes (retried when interrupted): count, 0 at the end, -1 on error.
    ssize_t read(void* buffer, std::size_t size);

private:
    explicit VYRFileHandle(int fd) : fd_(fd) {}
    int fd_ = -1;
};

struct VYRFileAttributes {
    std::optional<std::uint64_t> size;
    std::optional<std::chrono::system_clock::time_point> modified;
};

// Size and modification date of the file a path names (through symbolic links).
VYRFileAttributes vyrFileAttributes(const std::string& path);
// True for a regular file (after symlinks) that this process may read.
bool vyrIsReadableFile(const std::string& path);
