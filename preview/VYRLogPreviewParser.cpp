/*
 * Holds the metadata model and the sample path behind the preview. applyMetadata files device,
 * stream, segment and column records into maps keyed by route, stream id, segment id and column
 * index, creating entries on first mention and bumping a generation counter per metadata packet.
 * takeSamples resolves the plotted column's offset and record size once per generation, picks the
 * segment for timing, and runs a takeRecords instance specialised on the data type. The note
 * functions set the message parse() reports.
 */
#include "preview/VYRLogPreviewParser.h"

#include "preview/VYRPacketScan.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// 24 characters hold any uint64, whose largest value has 20 digits.
std::string decimal(std::uint64_t value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

} // namespace

std::optional<std::size_t> VYRStreamState::columnOffset(std::uint8_t index) const {
    std::size_t sum = 0;
    // The offset is the sum of the widths of the columns visited before index: a Float32 (4) and
    // an Int16 (2) before it give 6. Unknown codes still count their high-nibble width.
    for (const auto& [columnIndex, column] : columns) {
        if (columnIndex == index)
            return sum;
        sum += std::size_t(column.dataType.width());
    }
    return std::nullopt;
}

double VYRStreamState::sampleRate() const {
    if (!currentSegmentID)
        return 0;
    auto it = segments.find(*currentSegmentID);
    // Example: a current segment at 1000 with decimation 4 gives 250; no current segment, an
    // unfiled one or a zero decimation gives 0.
    if (it == segments.end() || it->second.decimation == 0)
        return 0;
    return double(it->second.samplingRate) / double(it->second.decimation);
}

template <VYRLogPreviewParser::Decoder Read>
bool VYRLogPreviewParser::takeRecords(const SampleRun& run, VYRPlotAccumulator& plot) {
    // Every record holds the whole column (checked by the caller): no bounds checks here.
    const std::size_t recordCount = run.records.size() / run.sampleSize;
    const std::uint8_t* column = run.records.data() + run.columnOffset;
    for (std::size_t i = 0; i < recordCount; ++i) {
        const double value = Read(column + i * run.sampleSize);
        // Non-finite values are skipped without being counted, while later records keep their own
        // sample numbers.
        if (!std::isfinite(value))
            continue;
        const double s = double(std::uint64_t(run.sampleNumber) + i + 1);
        // Sample numbers count from 1 after the packet's counter: with counter 99, decimation 1,
        // rate 100 and segment start 5, the first record lies at 100 × 0.01 + 5 = 6.0.
        const double t = s * run.ratio + run.startTime;
        // The first kept sample opens the window; a sample past its end is not taken, the limit is
        // flagged and false ends this run.
        if (!plot.windowStart) {
            plot.windowStart = t;
        } else if (*plot.windowStart + plot.previewDuration < t) {
            plot.reachedPreviewLimit = true;
            return false;
        }
        ++plot.totalSamples;
        plot.points.push_back({t, value});
        // More than maxPoints points are halved at once by compact(), keeping the whole window at
        // a coarser step.
        if (plot.points.size() > std::size_t(plot.maxPoints))
            plot.compact();
        ++sampleCount;
    }
    return true;
}

void VYRPlotAccumulator::compact() {
    if (points.size() < 3)
        return;
    std::size_t out = 0;
    std::size_t i = 0;
    // Each pair becomes its midpoint, written in place since out stays at half of i; e.g. 5 points
    // become 3: the means of 0 and 1 and of 2 and 3, then point 4 unchanged.
    for (; i + 1 < points.size(); i += 2) {
        points[out++] = {(points[i].x + points[i + 1].x) * 0.5,
                         (points[i].y + points[i + 1].y) * 0.5};
    }
    if (i < points.size())
        points[out++] = points[i];
    points.resize(out);
}

void VYRLogPreviewParser::scanFile(const Visitor& visit) {
    scanPackets(visit);
}

