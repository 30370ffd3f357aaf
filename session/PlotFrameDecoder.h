#pragma once

#include "core/PlotModel.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Why a binary plot frame could not be decoded; text() is the message shown in `errors`.
struct BinaryPlotDecodeError {
    enum class Kind { invalidMode, trailingBytes, truncated, invalidString };

    Kind kind = Kind::truncated;
    std::uint8_t mode = 0;         // invalidMode
    std::size_t trailingCount = 0; // trailingBytes

    QString text() const;
    friend bool operator==(const BinaryPlotDecodeError&, const BinaryPlotDecodeError&) = default;
};

// One decoded frame: the newest view of one pane.
struct DecodedPlotFrame {
    std::int64_t paneId = 0;
    PlotMode mode = PlotMode::timeseries;
    std::optional<double> viewportEnd;
    std::vector<PlotSeries> series;

    std::size_t pointCount() const;
};

struct PlotFrameDecodeResult {
    std::optional<DecodedPlotFrame> frame;
    std::optional<BinaryPlotDecodeError> error;
};

// Label and units of a series, looked up by the caller (the session's device list).
using PlotSeriesNamer = std::function<std::pair<QString, QString>(const ColumnKey&)>;

// Decodes one binary plot frame (little-endian; header version 0/1 of 16 bytes for pane 0,
// version 2+ of 20 bytes with a pane id). Pure: reads the bytes in place, copies only the
// routes and the points, and never allocates more than the remaining bytes can fill.
// Without a namer, series get the fallback label "<route> stream <id> column <index>".
PlotFrameDecodeResult decodeBinaryPlotFrame(const std::uint8_t* data, std::size_t size,
                                            const PlotSeriesNamer& namer = {});

// The label of a column that the device metadata does not know.
QString fallbackPlotLabel(const ColumnKey& key);
