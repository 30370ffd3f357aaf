/*
 * Exports a log to an HDF5 file: a group per device route, a "stream_<id>" group per stream inside
 * it, and in that a "time" dataset plus one dataset per column, each with attributes.
 * vyrExportHdf5 creates the output through VyrExportFile and points the disk driver at its
 * descriptor. writeFile then walks vyrExportStreams and hands each stream to a StreamWriter, which
 * reads it through a cursor in blocks of at most rowsPerWrite rows and appends each block to every
 * dataset. The disk status is checked after each block and again after closing; it outranks every
 * other error, and the file is committed only when writing, closing and the disk all succeeded.
 */
#include "simcore/vyrlog/VyrExport.h"

#include "simcore/vyrlog/VyrExportColumns.h"
#include "simcore/vyrlog/VyrExportFile.h"
#include "simcore/vyrlog/VyrHdf5DiskDriver.h"

#include <hdf5.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <type_traits>

namespace {

// 65536 rows: the largest chunk and the largest block held in memory.
constexpr std::size_t rowsPerWrite = 1 << 16;

// Closes an HDF5 identifier when it leaves scope.
class Handle {
public:
    Handle() = default;
    // `close` must be the close function matching the kind of `id`.
    Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // The source is left at -1, so only one Handle closes the identifier.
    Handle(Handle&& other) noexcept : id_(other.id_), close_(other.close_) { other.id_ = -1; }
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            id_ = other.id_;
            close_ = other.close_;
            other.id_ = -1;
        }
        return *this;
    }
    // The close result is ignored here; closeChecked reports it.
    void reset() {
        if (id_ >= 0 && close_)
            close_(id_);
        id_ = -1;
    }
    // Closes now and reports whether closing worked (a file's data is written on close).
    bool closeChecked() {
        const herr_t status = id_ >= 0 && close_ ? close_(id_) : 0;
        id_ = -1;
        return status >= 0;
    }
    hid_t get() const { return id_; }
    explicit operator bool() const { return id_ >= 0; }

private:
    hid_t id_ = -1;
    herr_t (*close_)(hid_t) = nullptr;
};

// Turns off the library's printing of its error stacks for this thread while an export runs.
class QuietErrors {
public:
    // Saves the current handler before clearing it; the destructor puts it back.
    QuietErrors() {
        H5Eget_auto2(H5E_DEFAULT, &function_, &data_);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    }
    ~QuietErrors() { H5Eset_auto2(H5E_DEFAULT, function_, data_); }

private:
    H5E_auto2_t function_ = nullptr;
    void* data_ = nullptr;
};

// File and memory types of a column; 24-bit columns are stored in 32 bits.
struct ColumnType {
    hid_t file;
    hid_t memory;
    std::size_t width; // bytes per value in memory
};

// f64 and any code not listed get the 64-bit float types.
ColumnType columnType(std::uint8_t code) {
    switch (static_cast<VyrDataType>(code)) {
    case VyrDataType::u8:
        return {H5T_STD_U8LE, H5T_NATIVE_UINT8, 1};
    case VyrDataType::i8:
        return {H5T_STD_I8LE, H5T_NATIVE_INT8, 1};
    case VyrDataType::u16:
        return {H5T_STD_U16LE, H5T_NATIVE_UINT16, 2};
    case VyrDataType::i16:
        return {H5T_STD_I16LE, H5T_NATIVE_INT16, 2};
    case VyrDataType::u24:
    case VyrDataType::u32:
        return {H5T_STD_U32LE, H5T_NATIVE_UINT32, 4};
    case VyrDataType::i24:
    case VyrDataType::i32:
        return {H5T_STD_I32LE, H5T_NATIVE_INT32, 4};
    case VyrDataType::f32:
        return {H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, 4};
    case VyrDataType::u64:
        return {H5T_STD_U64LE, H5T_NATIVE_UINT64, 8};
    case VyrDataType::i64:
        return {H5T_STD_I64LE, H5T_NATIVE_INT64, 8};
    case VyrDataType::f64:
        break;
    }
    return {H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, 8};
}

