// The preview summary: file facts, readable strings, ordered lists and the plotted column.
#include "preview/VYRPreviewSummary.h"
#include "tests/preview/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Sets both access and modification time to seconds. With followLink false, AT_SYMLINK_NOFOLLOW
// changes the link itself rather than its target.
void setModified(const std::string& path, std::int64_t seconds, bool followLink = true) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, followLink ? 0 : AT_SYMLINK_NOFOLLOW), 0);
}
// Whole seconds since the clock's epoch, so times compare exactly with the values set by
// setModified.
std::int64_t secondsOf(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}
} // namespace

// A file that cannot be stat'ed leaves every fact empty and still produces the parser's unreadable
// message.
TEST(PreviewSummary, UnreadableFileKeepsFactsAndReportsIt) {
    ScratchDir dir;
    const VYRPreviewSummary missing(dir.path("missing.vyr"));
    EXPECT_EQ(missing.fileSize, 0u);
    EXPECT_FALSE(missing.modifiedDate);
    EXPECT_EQ(missing.previewBytes, 0);
    EXPECT_TRUE(missing.printableRuns.empty());
    EXPECT_EQ(missing.log.parseMessage, "Could not read file.");
    EXPECT_EQ(missing.log.packetCount, 0);
    EXPECT_TRUE(missing.log.devices.empty());
    EXPECT_FALSE(missing.log.plot);

    // A FIFO is not read (it would block); a directory neither.
    const std::string fifo = dir.path("pipe.vyr");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The summary is built on another thread with a ten-second bound, so a blocking read of the
    // FIFO fails the test.
    auto summary = std::async(std::launch::async, [&] { return VYRPreviewSummary(fifo); });
    ASSERT_EQ(summary.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const VYRPreviewSummary pipe = summary.get();
    EXPECT_EQ(pipe.log.parseMessage, "Could not read file.");
    EXPECT_EQ(pipe.previewBytes, 0);
    // The FIFO can be stat'ed, so it has a modified time even though none of its bytes are read.
    EXPECT_TRUE(pipe.modifiedDate);

    // An empty name gives the scratch directory itself.
    const VYRPreviewSummary folder(dir.path(""));
    EXPECT_EQ(folder.log.parseMessage, "Could not read file.");
}

// A readable empty file has facts but no packets, message, chosen column or plot.
TEST(PreviewSummary, EmptyReadableFile) {
    ScratchDir dir;
    const VYRPreviewSummary empty(dir.write("empty.vyr", Bytes{}));
    EXPECT_EQ(empty.fileSize, 0u);
    EXPECT_TRUE(empty.modifiedDate);
    EXPECT_EQ(empty.log.packetCount, 0);
    EXPECT_EQ(empty.log.sampleCount, 0);
    EXPECT_FALSE(empty.log.parseMessage);
    EXPECT_FALSE(empty.log.selectedKeyDescription);
    EXPECT_FALSE(empty.log.plot);
}

// The link and its target get different times, so the expected value shows that the summary
// follows the link.
TEST(PreviewSummary, SymlinkShowsTheTargetsSizeAndDate) {
    ScratchDir dir;
    const std::string target = dir.write("target.vyr", Bytes(1234, 0x20));
    const std::string link = dir.path("link.vyr");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    setModified(target, 1700000000);
    setModified(link, 1600000000, false);
    const VYRPreviewSummary summary(link);
    EXPECT_EQ(summary.fileSize, 1234u);
    ASSERT_TRUE(summary.modifiedDate);
    EXPECT_EQ(secondsOf(*summary.modifiedDate), 1700000000);
}

// A run needs at least 5 bytes before trimming. Surrounding whitespace is then trimmed, inner
// newlines and tabs are kept, and a byte outside ASCII ends the run.
TEST(PreviewSummary, PrintableRuns) {
    auto runs = [](const std::string& text) {
        return VYRPreviewSummary::findPrintableRuns(
            VYRBytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    using List = std::vector<std::string>;
    // Two runs are separated by control bytes: "abcde" reaches 5 bytes, while "abcd" with 4 is
    // dropped.
    EXPECT_EQ(runs(std::string("abcde\x01"
                               "abcd\x02",
                               11)),
              List{"abcde"});
    EXPECT_EQ(runs(std::string(" abc \x01", 6)), List{"abc"}); // 5 bytes before trimming
    // The run is long enough, but trimming leaves nothing, so it is not listed.
    EXPECT_EQ(runs(std::string("   \r\n  \x01", 8)), List{});
    EXPECT_EQ(runs("line one\n\tline two\r\n"), List{"line one\n\tline two"});
    // The two non-ASCII bytes split the text, and "caf" is too short to keep.
    EXPECT_EQ(runs(std::string("caf\xC3\xA9s and more", 15)), List{"s and more"});
    // Twenty 6-byte runs split by NUL; only the first 14 come back, in file order.
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "run" + std::to_string(100 + i) + '\0';
    const List limited = runs(many);
    ASSERT_EQ(limited.size(), 14u);
    EXPECT_EQ(limited.front(), "run100");
    EXPECT_EQ(limited.back(), "run113");
}

// Only the first 524288 bytes (512 KiB) are read. A run starting 8 bytes before that limit is cut
// to its first 8 bytes, "crossing".
TEST(PreviewSummary, PreviewBytesStopAtTheLimit) {
    ScratchDir dir;
    Bytes bytes(600000, 0);
    const std::string crossing = "crossing-the-boundary";
    std::copy(crossing.begin(), crossing.end(), bytes.begin() + 524288 - 8);
    const VYRPreviewSummary summary(dir.write("big.vyr", bytes));
    EXPECT_EQ(summary.fileSize, 600000u);
    EXPECT_EQ(summary.previewBytes, 524288);
    EXPECT_EQ(summary.printableRuns, std::vector<std::string>{"crossing"});
}

// Devices sort by route text, so "/10" comes before "/2". Streams and columns sort by route, then
// stream id, then column id.
TEST(PreviewSummary, ListsAreOrderedByRouteThenIds) {
    ScratchDir dir;
    VyrLogBuilder log;
    log.device({2}, "two", "", "", 1).device({10}, "ten", "", "", 1).device({}, "root", "", "", 2);
    log.stream({}, 5, "five", 1, 0, 1).stream({}, 3, "three", 1, 0, 1);
    log.column({}, 5, 1, 0x55, "odd")
        .column({}, 5, 0, 0x05, "odder")
        .column({}, 7, 0, 0x05, "orphan");
    // The stream on route {10} sorts after every stream on "/" despite its smaller id.
    log.stream({10}, 1, "tens", 0, 0, 0);
    const VYRPreviewSummary summary(dir.write("order.vyr", log));
    ASSERT_EQ(summary.log.devices.size(), 3u);
    EXPECT_EQ(summary.log.devices[0].route, "/");
    EXPECT_EQ(summary.log.devices[1].route, "/10");
    EXPECT_EQ(summary.log.devices[2].route, "/2");
    // Stream 7 is only named by a column record, so it has no entry in streams while its column
    // still appears in columns.
    ASSERT_EQ(summary.log.streams.size(), 3u); // stream 7 has no metadata
    EXPECT_EQ(summary.log.streams[0].name, "three");
    EXPECT_EQ(summary.log.streams[1].name, "five");
    EXPECT_EQ(summary.log.streams[2].route, "/10");
    EXPECT_EQ(summary.log.streams[0].sampleRate, 0.0); // no segment
    ASSERT_EQ(summary.log.columns.size(), 3u);
    EXPECT_EQ(summary.log.columns[0].name, "odder");
    EXPECT_EQ(summary.log.columns[1].name, "odd");
    EXPECT_EQ(summary.log.columns[2].name, "orphan");
    // Only unknown types: lists filled, but nothing to plot.
    EXPECT_FALSE(summary.log.selectedKeyDescription);
    EXPECT_FALSE(summary.log.plot);
}

// Decimation 0 makes the rate 0, and samples on a stream with rate 0 produce no points, though a
// column was chosen and a plot exists.
TEST(PreviewSummary, RateIsZeroWithoutUsableSegment) {
    ScratchDir dir;
    VyrLogBuilder log;
    log.stream({}, 1, "s", 1, 1, 1).segment({}, 1, 0, 0, 100, 0).column({}, 1, 0, 0x10, "v");
    log.samples({}, 1, 0, 0, {1, 2});
    const VYRPreviewSummary summary(dir.write("rate.vyr", log));
    ASSERT_TRUE(summary.log.plot);
    EXPECT_EQ(summary.log.plot->sampleRate, 0.0);
    EXPECT_EQ(summary.log.streams.at(0).sampleRate, 0.0);
    EXPECT_TRUE(summary.log.plot->points.empty());
}

// The file is larger than 65536 bytes, so the scan crosses at least one read boundary. The plot
// stops at the window, and its first value must equal realisticX(0).
TEST(PreviewSummary, RealisticLog) {
    ScratchDir dir;
    const RealisticLog fixture = makeRealisticLog();
    ASSERT_GT(fixture.bytes.size(), 65536u);
    const VYRPreviewSummary summary(dir.write("realistic.vyr", fixture.bytes));
    EXPECT_EQ(summary.fileSize, fixture.bytes.size());
    EXPECT_FALSE(summary.log.parseMessage);
    EXPECT_EQ(summary.log.selectedKeyDescription, "/0/3 vector.x");
    ASSERT_EQ(summary.log.devices.size(), 2u);
    EXPECT_EQ(summary.log.devices[1].route, "/0/3");
    EXPECT_EQ(summary.log.devices[1].name, "Magnetometer");
    ASSERT_EQ(summary.log.streams.size(), 2u);
    EXPECT_EQ(summary.log.streams[0].name, "status");
    EXPECT_EQ(summary.log.streams[0].sampleRate, 10.0);
    EXPECT_EQ(summary.log.streams[1].sampleRate, 100.0);
    EXPECT_EQ(summary.log.columns.size(), 6u);
    // C2 B0 is the UTF-8 degree sign, so the units read as milli-degrees Celsius.
    EXPECT_EQ(summary.log.columns[0].units, "m\xC2\xB0"
                                            "C");
    const VYRPlotPreview& plot = *summary.log.plot;
    EXPECT_TRUE(plot.reachedPreviewLimit);
    EXPECT_DOUBLE_EQ(*plot.windowStart, 0.01);
    EXPECT_EQ(plot.units, "nT");
    EXPECT_EQ(plot.totalSamples, summary.log.sampleCount);
    EXPECT_NEAR(double(plot.totalSamples), 10001, 1);
    EXPECT_EQ(plot.points[0].y, realisticX(0));
    // The scan ended at the window, well before the end of the 120-second file.
    EXPECT_LT(summary.log.packetCount, 1 + 12 + 2400 + 12);
    // Texts of a record lie back to back, so they read as one run.
    EXPECT_EQ(summary.printableRuns.front(), "Corvane HubHUB-00429f3c2e1");
}

// Each variant changes one option of the realistic log and compares the summary with the plain one
// or with fixed numbers.
TEST(PreviewSummary, RealisticVariants) {
    ScratchDir dir;
    const VYRPreviewSummary plain(dir.write("plain.vyr", makeRealisticLog().bytes));

    RealisticLogOptions shortTruncated;
    shortTruncated.seconds = 50;
    shortTruncated.truncateTail = 7;
    const VYRPreviewSummary truncated(dir.write("t.vyr", makeRealisticLog(shortTruncated).bytes));
    // The last packet is a 17-byte status packet: 10 of its bytes remain.
    EXPECT_EQ(truncated.log.parseMessage, "Stopped parsing with 10 trailing bytes.");
    // The 50-second log ends before the window closes, so the limit is never reached.
    EXPECT_FALSE(truncated.log.plot->reachedPreviewLimit);
    EXPECT_EQ(truncated.log.plot->totalSamples, 5000);

    RealisticLogOptions stopped;
    stopped.stopTypeAtPacket = 300;
    const RealisticLog stopLog = makeRealisticLog(stopped);
    const VYRPreviewSummary stop(dir.write("s.vyr", stopLog.bytes));
    EXPECT_EQ(stop.log.parseMessage,
              "Stopped parsing at byte " + std::to_string(stopLog.stopOffset) + ".");
    EXPECT_EQ(stop.log.plot->totalSamples, 3000);

    RealisticLogOptions nan;
    nan.nanValues = true;
    const VYRPreviewSummary nans(dir.write("n.vyr", makeRealisticLog(nan).bytes));
    // The expectation removes one sample in fifty from the plain count.
    EXPECT_EQ(nans.log.sampleCount, plain.log.sampleCount - plain.log.sampleCount / 50);

    RealisticLogOptions segment;
    segment.unknownSegmentID = true;
    const VYRPreviewSummary unknownSegment(dir.write("u.vyr", makeRealisticLog(segment).bytes));
    // With unknown segment ids, the points must match the plain log in number and in the last x.
    ASSERT_EQ(unknownSegment.log.plot->points.size(), plain.log.plot->points.size());
    EXPECT_EQ(unknownSegment.log.plot->points.back().x, plain.log.plot->points.back().x);
}
