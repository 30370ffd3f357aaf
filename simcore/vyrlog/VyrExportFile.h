// A file that replaces its destination only when finished. It is written as an unnamed file in
// the destination's folder and gets the destination's name when committed, so not even a
// killed process leaves a partial export behind. Where the folder's file system cannot make
// unnamed files, a hidden temporary name stands in (removed on failure). Abandoned, or
// destroyed before commit, the destination stays as it was. Internal to the library.
#pragma once

#include "simcore/vyrlog/VyrWriteback.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class VyrExportFile {
public:
    VyrExportFile() = default;
    ~VyrExportFile();
    VyrExportFile(const VyrExportFile&) = delete;
    VyrExportFile& operator=(const VyrExportFile&) = delete;

    // Creates the file beside `destination`. False with error().
    bool create(const std::string& destination);
    // The open file, for another library to write through (it must not close it); such
    // writes are reported to writeback().
    int descriptor() const { return fd_; }
    VyrWriteback& writeback() { return *writeback_; }

    bool write(const void* data, std::size_t size);
    // Syncs the file (failing also when a sync while it was written failed), gives it the
    // destination's name (replacing what was there) and syncs the folder.
    bool commit();
    void abandon();

    std::uint64_t bytesWritten() const { return bytes_; }
    // Size of the file on disk (after another library wrote it).
    std::uint64_t fileSize() const;
    const std::string& error() const { return error_; }

    // False: files are made under the hidden temporary name even where the file system makes
    // unnamed ones, so tests reach that path on any file system.
    static inline std::atomic<bool> unnamedFiles{true};

private:
    bool fail(const std::string& what, int code);
    bool createNamed(const std::string& folder);
    bool opened();
    // Links the unnamed file in under `path`; errno on failure.
    bool linkAs(const std::string& path) const;
    std::string temporaryName() const;

    std::string destination_;
    std::string temporary_; // empty while the file is unnamed
    int fd_ = -1;
    bool pending_ = false;
    std::uint64_t bytes_ = 0;
    std::unique_ptr<VyrWriteback> writeback_; // while the file is open
    std::string error_;
};
