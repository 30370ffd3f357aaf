// Logs written here must read the same in the preview's own parser: no parse message, the
// same packets, devices, columns, and the same sample times and values.
#include "VyrTestLogs.h"

#include "preview/VYRLogPreviewParser.h"
#include "simcore/vyrlog/VyrLogReader.h"
#include "simcore/vyrlog/VyrLogWriter.h"

#include <gtest/gtest.h>

using namespace VyrTest;

namespace {

TEST(VyrPreviewCompat, ThePreviewParserReadsWhatTheWriterWrote) {
    const ScratchFolder scratch("compat");
    const std::filesystem::path folder = scratch;
    const auto path = folder / "compat.vyr";
    {
        VyrLogWriter writer;
        ASSERT_TRUE(writer.open(path));
        VyrDeviceInfo hub;
        hub.name = "Hub";
        // Its device record is the longer one that carries a time reference.
        hub.timeReference = 1'765'850'000.25;
        hub.streams.push_back(stream(
            1, "adc", 100, 1,
            {column(0, VyrDataType::i24, "raw", "counts"), column(1, VyrDataType::f32, "v", "V")}));
        ASSERT_TRUE(writer.addDevice(hub, 500));
        VyrDeviceInfo sensor;
        sensor.route = "/2/7";
        sensor.sessionId = 9;
        sensor.streams.push_back(stream(3, "temp", 5, 2, {column(0, VyrDataType::u16, "t", "cC")}));
        ASSERT_TRUE(writer.addDevice(sensor, 500));
        const VyrStreamHandle adc = *writer.stream("/", 1);
        const VyrStreamHandle temp = *writer.stream("/2/7", 3);
        // 80 s of samples and a 10 s gap: the preview's 100 s window takes the whole log.
        for (int i = 0; i < 8000; ++i) {
            if (i == 5000) {
                ASSERT_TRUE(writer.startSegment(adc, 560));
            }
            const double row[2] = {double(i % 2 ? -i * 100 : i * 100), i * 0.001};
            ASSERT_TRUE(writer.appendRows(adc, row, 1));
            if (i % 40 == 0) {
                const double t = 2000 + i;
                ASSERT_TRUE(writer.appendRows(temp, &t, 1));
            }
        }
        ASSERT_TRUE(writer.close());
    }

    VyrLogReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.error();
    VYRLogPreviewParser parser(path.string());
    const VYRLogPreview preview = parser.parse();
    EXPECT_FALSE(preview.parseMessage) << *preview.parseMessage;
    EXPECT_EQ(std::uint64_t(preview.packetCount), reader.packetCount());
    ASSERT_EQ(preview.devices.size(), 2u);
    EXPECT_EQ(preview.devices[0].route, "/");
    EXPECT_EQ(preview.devices[0].name, "Hub");
    EXPECT_EQ(preview.devices[1].route, "/2/7");
    EXPECT_EQ(preview.devices[1].name, "Device 9");
    EXPECT_EQ(preview.columns.size(), 3u);
    ASSERT_EQ(reader.devices().size(), 2u);
    EXPECT_EQ(reader.devices()[0].timeReference, std::optional(1'765'850'000.25));
    EXPECT_EQ(reader.devices()[1].timeReference, std::nullopt);

    ASSERT_TRUE(preview.plot);
    EXPECT_EQ(preview.plot->route, "/");
    EXPECT_EQ(preview.plot->streamID, 1);
    EXPECT_EQ(preview.plot->columnIndex, 0);
    std::vector<VyrSample> samples;
    ASSERT_TRUE(reader.readColumn({"/", 1, 0}, 500.01, 600.01, samples));
    EXPECT_EQ(samples.size(), 8000u);
    ASSERT_EQ(preview.plot->points.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The same instant: the preview multiplies the rounded period by the count, the core
        // divides the count by the rate, so the last bit may differ.
        EXPECT_DOUBLE_EQ(preview.plot->points[i].x, samples[i].time) << i;
        EXPECT_EQ(preview.plot->points[i].y, samples[i].value) << i;
    }

    // Cut inside its last packet, both read the same complete packets and the same rest.
    std::vector<std::uint8_t> bytes = readBytes(path);
    bytes.resize(bytes.size() - 5);
    const auto cut = folder / "cut.vyr";
    writeBytes(cut, bytes);
    VyrLogReader cutReader;
    ASSERT_TRUE(cutReader.open(cut)) << cutReader.error();
    VYRLogPreviewParser cutParser(cut.string());
    const VYRLogPreview cutPreview = cutParser.parse();
    EXPECT_EQ(std::uint64_t(cutPreview.packetCount), cutReader.packetCount());
    EXPECT_EQ(cutReader.packetCount(), reader.packetCount() - 1);
    ASSERT_TRUE(cutPreview.parseMessage);
    EXPECT_EQ(*cutPreview.parseMessage, "Stopped parsing with " +
                                            std::to_string(cutReader.trailingBytes()) +
                                            " trailing bytes.");
    EXPECT_LT(cutReader.sampleCount(), reader.sampleCount());
}

} // namespace
