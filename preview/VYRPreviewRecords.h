/*
 * The plot record carries its column's labels, rate, sample count and averaged points, and derives
 * its axis ranges from them. The log record gathers the packet and sample counts, the optional
 * stop message, and the device, stream and column rows together with an optional plot.
 */
#pragma once
// The page's own records, copied out of the parser's device table: plain values.
#include "preview/VYRFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct VYRPlotPoint {
    double x = 0; // seconds on the log's own time scale
    double y = 0;
};

struct VYRClosedRange {
    // The default 0..1 is also what paddedRange returns when no finite value exists.
    double lowerBound = 0;
    double upperBound = 1;
};

struct VYRDevicePreview {
    std::string route;
    std::string name;
    std::string serialNumber;
    std::string firmwareHash;
    int nStreams = 0;
};

struct VYRStreamPreview {
    std::string route;
    std::uint8_t id = 0;
    std::string name;
    int nColumns = 0;
    int sampleSize = 0;
    double sampleRate = 0;
};

struct VYRColumnPreview {
    std::string route;
    std::uint8_t streamID = 0;
    std::uint8_t index = 0;
    std::string name;
    std::string units;
    VYRDataType dataType;
};

struct VYRPlotPreview {
    std::string route;
    std::uint8_t streamID = 0;
    std::string streamName;
    std::uint8_t columnIndex = 0;
    std::string columnName;
    std::string units;
    double sampleRate = 0;
    std::int64_t totalSamples = 0;
    double previewDuration = 100;
    bool reachedPreviewLimit = false;
    // When set, together with a positive previewDuration, this fixes the x axis to windowStart
    // through windowStart + previewDuration.
    std::optional<double> windowStart;
    std::vector<VYRPlotPoint> points;

    VYRClosedRange xRange() const;
    VYRClosedRange yRange() const;
    // Range of the finite values, padded on both sides; always finite, lower <= upper.
    static VYRClosedRange paddedRange(const std::vector<double>& values);
};

struct VYRLogPreview {
    std::int64_t packetCount = 0;
    std::int64_t sampleCount = 0;
    double previewDuration = 100;
    std::optional<std::string> parseMessage;
    std::optional<std::string> selectedKeyDescription;
    std::vector<VYRDevicePreview> devices;
    std::vector<VYRStreamPreview> streams;
    std::vector<VYRColumnPreview> columns;
    std::optional<VYRPlotPreview> plot;
};
