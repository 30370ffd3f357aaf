// A file driver for the HDF5 library that writes straight to disk as the library goes, like
// its own POSIX driver, but never fails a write inside the library: the library cannot close
// a file whose write failed and trips over the half-closed file when it shuts down. The first
// failed write is kept in the status instead (its error number), and from then on the
// library's writes stay in memory so that it reads back what it wrote and closes cleanly; the
// caller stops writing at the failure and discards the file. Internal to the library.
#pragma once

#include <hdf5.h>

struct VyrHdf5WriteStatus {
    int error = 0; // errno of the first failed write; 0 while every write reached the disk
};

class VyrWriteback;

// Makes the file access list use the driver; the file's writes report to `status`, which
// must outlive the file. With a `descriptor`, files opened through the list are that open file
// (which must outlive them), whatever name they are opened by, and the writes that reach it
// are told to `writeback` when given. False when the library refuses the driver.
bool vyrUseHdf5DiskDriver(hid_t fileAccess, VyrHdf5WriteStatus& status, int descriptor = -1,
                          VyrWriteback* writeback = nullptr);
