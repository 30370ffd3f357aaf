/*
 * Lists the streams and columns an export can write, and opens a source log to hand it to the CSV
 * or HDF5 writer.
 */
#include "simcore/vyrlog/VyrExport.h"

#include "simcore/vyrlog/VyrExportColumns.h"
#include "simcore/vyrlog/VyrLogReader.h"

std::vector<VyrExportStream> vyrExportStreams(const VyrLogReader& log) {
    std::vector<VyrExportStream> result;
    for (const VyrDeviceInfo& device : log.devices()) {
        for (const VyrStreamInfo& stream : device.streams) {
            VyrExportStream s{&device, &stream, {}};
            for (const VyrColumnInfo& column : stream.columns) {
                if (!VyrFormat::isKnownType(column.dataType))
                    continue;
                // A column is kept only when its type is known and the log gives it an offset
                // within the stream's sample; a stream left with no column is dropped by the check
                // below.
                const auto offset = log.columnOffset({device.route, stream.id, column.index});
                if (offset)
                    s.columns.push_back({&column, *offset});
            }
            if (!s.columns.empty())
                result.push_back(std::move(s));
        }
    }
    return result;
}

VyrExportResult vyrExportLog(const std::string& sourcePath, const std::string& outputPath,
                             VyrExportFormat format, VyrLogReader::ReadCheck check) {
    VyrLogReader log;
    log.setReadCheck(std::move(check));
    if (!log.open(sourcePath)) {
        VyrExportResult result;
        result.error = log.error();
        return result;
    }
    // Any format value other than hdf5 is written as CSV.
    return format == VyrExportFormat::hdf5 ? vyrExportHdf5(log, outputPath)
                                           : vyrExportCsv(log, outputPath);
}
