/*
 * Implements the HDF5 file driver callbacks over a POSIX descriptor; vyrUseHdf5DiskDriver
 * registers them once and attaches them to a file access list. openFile reads the Config stored in
 * that list, opens the named file or duplicates the given descriptor, and allocates a DiskFile
 * whose first member is the H5FD_t the library passes to every other callback. Writes go to disk
 * with pwrite until one fails. From then on the errno sits in the shared status, and that write
 * and every later one are appended to `held`. readBytes lays `held` over the disk's bytes, and
 * truncateFile does nothing once an error is recorded.
 */
#include "simcore/vyrlog/VyrHdf5DiskDriver.h"

#include "simcore/vyrlog/VyrWriteback.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The driver info kept in the access list: H5Pset_driver copies it (its size is fapl_size), and
// openFile reads it back with H5Pget_driver_info.
struct Config {
    VyrHdf5WriteStatus* status = nullptr;
    int descriptor = -1; // the file to use instead of opening one by name; -1 for none
    VyrWriteback* writeback = nullptr; // told of the writes to that file
};

struct DiskFile {
    H5FD_t pub{}; // first: the library sees the file as its H5FD_t
    int fd = -1;
    // Device and inode identify the file for compareFiles.
    dev_t device = 0;
    ino_t inode = 0;
    // eoa is whatever the library last set; eof starts at the size from fstat and grows with every
    // write, held ones included.
    haddr_t eoa = 0;
    haddr_t eof = 0;
    VyrHdf5WriteStatus* status = nullptr;
    VyrWriteback* writeback = nullptr;
    // After a failed write: what the library wrote since, in order, laid over the disk's bytes.
    std::vector<std::pair<haddr_t, std::vector<unsigned char>>> held;
};

// Valid only for handles made by openFile, where `pub` is the first member.
DiskFile* fileOf(H5FD_t* file) {
    return reinterpret_cast<DiskFile*>(file);
}
const DiskFile* fileOf(const H5FD_t* file) {
    return reinterpret_cast<const DiskFile*>(file);
}

