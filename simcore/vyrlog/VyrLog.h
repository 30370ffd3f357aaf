// corvane_vyrlog: the ".vyr" log library of the simulated core (static, position-independent,
// hidden visibility; C++20 standard library and the HDF5 C library, no Qt).
//
// Link: add_subdirectory(vyrlog) in simcore/CMakeLists.txt (guarded by
// `if(NOT TARGET corvane_vyrlog)`), then target_link_libraries(corvane_core PRIVATE
// corvane_vyrlog). Include "simcore/vyrlog/VyrLog.h" or the single headers.
//
// Logging (connect with a log path, set_logging):
//     VyrLogWriter writer;
//     if (!writer.open(path)) report(writer.error());
//     VyrDeviceInfo dev{.route = "/1", .name = "IMU", ...};   // streams with columns
//     writer.addDevice(dev, uint32_t(startSeconds));              // metadata records first
//     auto h = *writer.stream("/1", 1);
//     writer.appendRows(h, values, rows);                         // rows x columns doubles
//     writer.flush();                                             // e.g. with each progress event
//     VyrWriterCounters c = writer.counters();                    // packets, bytes, fileBytes,
//     samples writer.close();
// Row times come from the sample count: the n-th row (from 0) since the segment start is at
// startTime + (n + 1) * decimation / samplingRate; writer.nextSampleTime(h) tells the next one.
//
// Playback (open_log, set_playback, plot frames):
//     VyrLogReader log;
//     if (!log.open(path)) -> error event with log.error()
//     log.devices()      -> metadata event (routes, names, streams, columns, units, types)
//     log.timeRange()    -> playback event (start, end)
//     log.readColumn({route, stream, column}, position - window, position, samples)
//
// Export (export_log):
//     VyrExportResult r = vyrExportLog(source, output, VyrExportFormat(formatByte));
//     -> export-result event: ok, rows, bytes, error
//
// View data (copy_view_data):
//     vyrViewDataText(columns) for live samples, vyrViewDataFromLog(log, refs, from, to, out)
//     while inspecting -> view-data event: text, rows.
#pragma once

#include "simcore/vyrlog/VyrExport.h"
#include "simcore/vyrlog/VyrFormat.h"
#include "simcore/vyrlog/VyrLogReader.h"
#include "simcore/vyrlog/VyrLogWriter.h"
#include "simcore/vyrlog/VyrViewData.h"
