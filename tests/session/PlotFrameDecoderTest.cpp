/*
 * Checks decodeBinaryPlotFrame against hand-built byte frames. Each malformed frame must give no
 * frame and an exact error text. Valid frames cover header versions 0–1 against 2 and later, the
 * viewport-end flag bit, and series fields with and without a naming callback. Every prefix of a
 * good frame must report truncation. The decode helper turns a QByteArray into the
 * pointer-and-length call, and errorText also asserts that no frame came back.
 */
#include "SessionTestSupport.h"

#include "session/PlotFrameDecoder.h"

namespace {

// Passes no naming callback, so series labels take the decoder's fallback form checked in
// SeriesKeysPointsAndNames.
PlotFrameDecodeResult decode(const QByteArray& bytes) {
    return decodeBinaryPlotFrame(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                 std::size_t(bytes.size()));
}

QString errorText(const QByteArray& bytes) {
    const PlotFrameDecodeResult result = decode(bytes);
    EXPECT_FALSE(result.frame.has_value());
    // "<decoded>" stands in when no error is present, so a case that wrongly decodes fails as a
    // readable text mismatch instead of dereferencing an empty error.
    return result.error ? result.error->text() : QStringLiteral("<decoded>");
}

// The expected text for every too-short input, whichever field the bytes run out in.
const QString truncated = QStringLiteral("Unexpected end of binary plot frame");

// Builds a 16-byte version-1 header: mode u8, flags u8, version u16, series count u32 and end f64
// (1 + 1 + 2 + 4 + 8 = 16). A 15-byte prefix is therefore one short.
QByteArray v1Header(std::uint32_t count, std::uint8_t flags = 0, double end = 0) {
    return FrameBuilder().u8(0).u8(flags).u16(1).u32(count).f64(end).data();
}

} // namespace

TEST(PlotFrameDecoder, ErrorTexts) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    };
    const QByteArray badRoute("\xC3\x28", 2);
    // The order of checks shows here. Mode 255 is rejected although only two bytes follow, so the
    // mode is checked before the length. The bad-UTF-8 route reports the UTF-8 error although the
    // frame would also run short later, so a route is validated as soon as it is read. Huge series
    // or point counts report truncation rather than any other failure.
    const std::vector<Case> cases = {
        {"empty frame", {}, truncated},
        {"mode 2 alone", QByteArray(1, '\x02'), QStringLiteral("Invalid binary plot mode 2")},
        {"mode 255 before length", QByteArray("\xFF\x00", 2),
         QStringLiteral("Invalid binary plot mode 255")},
        {"three bytes", QByteArray(3, '\0'), truncated},
        {"v1 of 15 bytes", v1Header(0).left(15), truncated},
        {"v2 of 19 bytes", FrameBuilder().header2(0, 3, 0, std::nullopt).data().left(19),
         truncated},
        {"v1 with one trailing byte", v1Header(0) + QByteArray(1, '\x07'),
         QStringLiteral("Binary plot frame has 1 trailing byte(s)")},
        {"bad UTF-8 route, also short later",
         FrameBuilder().header2(0, 1, 1, std::nullopt).u16(2).bytes(badRoute).data(),
         QStringLiteral("Invalid UTF-8 string in binary plot frame")},
        {"overlong UTF-8 route",
         FrameBuilder()
             .header2(0, 1, 1, std::nullopt)
             .u16(2)
             .bytes(QByteArray("\xC0\x80", 2))
             .data(),
         QStringLiteral("Invalid UTF-8 string in binary plot frame")},
        {"surrogate in a UTF-8 route",
         FrameBuilder()
             .header2(0, 1, 1, std::nullopt)
             .u16(3)
             .bytes(QByteArray("\xED\xA0\x80", 3))
             .data(),
         QStringLiteral("Invalid UTF-8 string in binary plot frame")},
        {"route longer than the frame",
         FrameBuilder().header2(0, 1, 1, std::nullopt).u16(40).bytes("/0").data(), truncated},
        {"three points announced, two held",
         FrameBuilder()
             .header2(0, 1, 1, 5.0)
             .u16(2)
             .bytes("/0")
             .u8(1)
             .u32(0)
             .f64(100)
             .u32(3)
             .f64(1)
             .f64(2)
             .f64(3)
             .f64(4)
             .data(),
         truncated},
        {"series count beyond the bytes", FrameBuilder().header2(0, 1, 0xFFFFFFFF, 1.0).data(),
         truncated},
        {"point count beyond the bytes",
         FrameBuilder().header2(0, 1, 1, 1.0).u16(0).u8(1).u32(0).f64(1).u32(0xFFFFFFFF).data(),
         truncated},
        {"series cut inside its fixed fields",
         FrameBuilder().header2(0, 1, 1, 1.0).u16(0).u8(1).u32(0).data(), truncated},
    };
    // Streaming the case name makes a failure say which case broke.
    for (const Case& c : cases)
        EXPECT_EQ(errorText(c.bytes), c.text) << c.what;
}