// Copies `count` values of a column, one per record (`stride` bytes apart), into their memory
// form (little-endian host): 24-bit values widen to 32 bits.
void storeColumn(std::uint8_t code, const std::uint8_t* in, std::size_t stride, std::size_t count,
                 std::uint8_t* out) {
    // Example: i24 bytes FF FF FF read as 0xFFFFFF, sign-extended to -1, stored as the int32 -1;
    // u24 gives 16777215.
    constexpr auto i24 = static_cast<std::uint8_t>(VyrDataType::i24);
    constexpr auto u24 = static_cast<std::uint8_t>(VyrDataType::u24);
    auto widen = [&](auto read) {
        for (std::size_t i = 0; i < count; ++i, in += stride, out += 4) {
            const auto v = read(in);
            std::memcpy(out, &v, 4);
        }
    };
    // The width is a compile-time constant, so each memcpy has a fixed size.
    auto copy = [&](auto width) {
        for (std::size_t i = 0; i < count; ++i, in += stride, out += width)
            std::memcpy(out, in, width);
    };
    switch (static_cast<VyrDataType>(code)) {
    case VyrDataType::i24:
        return widen([](const std::uint8_t* p) {
            return static_cast<std::int32_t>(VyrFormat::readSigned(i24, p));
        });
    case VyrDataType::u24:
        return widen([](const std::uint8_t* p) {
            return static_cast<std::uint32_t>(VyrFormat::readUnsigned(u24, p));
        });
    case VyrDataType::u8:
    case VyrDataType::i8:
        return copy(std::integral_constant<std::size_t, 1>());
    case VyrDataType::u16:
    case VyrDataType::i16:
        return copy(std::integral_constant<std::size_t, 2>());
    case VyrDataType::u32:
    case VyrDataType::i32:
    case VyrDataType::f32:
        return copy(std::integral_constant<std::size_t, 4>());
    case VyrDataType::u64:
    case VyrDataType::i64:
    case VyrDataType::f64:
        return copy(std::integral_constant<std::size_t, 8>());
    }
}

// A fixed-length UTF-8 string padded with NULs; an empty value is given size 1 and stored as one
// NUL byte.
bool writeStringAttribute(hid_t object, const char* name, const std::string& value) {
    Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!type || H5Tset_size(type.get(), value.empty() ? 1 : value.size()) < 0 ||
        H5Tset_cset(type.get(), H5T_CSET_UTF8) < 0 ||
        H5Tset_strpad(type.get(), H5T_STR_NULLPAD) < 0)
        return false;
    Handle space(H5Screate(H5S_SCALAR), H5Sclose);
    Handle attribute(H5Acreate2(object, name, type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT),
                     H5Aclose);
    if (!attribute)
        return false;
    const std::string stored = value.empty() ? std::string(1, '\0') : value;
    return H5Awrite(attribute.get(), type.get(), stored.data()) >= 0;
}

// Stored as little-endian 32 bits, written from the native type.
bool writeNumberAttribute(hid_t object, const char* name, std::uint32_t value) {
    Handle space(H5Screate(H5S_SCALAR), H5Sclose);
    Handle attribute(H5Acreate2(object, name, H5T_STD_U32LE, space.get(), H5P_DEFAULT, H5P_DEFAULT),
                     H5Aclose);
    return attribute && H5Awrite(attribute.get(), H5T_NATIVE_UINT32, &value) >= 0;
}

// "/" gives "route_", turned back into "route"; "/1/4" gives "route_1_4".
std::string deviceGroupName(const std::string& route) {
    std::string name = "route";
    for (char c : route)
        name += c == '/' ? '_' : c;
    if (name == "route_")
        name = "route";
    return name;
}