void VYRLogPreviewParser::noteUnreadable() {
    parseMessage = "Could not read file.";
}

void VYRLogPreviewParser::noteBadHeader(std::uint64_t offset) {
    parseMessage = "Stopped parsing at byte " + decimal(offset) + ".";
}

void VYRLogPreviewParser::noteReadError(std::uint64_t offset) {
    // Not a clean end: say so instead of reporting the rest as trailing bytes.
    parseMessage =
        "Stopped parsing at byte " + decimal(offset) + ": the file could not be read further.";
}

void VYRLogPreviewParser::noteTrailingBytes(std::size_t count) {
    // An earlier message such as a bad header or read error wins; the plural s is left off for 1,
    // giving Stopped parsing with 1 trailing byte.
    if (count > 0 && !parseMessage)
        parseMessage = "Stopped parsing with " + decimal(count) + " trailing byte" +
                       (count == 1 ? "" : "s") + ".";
}

VYRDeviceMetadata& VYRLogPreviewParser::deviceAt(const std::string& route) {
    // A new device gets its route copied from the key; an existing one is returned unchanged.
    auto [it, inserted] = devices.try_emplace(route);
    if (inserted)
        it->second.route = route;
    return it->second;
}

VYRStreamState& VYRLogPreviewParser::streamIn(VYRDeviceMetadata& device, std::uint8_t id) {
    auto [it, inserted] = device.streams.try_emplace(id);
    if (inserted)
        it->second.id = id;
    return it->second;
}

std::optional<VYRLogPreviewParser::TouchedStream>
VYRLogPreviewParser::applyMetadata(const VYRPacket& packet) {
    // The generation goes up for every metadata packet, even one rejected below, so takeSamples
    // resolves its column again after any of them.
    ++metadataGeneration_;
    if (packet.payload.size() < 2)
        return std::nullopt;
    const std::uint8_t kind = packet.payload[0];
    // Byte 0 is the kind and the block starts at byte 2; byte 1 is not read here.
    auto block = VYRVararg::make(packet.payload.subspan(2));
    if (!block)
        return std::nullopt;
    const VYRBytes fixed(block->fixed);
    switch (kind) {
    case VYRMetadataKind::device: {
        if (fixed.size() < 9)
            return std::nullopt;
        // fixed[1], fixed[6] and fixed[7] are the lengths of name, serial and firmware, which
        // follow each other in the variable part, so each cursor is the sum of the lengths before
        // it.
        const std::size_t nameLength = fixed[1];
        const std::size_t serialLength = fixed[6];
        auto name = block->string(1, 0);
        auto serial = block->string(6, nameLength);
        auto firmware = block->string(7, nameLength + serialLength);
        if (!name || !serial || !firmware)
            return std::nullopt;
        const std::uint32_t sessionID = *VYRBinary::readUInt32(fixed, 2);
        VYRDeviceMetadata& device = deviceAt(packet.route);
        // An empty name becomes Device and the session id, e.g. Device 42.
        device.name = name->empty() ? "Device " + decimal(sessionID) : *name;
        device.serialNumber = *serial;
        device.firmwareHash = *firmware;
        device.nStreams = fixed[8];
        return std::nullopt; // a device record never makes a column plottable
    }
    case VYRMetadataKind::stream: {
        if (fixed.size() < 9)
            return std::nullopt;
        // fixed[8] is the name's length; the 16-bit read at 4 lies within the nine bytes checked.
        auto name = block->string(8, 0);
        if (!name)
            return std::nullopt;
        VYRStreamMetadata metadata;
        metadata.id = fixed[1];
        metadata.nColumns = fixed[2];
        metadata.nSegments = fixed[3];
        metadata.sampleSize = *VYRBinary::readUInt16(fixed, 4);
        metadata.name = std::move(*name);
        // A later stream record with the same id replaces the metadata but keeps the stream's
        // segments and columns.
        streamIn(deviceAt(packet.route), metadata.id).metadata = std::move(metadata);
        return TouchedStream{packet.route, fixed[1]};
    }
    case VYRMetadataKind::segment: {
        if (fixed.size() < 27)
            return std::nullopt;
        VYRSegmentMetadata segment;
        segment.streamID = fixed[1];
        segment.id = fixed[2];
        // The 27-byte minimum covers the three 4-byte reads at 10, 14 and 18.
        segment.startTime = *VYRBinary::readUInt32(fixed, 10);
        segment.samplingRate = *VYRBinary::readUInt32(fixed, 14);
        segment.decimation = *VYRBinary::readUInt32(fixed, 18);
        VYRStreamState& stream = streamIn(deviceAt(packet.route), segment.streamID);
        stream.segments[segment.id] = segment;
        // The first segment filed for a stream stays current; later ones are only stored.
        if (!stream.currentSegmentID)
            stream.currentSegmentID = segment.id;
        return std::nullopt; // segments play no part in the column choice
    }
    case VYRMetadataKind::column: {
        if (fixed.size() < 7)
            return std::nullopt;
        const std::size_t nameLength = fixed[4];
        const std::size_t unitsLength = fixed[5];
        VYRColumnMetadata column;
        column.streamID = fixed[1];
        column.index = fixed[2];
        column.dataType = VYRDataType{fixed[3]};
        // A missing text leaves the field empty instead of rejecting the column.
        column.name = block->string(4, 0).value_or("");
        column.units = block->string(5, nameLength).value_or("");
        column.description = block->string(6, nameLength + unitsLength).value_or("");
        VYRStreamState& stream = streamIn(deviceAt(packet.route), column.streamID);
        stream.columns[column.index] = std::move(column);
        return TouchedStream{packet.route, fixed[1]};
    }
    default:
        return std::nullopt;
    }
}