TEST(PlotFrameDecoder, HeaderVersions) {
    // Version 0 and 1: 16 bytes, pane 0.
    for (std::uint16_t version : {0, 1}) {
        // Mode byte 1 decodes as fft and flags 1 gives a viewport end. The version field is varied
        // while the 16-byte layout carries no pane id, so the pane id is 0.
        const QByteArray bytes = FrameBuilder().u8(1).u8(1).u16(version).u32(0).f64(12.5).data();
        const PlotFrameDecodeResult result = decode(bytes);
        ASSERT_TRUE(result.frame) << version;
        EXPECT_EQ(result.frame->paneId, 0);
        EXPECT_EQ(result.frame->mode, PlotMode::fft);
        EXPECT_EQ(result.frame->viewportEnd, 12.5);
        EXPECT_TRUE(result.frame->series.empty());
    }
    // Version 2 and later: 20 bytes with a pane id.
    for (std::uint16_t version : {2, 7}) {
        // Versions 2 and 7 both read a u32 pane id before the count. The value 4000000000 is above
        // the signed 32-bit range, so it checks that the id is read unsigned into a 64-bit paneId.
        const QByteArray bytes =
            FrameBuilder().u8(0).u8(1).u16(version).u32(4000000000u).u32(0).f64(3).data();
        const PlotFrameDecodeResult result = decode(bytes);
        ASSERT_TRUE(result.frame) << version;
        EXPECT_EQ(result.frame->paneId, 4000000000LL);
        EXPECT_EQ(result.frame->mode, PlotMode::timeseries);
    }
}

TEST(PlotFrameDecoder, OnlyFlagBitZeroMeansAViewportEnd) {
    // 0xFE sets every flag bit but bit 0, and still yields no viewport end even though 99.0 sits
    // in the bytes. 0xFF adds bit 0 and yields 99.0.
    for (std::uint8_t flags : {0x00, 0xFE}) {
        const PlotFrameDecodeResult result = decode(v1Header(0, flags, 99.0));
        ASSERT_TRUE(result.frame);
        EXPECT_FALSE(result.frame->viewportEnd.has_value()) << int(flags);
    }
    const PlotFrameDecodeResult withEnd = decode(v1Header(0, 0xFF, 99.0));
    ASSERT_TRUE(withEnd.frame);
    EXPECT_EQ(withEnd.frame->viewportEnd, 99.0);
}

TEST(PlotFrameDecoder, SeriesKeysPointsAndNames) {
    // Pane 2 with two series: the first has route "/0", stream 2, column 5, rate 250 and two
    // points; the second has an empty route and no points.
    const QByteArray bytes = FrameBuilder()
                                 .header2(0, 2, 2, 30.0)
                                 .series("/0", 2, 5, 250.0, {{1, 2}, {3, 4}})
                                 .series("", 1, 0, 10.0, {})
                                 .data();
    const PlotFrameDecodeResult unnamed = decode(bytes);
    ASSERT_TRUE(unnamed.frame);
    const auto& series = unnamed.frame->series;
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].key, key("/0", 2, 5));
    // Without a callback the label is "<route> stream <s> column <c>" and the units stay empty.
    EXPECT_EQ(series[0].label, QStringLiteral("/0 stream 2 column 5"));
    EXPECT_TRUE(series[0].units.isEmpty());
    EXPECT_EQ(series[0].sampleRate, 250.0);
    EXPECT_EQ(*series[0].points, (std::vector<PlotPoint>{{1, 2}, {3, 4}}));
    EXPECT_EQ(series[1].key, key("", 1, 0));
    EXPECT_TRUE(series[1].points->empty());
    // pointCount sums over all series: 2 + 0 = 2.
    EXPECT_EQ(unnamed.frame->pointCount(), 2u);

    // The callback gets each series' ColumnKey and returns a (label, units) pair that replaces the
    // fallback.
    const PlotFrameDecodeResult named = decodeBinaryPlotFrame(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
        [](const ColumnKey& k) {
            return std::make_pair(QStringLiteral("named ") + QString::number(k.columnIndex),
                                  QStringLiteral("V"));
        });
    ASSERT_TRUE(named.frame);
    EXPECT_EQ(named.frame->series[0].label, QStringLiteral("named 5"));
    EXPECT_EQ(named.frame->series[0].units, QStringLiteral("V"));
}

TEST(PlotFrameDecoder, EveryPrefixOfAGoodFrameIsTruncated) {
    const QByteArray bytes = FrameBuilder()
                                 .header2(1, 1, 2, 2.0)
                                 .series("/1", 1, 0, 1, {{0, 1}})
                                 .series("/", 1, 1, 1, {{2, 3}})
                                 .data();
    ASSERT_TRUE(decode(bytes).frame);
    // Cuts run from 0 (empty) up to one byte short, covering the header, the route lengths, the
    // fixed series fields and the points. Each must give the truncation text. The routes are
    // ASCII, so no cut can turn into a UTF-8 error.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut)
        EXPECT_EQ(errorText(bytes.left(cut)), truncated) << cut;
}