// Dataset names: the column's name with "/" replaced; "column_<index>" when the name is empty,
// "." or already taken (by "time" or an earlier column).
std::vector<std::string> datasetNames(const VyrExportStream& s) {
    // Example: columns "time", "a/b" and "" at index 2 give "column_0" (if index 0), "a_b" and
    // "column_2"; if a fallback is itself taken, underscores are appended until it is free.
    std::set<std::string> taken{"time"};
    std::vector<std::string> names;
    for (const VyrExportColumn& c : s.columns) {
        std::string name = c.info->name;
        for (char& ch : name)
            if (ch == '/')
                ch = '_';
        if (name.empty() || name == "." || taken.count(name))
            name = "column_" + std::to_string(c.info->index);
        while (taken.count(name))
            name += "_";
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}

// Writes one stream's datasets block by block as the log is read: each dataset is chunked
// and grows with every block, so memory holds one block whatever the log's size.
class StreamWriter {
public:
    // Keeps references: the stream and the status must outlive the writer.
    StreamWriter(hid_t group, const VyrExportStream& stream, const VyrHdf5WriteStatus& disk)
        : group_(group), stream_(stream), disk_(disk) {}

    // Every dataset starts at zero rows with no upper limit and grows block by block.
    bool write(const VyrLogReader& log, std::uint64_t& rows, std::string& error) {
        const hsize_t count = stream_.stream->sampleCount;
        // A small log's chunk is no larger than its data, so a short table stays small.
        const hsize_t chunk = std::clamp<hsize_t>(count, 1, rowsPerWrite);
        const hsize_t empty = 0, unlimited = H5S_UNLIMITED;
        Handle space(H5Screate_simple(1, &empty, &unlimited), H5Sclose);
        Handle dcpl(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
        // Each block is a whole chunk written once: the library need not keep chunks around.
        Handle dapl(H5Pcreate(H5P_DATASET_ACCESS), H5Pclose);
        // Fill time never: the library does not pre-write fill values into rows that data then
        // overwrites.
        if (!space || !dcpl || !dapl || H5Pset_chunk(dcpl.get(), 1, &chunk) < 0 ||
            H5Pset_fill_time(dcpl.get(), H5D_FILL_TIME_NEVER) < 0 ||
            H5Pset_chunk_cache(dapl.get(), 0, 0, H5D_CHUNK_CACHE_W0_DEFAULT) < 0)
            return fail(error, "Could not describe a dataset");

        Handle time(H5Dcreate2(group_, "time", H5T_IEEE_F64LE, space.get(), H5P_DEFAULT, dcpl.get(),
                               dapl.get()),
                    H5Dclose);
        if (!time || !writeStringAttribute(time.get(), "units", "s"))
            return fail(error, "Could not create the time dataset");
        const std::vector<std::string> names = datasetNames(stream_);
        std::vector<Handle> columns;
        for (std::size_t i = 0; i < stream_.columns.size(); ++i) {
            const VyrColumnInfo& c = *stream_.columns[i].info;
            // Each dataset's Handle lives in `columns`, so every one is closed on any return, the
            // early failures included.
            columns.emplace_back(H5Dcreate2(group_, names[i].c_str(), columnType(c.dataType).file,
                                            space.get(), H5P_DEFAULT, dcpl.get(), dapl.get()),
                                 H5Dclose);
            const hid_t id = columns.back().get();
            if (id < 0 || !writeStringAttribute(id, "units", c.units) ||
                !writeStringAttribute(id, "description", c.description) ||
                !writeNumberAttribute(id, "column_index", c.index) ||
                !writeStringAttribute(id, "data_type", VyrFormat::typeName(c.dataType)))
                return fail(error, "Could not create the dataset " + names[i]);
        }

        // Types looked up once: every lookup of a predefined type enters the library.
        std::vector<ColumnType> types;
        for (const VyrExportColumn& c : stream_.columns)
            types.push_back(columnType(c.info->dataType));
        // 0 when the stream has no samples, so the loop below never runs and nothing is written.
        const std::size_t blockRows = static_cast<std::size_t>(std::min(chunk, count));
        std::vector<double> times(blockRows);
        std::vector<std::vector<std::uint8_t>> values(stream_.columns.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i].resize(blockRows * types[i].width);

        auto cursor = log.openCursor(stream_.device->route, stream_.stream->id);
        hsize_t written = 0;
        std::size_t filled = 0;
        // Grows the dataset to written + filled rows and writes the block into the new rows; e.g.
        // written 65536, filled 100 gives extent 65636, rows 65536 to 65635.
        auto appendBlock = [&](hid_t dataset, hid_t memoryType, const void* data) {
            const hsize_t n = filled, extent = written + filled;
            if (H5Dset_extent(dataset, &extent) < 0)
                return false;
            Handle fileSpace(H5Dget_space(dataset), H5Sclose);
            Handle memory(H5Screate_simple(1, &n, nullptr), H5Sclose);
            return fileSpace && memory &&
                   H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, &written, nullptr, &n,
                                       nullptr) >= 0 &&
                   H5Dwrite(dataset, memoryType, memory.get(), fileSpace.get(), H5P_DEFAULT,
                            data) >= 0;
        };
        // Time first, then each column in order, all at the same `written`, so every dataset keeps
        // the same length.
        auto flush = [&]() {
            if (filled == 0)
                return true;
            if (!appendBlock(time.get(), H5T_NATIVE_DOUBLE, times.data()))
                return false;
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (!appendBlock(columns[i].get(), types[i].memory, values[i].data()))
                    return false;
            written += filled;
            filled = 0;
            // The disk refused a write: nothing after it can land.
            return disk_.error == 0;
        };
        const std::size_t stride = stream_.stream->sampleSize;
        const std::uint8_t* records = nullptr;
        while (written + filled < count) {
            // Room left in the block, capped by the rows the index still promises: blockRows
            // 65536, filled 60000 and 3000 left give 3000.
            const std::size_t room = static_cast<std::size_t>(
                std::min<hsize_t>(blockRows - filled, count - written - filled));
            // Times go straight into the block; `records` points at the run's raw records,
            // `stride` bytes apart, and 0 ends the read.
            const std::size_t n = cursor->peekRun(room, times.data() + filled, records);
            if (n == 0)
                break;
            for (std::size_t i = 0; i < stream_.columns.size(); ++i) {
                const VyrExportColumn& c = stream_.columns[i];
                // `offset` is the column's byte position inside a record.
                storeColumn(c.info->dataType, records + c.offset, stride, n,
                            values[i].data() + filled * types[i].width);
            }
            cursor->skip(n);
            filled += n;
            // Only a full block is flushed here; the last, partial one after the loop.
            if (filled == blockRows && !flush())
                return fail(error, "Could not write the data of " + where());
        }
        // A read error is reported before the partial block is flushed.
        if (!cursor->error().empty())
            return fail(error, cursor->error());
        if (!flush())
            return fail(error, "Could not write the data of " + where());
        // Rows already written do not count: a log shorter than its index fails the export.
        if (written != count)
            return fail(error, "The log held fewer samples than indexed for " + where());
        rows += written;
        return true;
    }

private:
    std::string where() const {
        return "stream " + std::to_string(stream_.stream->id) + " at route " +
               stream_.device->route;
    }
    static bool fail(std::string& error, const std::string& message) {
        error = message;
        return false;
    }

    hid_t group_;
    const VyrExportStream& stream_;
    const VyrHdf5WriteStatus& disk_;
};

bool writeFile(const VyrLogReader& log, hid_t file, const VyrHdf5WriteStatus& disk,
               std::uint64_t& rows, std::string& error) {
    // A new device group is created whenever a stream's route differs from the previous stream's.
    const std::vector<VyrExportStream> streams = vyrExportStreams(log);
    std::string openRoute;
    Handle deviceGroup;
    for (const VyrExportStream& s : streams) {
        if (!deviceGroup || openRoute != s.device->route) {
            // The previous device group is closed before the next is created.
            deviceGroup.reset();
            openRoute = s.device->route;
            const std::string name = deviceGroupName(openRoute);
            deviceGroup = Handle(
                H5Gcreate2(file, name.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
            if (!deviceGroup || !writeStringAttribute(deviceGroup.get(), "route", openRoute) ||
                !writeStringAttribute(deviceGroup.get(), "name", s.device->name) ||
                !writeStringAttribute(deviceGroup.get(), "serial_number", s.device->serialNumber) ||
                !writeStringAttribute(deviceGroup.get(), "firmware_hash", s.device->firmwareHash)) {
                error = "Could not create the group " + name;
                return false;
            }
        }
        const std::string name = "stream_" + std::to_string(s.stream->id);
        Handle group(
            H5Gcreate2(deviceGroup.get(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
            H5Gclose);
        if (!group || !writeStringAttribute(group.get(), "name", s.stream->name) ||
            !writeNumberAttribute(group.get(), "sampling_rate", s.stream->samplingRate) ||
            !writeNumberAttribute(group.get(), "decimation", s.stream->decimation)) {
            error = "Could not create the group " + name;
            return false;
        }
        // The stream group closes when this iteration ends.
        if (!StreamWriter(group.get(), s, disk).write(log, rows, error))
            return false;
    }
    return true;
}

} // namespace

// Written to disk as it goes, through a driver that keeps disk errors out of the library (see
// VyrHdf5DiskDriver.h): memory stays at one block of rows per stream whatever the log's size.
VyrExportResult vyrExportHdf5(const VyrLogReader& log, const std::string& outputPath) {
    VyrExportResult result;
    VyrExportFile file;
    if (!file.create(outputPath)) {
        result.error = file.error();
        return result;
    }
    // Declared outside the scope so it outlives the HDF5 file whose writes report to it.
    VyrHdf5WriteStatus disk;
    {
        QuietErrors quiet;
        Handle fapl(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
        if (!fapl ||
            !vyrUseHdf5DiskDriver(fapl.get(), disk, file.descriptor(), &file.writeback())) {
            result.error = "Could not set up the HDF5 library";
            return result;
        }
        // The driver ignores the name and uses the export file's descriptor; H5F_ACC_TRUNC
        // truncates it.
        Handle h5(H5Fcreate(outputPath.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, fapl.get()), H5Fclose);
        if (!h5) {
            result.error = "Could not create the HDF5 file " + outputPath;
            return result;
        }
        std::uint64_t rows = 0;
        std::string error;
        const bool written = writeFile(log, h5.get(), disk, rows, error);
        // Closed even after a failure: closing writes the rest of the data, and those writes can
        // fail too.
        const bool closed = h5.closeChecked();
        // After a disk error every later result follows from it, so it is reported first.
        if (disk.error != 0) {
            result.error = "Could not write " + outputPath + ": " + std::strerror(disk.error);
            return result;
        }
        if (!written) {
            result.error = "HDF5 export failed: " + error;
            return result;
        }
        if (!closed) {
            result.error = "Could not finish the HDF5 file " + outputPath;
            return result;
        }
        result.rows = rows;
    }
    // The size is taken before commit.
    const std::uint64_t bytes = file.fileSize();
    if (!file.commit()) {
        result.error = file.error();
        // A failed commit leaves no rows exported.
        result.rows = 0;
        return result;
    }
    result.bytes = bytes;
    result.ok = true;
    return result;
}
