/*
 * Builds the whole preview in one pass over the log. The visitor given to scanPackets applies each
 * metadata record and fixes the plotted column as soon as metadata first makes one plottable. It
 * then hands only that stream's sample packets to takeSamples, which fills a VYRPlotAccumulator.
 * Afterwards the chosen column's stream and column data go into the result with the points, along
 * with the device, stream and column lists and the counters and message the scan left.
 */
#include "preview/VYRFileAccess.h"
#include "preview/VYRLogPreviewParser.h"
#include "preview/VYRPacketScan.h"

#include <algorithm>

VYRLogPreview VYRLogPreviewParser::parse() {
    VYRLogPreview result;
    result.previewDuration = previewDuration;
    // An unreadable path returns at once with only the duration and this message set.
    if (!vyrIsReadableFile(url)) {
        result.parseMessage = "Could not read file.";
        return result;
    }
    packetCount = 0;
    sampleCount = 0;
    parseMessage.reset();

    std::optional<VYRColumnKey> key;
    VYRPlotAccumulator plot;
    plot.previewDuration = previewDuration;
    scanPackets([&](const VYRPacket& packet) {
        if (packet.type == VYRPacketType::metadata) {
            auto touched = applyMetadata(packet);
            // Once chosen the key never changes, even when later metadata adds columns.
            if (!key && touched)
                key = firstPlottableColumn(*touched);
        }
        // Packets of other streams are the bulk of a log: turn them away before the call.
        if (!key || packet.type != VYRPacketType::firstSampleType + key->streamID)
            return true;
        // takeSamples returns false once a sample falls past the preview window; the packet's
        // route is compared there, not here.
        return takeSamples(packet, *key, plot);
    });
    if (!key)
        key = defaultPlotKey();

    if (key) {
        // at() finds the key's entries because the key was taken from these maps, and the shown
        // code only ever inserts into them.
        const VYRStreamState& stream = devices.at(key->route).streams.at(key->streamID);
        const VYRColumnMetadata& column = stream.columns.at(key->columnIndex);
        VYRPlotPreview preview;
        preview.route = key->route;
        preview.streamID = key->streamID;
        preview.streamName = stream.metadata ? stream.metadata->name : std::string();
        preview.columnIndex = key->columnIndex;
        preview.columnName = column.name;
        preview.units = column.units;
        preview.sampleRate = stream.sampleRate();
        preview.totalSamples = plot.totalSamples;
        preview.previewDuration = previewDuration;
        preview.reachedPreviewLimit = plot.reachedPreviewLimit;
        preview.windowStart = plot.windowStart;
        preview.points = std::move(plot.points);
        // E.g. route /1, stream imu and column ax give /1 imu.ax.
        result.selectedKeyDescription =
            preview.route + " " + preview.streamName + "." + preview.columnName;
        result.plot = std::move(preview);
    }
    result.devices = devicePreviews();
    result.streams = streamPreviews();
    result.columns = columnPreviews();
    result.packetCount = packetCount;
    result.sampleCount = sampleCount;
    result.parseMessage = parseMessage;
    return result;
}

std::vector<VYRDevicePreview> VYRLogPreviewParser::devicePreviews() const {
    std::vector<VYRDevicePreview> list;
    for (const auto& [route, device] : devices)
        list.push_back(
            {route, device.name, device.serialNumber, device.firmwareHash, device.nStreams});
    return list;
}

std::vector<VYRStreamPreview> VYRLogPreviewParser::streamPreviews() const {
    std::vector<VYRStreamPreview> list;
    for (const auto& [route, device] : devices) {
        std::vector<VYRStreamPreview> ofDevice;
        for (const auto& [streamID, stream] : device.streams) {
            // Streams known only from segment or column records have no metadata and are left out
            // here, though columnPreviews still lists their columns.
            if (!stream.metadata)
                continue;
            const VYRStreamMetadata& m = *stream.metadata;
            ofDevice.push_back(
                {route, m.id, m.name, m.nColumns, m.sampleSize, stream.sampleRate()});
        }
        // Sorted by the id in the record, which is the table key it was stored under.
        std::stable_sort(ofDevice.begin(), ofDevice.end(),
                         [](const auto& a, const auto& b) { return a.id < b.id; });
        list.insert(list.end(), ofDevice.begin(), ofDevice.end());
    }
    return list;
}

std::vector<VYRColumnPreview> VYRLogPreviewParser::columnPreviews() const {
    std::vector<VYRColumnPreview> list;
    for (const auto& [route, device] : devices) {
        for (const auto& [streamID, stream] : device.streams) {
            for (const auto& [index, column] : stream.columns)
                list.push_back({route, column.streamID, column.index, column.name, column.units,
                                column.dataType});
        }
    }
    return list;
}
