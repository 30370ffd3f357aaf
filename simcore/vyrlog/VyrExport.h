// Export of a log to CSV or HDF5. Both are written to a new temporary file beside the
// destination, which replaces the destination only when everything was written; a failed
// export leaves an existing destination as it was and removes its temporary file.
//
// CSV: a header row "time (s)" followed by one label per column ("name (units)", or
// "name" without units; when the log has more than one stream each label starts with
// route + ":" + stream name + ":"), then one row per sample instant over all streams
// (times that differ only by rounding are one instant), in ascending time, with an empty cell where
// a stream has no sample at that time. Numbers are printed locale-independently (shortest
// round-trip form; integers exactly). Columns of an unknown data type are left out.
//
// HDF5: per device route a group "route" ("/") or "route_1_4" ("/1/4") with attributes route,
// name, serial_number, firmware_hash; in it per stream a group "stream_<id>" with attributes
// name, sampling_rate, decimation; in that a double dataset "time" (seconds, attribute units
// "s") and per column a dataset of the column's own type (24-bit types as 32-bit) named after
// the column ("column_<index>" when the name is empty or taken), with attributes units,
// description, column_index, data_type. The datasets are chunked and grow as the log is read,
// so the file is written to disk as it goes and memory stays at one block of rows per stream.
#pragma once

#include "simcore/vyrlog/VyrLogReader.h"

#include <cstdint>
#include <string>

// Matches the core interface's format byte: 0 csv, 1 hdf5.
enum class VyrExportFormat : std::uint8_t { csv = 0, hdf5 = 1 };

struct VyrExportResult {
    bool ok = false;
    std::uint64_t rows = 0;  // CSV: data rows (header not counted); HDF5: time values written
    std::uint64_t bytes = 0; // size of the written file
    std::string error;       // readable reason when !ok
};

// Opens `sourcePath`, then exports it. The error text names the failing step. `check` is the
// source reader's (VyrLogReader::setReadCheck): when it stops the reading, the export fails and
// leaves no file.
VyrExportResult vyrExportLog(const std::string& sourcePath, const std::string& outputPath,
                             VyrExportFormat format, VyrLogReader::ReadCheck check = {});
VyrExportResult vyrExportCsv(const VyrLogReader& log, const std::string& outputPath);
VyrExportResult vyrExportHdf5(const VyrLogReader& log, const std::string& outputPath);