// Access flags map to open(2) modes, e.g. RDWR|TRUNC|CREAT gives O_RDWR|O_TRUNC|O_CREAT; they
// apply only when opening by name.
H5FD_t* openFile(const char* name, unsigned flags, hid_t fapl, haddr_t) {
    const auto* config = static_cast<const Config*>(H5Pget_driver_info(fapl));
    int mode = (flags & H5F_ACC_RDWR) ? O_RDWR : O_RDONLY;
    if (flags & H5F_ACC_TRUNC)
        mode |= O_TRUNC;
    if (flags & H5F_ACC_CREAT)
        mode |= O_CREAT;
    if (flags & H5F_ACC_EXCL)
        mode |= O_EXCL;
    // A given file is used as it is, whatever the name (each open of it gets a descriptor of
    // its own to close).
    const bool given = config && config->descriptor >= 0;
    // The duplicate is what closeFile closes, so the caller's descriptor stays open.
    const int fd = given ? ::fcntl(config->descriptor, F_DUPFD_CLOEXEC, 0)
                         : ::open(name, mode | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    // A duplicated descriptor ignores the open modes, so truncation is done by hand.
    if (given && (flags & H5F_ACC_TRUNC) && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto* file = new (std::nothrow) DiskFile;
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    file->fd = fd;
    file->device = st.st_dev;
    file->inode = st.st_ino;
    file->eof = static_cast<haddr_t>(st.st_size);
    file->status = config ? config->status : nullptr;
    file->writeback = given ? config->writeback : nullptr;
    return &file->pub;
}

herr_t closeFile(H5FD_t* handle) {
    DiskFile* file = fileOf(handle);
    const int result = ::close(file->fd);
    delete file;
    return result == 0 ? 0 : -1;
}

// Two opens of the same file compare equal; others are ordered by device, then inode.
int compareFiles(const H5FD_t* a, const H5FD_t* b) {
    const auto key = [](const H5FD_t* f) {
        return std::make_pair(fileOf(f)->device, fileOf(f)->inode);
    };
    return key(a) < key(b) ? -1 : key(b) < key(a) ? 1 : 0;
}

herr_t queryFeatures(const H5FD_t*, unsigned long* flags) {
    if (flags)
        *flags = H5FD_FEAT_AGGREGATE_METADATA | H5FD_FEAT_ACCUMULATE_METADATA |
                 H5FD_FEAT_DATA_SIEVE | H5FD_FEAT_AGGREGATE_SMALLDATA;
    return 0;
}

haddr_t getEoa(const H5FD_t* file, H5FD_mem_t) {
    return fileOf(file)->eoa;
}

herr_t setEoa(H5FD_t* file, H5FD_mem_t, haddr_t address) {
    fileOf(file)->eoa = address;
    return 0;
}

haddr_t getEof(const H5FD_t* file, H5FD_mem_t) {
    return fileOf(file)->eof;
}

herr_t getHandle(H5FD_t* file, hid_t, void** handle) {
    *handle = &fileOf(file)->fd;
    return 0;
}

// Example: a held write of 10 bytes at 100 and a read of 20 bytes at 95 copy held bytes 0..9 to
// out+5..out+14; later entries overwrite earlier ones, so the newest write wins.
herr_t readBytes(H5FD_t* handle, H5FD_mem_t, hid_t, haddr_t address, size_t size, void* buffer) {
    const DiskFile* file = fileOf(handle);
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(file->fd, out + done, size - done, static_cast<off_t>(address + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break; // past the end: zeros, as the library expects
        done += static_cast<std::size_t>(n);
    }
    std::memset(out + done, 0, size - done);
    for (const auto& [at, bytes] : file->held) {
        const haddr_t from = std::max(at, address);
        const haddr_t to = std::min<haddr_t>(at + bytes.size(), address + size);
        if (from < to)
            std::memcpy(out + (from - address), bytes.data() + (from - at), to - from);
    }
    return 0;
}

herr_t writeBytes(H5FD_t* handle, H5FD_mem_t, hid_t, haddr_t address, size_t size,
                  const void* buffer) {
    DiskFile* file = fileOf(handle);
    const auto* in = static_cast<const unsigned char*>(buffer);
    // eof grows even when the bytes end up held, so the library sees the size it wrote.
    file->eof = std::max<haddr_t>(file->eof, address + size);
    // Without a status (no Config) every write is held in memory.
    if (file->status && file->status->error == 0) {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n =
                ::pwrite(file->fd, in + done, size - done, static_cast<off_t>(address + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write that makes no progress has no errno, so EIO stands for it.
                file->status->error = n < 0 ? errno : EIO;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        // A partly written block is held whole; writeback hears only of complete writes.
        if (done == size) {
            if (file->writeback)
                file->writeback->wrote(size);
            return 0;
        }
    }
    file->held.emplace_back(address, std::vector<unsigned char>(in, in + size));
    return 0;
}

herr_t truncateFile(H5FD_t* handle, hid_t, hbool_t) {
    DiskFile* file = fileOf(handle);
    // After a failure the disk is left as it is; a failed ftruncate records errno, yet eof still
    // follows eoa.
    if (file->eoa == file->eof || (file->status && file->status->error != 0))
        return 0;
    if (::ftruncate(file->fd, static_cast<off_t>(file->eoa)) != 0 && file->status)
        file->status->error = errno;
    file->eof = file->eoa;
    return 0;
}

// Fields not set stay zero.
H5FD_class_t makeClass() {
    H5FD_class_t c{};
    c.name = "corvane-disk";
    c.maxaddr = static_cast<haddr_t>(INT64_MAX);
    c.fc_degree = H5F_CLOSE_WEAK;
    c.fapl_size = sizeof(Config);
    c.open = openFile;
    c.close = closeFile;
    c.cmp = compareFiles;
    c.query = queryFeatures;
    c.get_eoa = getEoa;
    c.set_eoa = setEoa;
    c.get_eof = getEof;
    c.get_handle = getHandle;
    c.read = readBytes;
    c.write = writeBytes;
    c.truncate = truncateFile;
    const H5FD_mem_t map[] = H5FD_FLMAP_DICHOTOMY;
    std::copy(std::begin(map), std::end(map), c.fl_map);
    return c;
}

} // namespace

bool vyrUseHdf5DiskDriver(hid_t fileAccess, VyrHdf5WriteStatus& status, int descriptor,
                          VyrWriteback* writeback) {
    // Static locals: the class is built and registered once per process, and a failed registration
    // stays failed.
    static const H5FD_class_t driverClass = makeClass();
    static const hid_t driver = H5FDregister(&driverClass);
    if (driver < 0)
        return false;
    const Config config{&status, descriptor, writeback};
    return H5Pset_driver(fileAccess, driver, &config) >= 0;
}
