// The streams and columns an export writes: every stream of the log with at least one column
// of a known data type, in route and stream order. Internal to the library.
#pragma once

#include "simcore/vyrlog/VyrLogReader.h"

#include <string>
#include <vector>

struct VyrExportColumn {
    const VyrColumnInfo* info = nullptr;
    std::size_t offset = 0;
};

struct VyrExportStream {
    const VyrDeviceInfo* device = nullptr;
    const VyrStreamInfo* stream = nullptr;
    std::vector<VyrExportColumn> columns;
};

std::vector<VyrExportStream> vyrExportStreams(const VyrLogReader& log);
