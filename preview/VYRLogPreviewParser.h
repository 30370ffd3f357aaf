#pragma once
// One pass over a log file: the device table, packet and sample counts, the stop message,
// the column chosen for the plot and the points of its first 100 seconds.
#include "preview/VYRFormat.h"
#include "preview/VYRPreviewRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct VYRStreamMetadata {
    std::uint8_t id = 0;
    std::string name;
    int nColumns = 0;
    int nSegments = 0;
    int sampleSize = 0;
};

struct VYRSegmentMetadata {
    std::uint8_t streamID = 0;
    std::uint8_t id = 0;
    std::uint32_t startTime = 0;
    std::uint32_t samplingRate = 0;
    std::uint32_t decimation = 0;
};

struct VYRColumnMetadata {
    std::uint8_t streamID = 0;
    std::uint8_t index = 0;
    VYRDataType dataType;
    std::string name;
    std::string units;
    std::string description;
};

struct VYRStreamState {
    std::uint8_t id = 0;
    std::optional<VYRStreamMetadata> metadata;
    std::map<std::uint8_t, VYRSegmentMetadata> segments;
    std::optional<std::uint8_t> currentSegmentID;
    std::map<std::uint8_t, VYRColumnMetadata> columns;

    // Byte offset of a column inside a record: the widths of the lower declared columns.
    std::optional<std::size_t> columnOffset(std::uint8_t index) const;
    // Samples per second of the current segment; 0 without one or with decimation 0.
    double sampleRate() const;
};

struct VYRDeviceMetadata {
    std::string route;
    std::string name;
    std::string serialNumber;
    std::string firmwareHash;
    int nStreams = 0;
    std::map<std::uint8_t, VYRStreamState> streams;
};

struct VYRColumnKey {
    std::string route;
    std::uint8_t streamID = 0;
    std::uint8_t columnIndex = 0;
    bool operator==(const VYRColumnKey&) const = default;
};

struct VYRPlotAccumulator {
    int maxPoints = 50000;
    double previewDuration = 100;
    std::vector<VYRPlotPoint> points;
    std::int64_t totalSamples = 0;
    bool reachedPreviewLimit = false;
    std::optional<double> windowStart;

    // Averages neighbouring pairs, halving the points (an odd last point stays).
    void compact();
};

class VYRLogPreviewParser {
public:
    using Visitor = std::function<bool(const VYRPacket&)>;

    explicit VYRLogPreviewParser(std::string path) : url(std::move(path)) {}

    std::string url; // file path as bytes
    double previewDuration = 100;
    std::map<std::string, VYRDeviceMetadata> devices; // ordered by route text
    std::int64_t packetCount = 0;
    std::int64_t sampleCount = 0;
    std::optional<std::string> parseMessage;

    // Hands every complete packet to `visit` until the file ends, a bad header comes or
    // the visitor returns false.
    void scanFile(const Visitor& visit);
    // The first column of known type by route, stream id, column index.
    std::optional<VYRColumnKey> defaultPlotKey() const;

    // Applies a metadata packet; returns the stream it created or changed a stream or column
    // record of, so the caller can check just that stream for a plottable column.
    struct TouchedStream {
        std::string route;
        std::uint8_t streamID = 0;
    };
    std::optional<TouchedStream> applyMetadata(const VYRPacket& packet);
    // The plottable column that `defaultPlotKey()` would give, looking only at the stream
    // touched by the last metadata packet (valid while no column has been chosen yet).
    std::optional<VYRColumnKey> firstPlottableColumn(const TouchedStream& touched) const;
    // Takes the chosen column's samples from a packet; false when the window has ended.
    bool takeSamples(const VYRPacket& packet, const VYRColumnKey& key, VYRPlotAccumulator& plot);

    // Resets the counts, scans once and builds the page's records.
    VYRLogPreview parse();
    std::vector<VYRDevicePreview> devicePreviews() const;
    std::vector<VYRStreamPreview> streamPreviews() const;
    std::vector<VYRColumnPreview> columnPreviews() const;

    // scanFile() with any callable, inlined into the packet loop (VYRPacketScan.h).
    template <typename Visit> void scanPackets(Visit&& visit);

private:
    void noteUnreadable();
    void noteBadHeader(std::uint64_t offset);
    void noteReadError(std::uint64_t offset);
    void noteTrailingBytes(std::size_t count);

    using Decoder = double (*)(const std::uint8_t*);
    struct SampleRun {
        VYRBytes records;
        std::size_t sampleSize = 1;
        std::size_t columnOffset = 0;
        std::uint32_t sampleNumber = 0;
        double ratio = 0;
        double startTime = 0;
    };
    template <Decoder Read> bool takeRecords(const SampleRun& run, VYRPlotAccumulator& plot);

    // The chosen column's place in the table, valid until the next metadata packet.
    struct ResolvedColumn {
        std::uint64_t generation = 0;
        VYRColumnKey key;
        const VYRStreamState* stream = nullptr; // null: the packet cannot be used
        VYRDataType dataType;
        std::size_t columnOffset = 0;
        std::size_t sampleSize = 1;
    };
    ResolvedColumn resolveColumn(const VYRColumnKey& key) const;
    std::uint64_t metadataGeneration_ = 0;
    std::optional<ResolvedColumn> resolved_;

    VYRDeviceMetadata& deviceAt(const std::string& route);
    static VYRStreamState& streamIn(VYRDeviceMetadata& device, std::uint8_t id);
};