std::optional<VYRColumnKey> VYRLogPreviewParser::defaultPlotKey() const {
    // Walks devices, streams and columns in map order and takes the first known-typed column of a
    // stream that has its own record.
    for (const auto& [route, device] : devices) {
        for (const auto& [streamID, stream] : device.streams) {
            if (!stream.metadata)
                continue;
            for (const auto& [index, column] : stream.columns) {
                if (column.dataType.isKnown())
                    return VYRColumnKey{route, streamID, index};
            }
        }
    }
    return std::nullopt;
}

std::optional<VYRColumnKey>
VYRLogPreviewParser::firstPlottableColumn(const TouchedStream& touched) const {
    // While nothing has been chosen no column qualified before this packet, so only the
    // stream it touched can hold one now, and its lowest qualifying index is the answer
    // defaultPlotKey() would give.
    auto device = devices.find(touched.route);
    if (device == devices.end())
        return std::nullopt;
    auto stream = device->second.streams.find(touched.streamID);
    if (stream == device->second.streams.end() || !stream->second.metadata)
        return std::nullopt;
    for (const auto& [index, column] : stream->second.columns) {
        if (column.dataType.isKnown())
            return VYRColumnKey{touched.route, touched.streamID, index};
    }
    return std::nullopt;
}

VYRLogPreviewParser::ResolvedColumn
VYRLogPreviewParser::resolveColumn(const VYRColumnKey& key) const {
    ResolvedColumn resolved;
    // The generation is stored even when resolution fails, so a failed result is also reused until
    // the next metadata packet.
    resolved.generation = metadataGeneration_;
    resolved.key = key;
    auto device = devices.find(key.route);
    if (device == devices.end())
        return resolved;
    auto stream = device->second.streams.find(key.streamID);
    if (stream == device->second.streams.end() || !stream->second.metadata)
        return resolved;
    auto column = stream->second.columns.find(key.columnIndex);
    if (column == stream->second.columns.end())
        return resolved;
    const std::optional<std::size_t> offset = stream->second.columnOffset(key.columnIndex);
    const std::size_t sampleSize = std::size_t(stream->second.metadata->sampleSize);
    // A zero sample size is refused because takeRecords divides by it.
    if (!offset || sampleSize < 1)
        return resolved;
    resolved.stream = &stream->second;
    resolved.dataType = column->second.dataType;
    resolved.columnOffset = *offset;
    resolved.sampleSize = sampleSize;
    return resolved;
}

