// A file that replaces its destination only when finished: written under a temporary name in
// the destination's folder, synced, then renamed over the destination. Abandoned (or
// destroyed before commit), it is removed and the destination stays as it was.
// Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class VyrExportFile {
public:
    VyrExportFile() = default;
    ~VyrExportFile();
    VyrExportFile(const VyrExportFile&) = delete;
    VyrExportFile& operator=(const VyrExportFile&) = delete;

    // Creates the temporary file beside `destination`. False with error().
    bool create(const std::string& destination);
    const std::string& temporaryPath() const { return temporary_; }

    bool write(const void* data, std::size_t size);
    // Closes the descriptor so another library can write the temporary file by its path.
    void closeDescriptor();
    // Syncs the temporary file, renames it over the destination and syncs the folder.
    bool commit();
    void abandon();

    std::uint64_t bytesWritten() const { return bytes_; }
    // Size of the temporary file on disk (after another library wrote it).
    std::uint64_t fileSize() const;
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what, int code);

    std::string destination_;
    std::string temporary_;
    int fd_ = -1;
    bool pending_ = false;
    std::uint64_t bytes_ = 0;
    std::string error_;
};