bool VYRLogPreviewParser::takeSamples(const VYRPacket& packet, const VYRColumnKey& key,
                                      VYRPlotAccumulator& plot) {
    // Only packets of the key's stream on the key's route, with at least 4 header bytes, are used;
    // any other is passed over with true.
    if (packet.type < VYRPacketType::firstSampleType ||
        packet.type - VYRPacketType::firstSampleType != key.streamID)
        return true;
    if (packet.route != key.route || packet.payload.size() < 4)
        return true;
    // The column's layout only changes with metadata: resolve it once per metadata change.
    if (!resolved_ || resolved_->generation != metadataGeneration_ || !(resolved_->key == key))
        resolved_ = resolveColumn(key);
    if (!resolved_->stream)
        return true;
    const VYRStreamState& stream = *resolved_->stream;
    const VYRDataType dataType = resolved_->dataType;
    const std::size_t columnOffset = resolved_->columnOffset;
    const std::size_t sampleSize = resolved_->sampleSize;
    // Byte 3 names the segment; one not filed falls back to the stream's current segment for
    // timing.
    const std::uint8_t segmentID = packet.payload[3];
    auto segmentIt = stream.segments.find(segmentID);
    if (segmentIt == stream.segments.end()) {
        if (!stream.currentSegmentID)
            return true;
        segmentIt = stream.segments.find(*stream.currentSegmentID);
        if (segmentIt == stream.segments.end())
            return true;
    }
    const VYRSegmentMetadata& segment = segmentIt->second;
    // A zero rate or decimation would make the time step infinite or zero, so such packets are
    // passed over.
    if (segment.samplingRate == 0 || segment.decimation == 0)
        return true;
    // This check lets takeRecords read without bounds checks: every full record holds width()
    // bytes at columnOffset.
    if (sampleSize < columnOffset + std::size_t(dataType.width()))
        return true;

    SampleRun run;
    run.records = packet.payload.subspan(4);
    run.sampleSize = sampleSize;
    run.columnOffset = columnOffset;
    // Bytes 0 to 2 hold the sample number; the 4-byte minimum above guarantees them.
    run.sampleNumber = *VYRBinary::readUInt24(packet.payload, 0);
    run.ratio = double(segment.decimation) / double(segment.samplingRate);
    run.startTime = double(segment.startTime);
    // One loop per data type, so the value decoder is inlined into it.
    switch (dataType.rawValue) {
    case 0x10:
        return takeRecords<VYRDecode::u8>(run, plot);
    case 0x11:
        return takeRecords<VYRDecode::i8>(run, plot);
    case 0x20:
        return takeRecords<VYRDecode::u16>(run, plot);
    case 0x21:
        return takeRecords<VYRDecode::i16>(run, plot);
    case 0x30:
        return takeRecords<VYRDecode::u24>(run, plot);
    case 0x31:
        return takeRecords<VYRDecode::i24>(run, plot);
    case 0x40:
        return takeRecords<VYRDecode::u32>(run, plot);
    case 0x41:
        return takeRecords<VYRDecode::i32>(run, plot);
    case 0x42:
        return takeRecords<VYRDecode::f32>(run, plot);
    case 0x80:
        return takeRecords<VYRDecode::u64>(run, plot);
    case 0x81:
        return takeRecords<VYRDecode::i64>(run, plot);
    case 0x82:
        return takeRecords<VYRDecode::f64>(run, plot);
    default:
        return true;
    }
}
