/*
 * Tests the typed event decoder. Each event goes through dispatchRuntimeEvent into a
 * RecordingEventHandler, which keeps the handler calls it received and the failure lines it was
 * given. completeEvents() builds one valid event for each code from 1 to 16. The tests use that
 * set to show that every proper prefix fails as truncated with no call, and that decoded fields
 * hold the written values. Further cases cover unknown codes, trailing bytes, saturation, flag and
 * presence bytes, JSON value tags, the nesting limit, profiler receipts, and the little-endian
 * reader underneath.
 */
#include "RecordingEventHandler.h"
#include "TypedEventBytes.h"

#include "core/RuntimeEventReader.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The single failure line expected for any input that ends early, including empty input and a cut
// inside the two-byte code.
const QString truncatedLine =
    QStringLiteral("Failed to decode typed Rust event: Unexpected end of typed Rust event");

// The handler is returned by value, so each call gives a fresh record of calls and failures.
RecordingEventHandler decodeEvent(const QByteArray& event) {
    RecordingEventHandler handler;
    dispatchRuntimeEvent(2, event, handler);
    return handler;
}

// One complete event of every code, with every optional field present somewhere.
std::vector<std::pair<int, QByteArray>> completeEvents() {
    using B = TypedEventBytes;
    // Entry i holds code i+1; the at() lambda in CompleteEventsCarryTheirFields indexes by that.
    std::vector<std::pair<int, QByteArray>> events;
    events.emplace_back(1, B(1).str("streaming").str("ok").bytes);
    events.emplace_back(2, B(2).str("boom").bytes);
    events.emplace_back(3, B(3).str("dbg").bytes);
    // A device list with one device that has two routes: "/" with its optional field absent and
    // "/1" with it present as "S".
    events.emplace_back(4, B(4).u32(1)
                               .str("sim://a")
                               .str("A")
                               .str("sim")
                               .str("d")
                               .u32(2)
                               .str("/")
                               .absent()
                               .str("/1")
                               .present()
                               .str("S")
                               .bytes);
    // Metadata for one device whose meta is "SN", "fw", 2, 7, "Hub". It has one stream with one
    // column whose optional display value is 0.5, and one rpc "gain". The rpc's flag bytes 1, 2
    // and 0 are read as readable, writable and persistent. Its present value uses tag 5 for an
    // object holding key "a", tag 4 for a two-element array, tag 1 for a bool with byte 1, and tag
    // 2 for the number 2.5.
    events.emplace_back(5, B(5).u32(1)
                               .str("sim://a")
                               .str("/")
                               .str("SN")
                               .str("fw")
                               .u64(2)
                               .u64(7)
                               .str("Hub")
                               .u32(1)
                               .u8(1)
                               .str("imu")
                               .u64(3)
                               .u64(12)
                               .f64(100)
                               .u32(1)
                               .key("/", 1, 0)
                               .str("ax")
                               .str("g")
                               .str("f32")
                               .str("acc")
                               .present()
                               .f64(0.5)
                               .u32(1)
                               .str("/")
                               .str("gain")
                               .u64(4)
                               .str("rw")
                               .str("u8")
                               .u8(1)
                               .u8(2)
                               .u8(0)
                               .u8(0)
                               .present()
                               .u8(5)
                               .u32(1)
                               .str("a")
                               .u8(4)
                               .u32(2)
                               .u8(1)
                               .u8(1)
                               .u8(2)
                               .f64(2.5)
                               .bytes);
    // Playback fields 0, 10 and 2, then one present optional (1) and one absent optional, giving
    // PlaybackEvent{0, 10, 2, 1.0, nullopt}.
    events.emplace_back(6, B(6).f64(0).f64(10).f64(2).present().f64(1).absent().bytes);
    // Log progress: 3 and 4, then optionals present 5, present 1.0, absent, present 2.0 and
    // present 0.
    events.emplace_back(7, B(7).u64(3)
                               .u64(4)
                               .present()
                               .u64(5)
                               .present()
                               .f64(1)
                               .absent()
                               .present()
                               .f64(2)
                               .present()
                               .u64(0)
                               .bytes);
    // Two key and value pairs; the second, key "/1" with stream 2 and index 3 and value -2, is
    // checked below.
    events.emplace_back(8, B(8).u32(2).key("/", 1, 0).f64(1.5).key("/1", 2, 3).f64(-2).bytes);
    events.emplace_back(9, B(9).str("r").u8(1).present().str("t").present().u64(3).absent().bytes);
    // The format string "csv" is what maps to ExportFormat::csv.
    events.emplace_back(10, B(10)
                                .str("r")
                                .u8(1)
                                .present()
                                .str("/o.csv")
                                .present()
                                .str("csv")
                                .present()
                                .u64(9)
                                .present()
                                .u64(100)
                                .absent()
                                .bytes);
    events.emplace_back(11, B(11).str("/1").f64(2.5).str("hello").bytes);
    // An rpc result whose present value is tag 3, a string, "x".
    events.emplace_back(12, B(12)
                                .str("r")
                                .u8(1)
                                .present()
                                .str("/")
                                .present()
                                .str("gain")
                                .present()
                                .u8(3)
                                .str("x")
                                .absent()
                                .bytes);
    // An rpc id of 70000 is beyond 16 bits, so it shows the id is not cut to a smaller width.
    events.emplace_back(13, B(13).str("/").present().str("gain").present().u64(70000).bytes);
    // This event text is what makes invalidatesRpcs() true.
    events.emplace_back(14, B(14).str("/").str("RpcInvalidated(gain)").bytes);
    // The same key written twice collapses into one set element.
    events.emplace_back(15, B(15).u32(2).key("/", 1, 0).key("/", 1, 0).bytes);
    // Code 16 decodes without error but calls no handler method; the count check below expects 0
    // calls for it.
    events.emplace_back(16, B(16).str("ignored").bytes);
    return events;
}

} // namespace

TEST(TypedEvents, EveryCodeDecodesCompletelyAndEveryPrefixIsTruncated) {
    for (const auto& [code, event] : completeEvents()) {
        const auto complete = decodeEvent(event);
        EXPECT_TRUE(complete.failures.isEmpty())
            << code << ": " << complete.failures.join("|").toStdString();
        EXPECT_EQ(complete.calls.size(), code == 16 ? 0u : 1u) << code;
        // Every cut from 0 to size-1 is a proper prefix. Each one must give exactly the truncation
        // line and no call, so nothing is delivered from a partly read event, even when the cut
        // falls inside the two-byte code.
        for (qsizetype cut = 0; cut < event.size(); ++cut) {
            const auto handler = decodeEvent(event.first(cut));
            EXPECT_TRUE(handler.calls.empty()) << code << " cut " << cut;
            EXPECT_EQ(handler.failures, QStringList{truncatedLine}) << code << " cut " << cut;
        }
    }
}

TEST(TypedEvents, CompleteEventsCarryTheirFields) {
    const auto events = completeEvents();
    const auto at = [&](int code) { return decodeEvent(events.at(size_t(code - 1)).second); };

    EXPECT_EQ(*at(1).only<StatusEvent>(), (StatusEvent{"streaming", "ok"}));
    const auto list = at(4);
    const AvailableDevice& available = list.only<DeviceListEvent>()->devices.at(0);
    EXPECT_EQ(available.routes.at(0), (AvailableDeviceRoute{"/", std::nullopt}));
    EXPECT_EQ(available.routes.at(1), (AvailableDeviceRoute{"/1", "S"}));

    const auto metadata = at(5);
    const DeviceInfo& device = metadata.only<MetadataEvent>()->devices.at(0);
    EXPECT_EQ(device.meta, (DeviceMeta{"SN", "fw", 2, 7, "Hub"}));
    EXPECT_EQ(device.streams.at(0).columns.at(0).displayValue, 0.5);
    const RpcInfo& rpc = device.rpcs.at(0);
    EXPECT_TRUE(rpc.readable);
    EXPECT_TRUE(rpc.writable); // flag byte 2 reads as true
    EXPECT_FALSE(rpc.persistent);
    // The expected text formats 2.5 with the current QLocale and 5 decimals, matching how
    // description() formats numbers.
    EXPECT_EQ(rpc.value->description(),
              QString("[\"a\": true, ") + QLocale().toString(2.5, 'f', 5) + "]");

    EXPECT_EQ(*at(6).only<PlaybackEvent>(), (PlaybackEvent{0, 10, 2, 1.0, std::nullopt}));
    EXPECT_EQ(*at(7).only<LogProgressEvent>(),
              (LogProgressEvent{3, 4, 5, 1.0, std::nullopt, 2.0, 0}));
    EXPECT_EQ(at(8).only<StreamValuesEvent>()->values.at(1),
              (StreamValueEvent{{"/1", 2, 3}, -2.0}));
    EXPECT_EQ(*at(9).only<ViewDataEvent>(), (ViewDataEvent{"r", true, "t", 3, std::nullopt}));
    EXPECT_EQ(*at(10).only<ExportResultEvent>(),
              (ExportResultEvent{"r", true, "/o.csv", ExportFormat::csv, 9, 100, std::nullopt}));
    EXPECT_EQ(*at(11).only<VyrLogMessageEvent>(), (VyrLogMessageEvent{"/1", 2.5, "hello"}));
    EXPECT_EQ(*at(12).only<RpcResultEvent>()->value, JSONValue::string("x"));
    EXPECT_EQ(at(13).only<RpcInvalidatedEvent>()->rpcId, 70000u);
    EXPECT_TRUE(at(14).only<DeviceEventEvent>()->invalidatesRpcs());
    EXPECT_EQ(*at(15).only<std::set<ColumnKey>>(), (std::set<ColumnKey>{{"/", 1, 0}}));
}

TEST(TypedEvents, ShortAndUnknownCodes) {
    // An empty input, a single byte, and a status code with no fields all count as truncated, not
    // as unknown codes.
    EXPECT_EQ(decodeEvent(QByteArray()).failures, QStringList{truncatedLine});
    EXPECT_EQ(decodeEvent(QByteArray(1, '\x01')).failures, QStringList{truncatedLine});
    const auto statusWithoutFields = decodeEvent(QByteArray("\x01\x00", 2));
    EXPECT_EQ(statusWithoutFields.failures, QStringList{truncatedLine});
    EXPECT_TRUE(statusWithoutFields.calls.empty());
    // Codes 0, 17 and 65535 are outside the known range. They give a bare unknown-event line with
    // no decode prefix and no call.
    for (const std::uint16_t code : {0, 17, 65535}) {
        const auto handler = decodeEvent(TypedEventBytes(code).str("anything").bytes);
        EXPECT_EQ(handler.failures, QStringList{"Unknown typed Rust event"}) << code;
        EXPECT_TRUE(handler.calls.empty());
    }
}

// Trailing bytes are checked only after a full event has been decoded and handled. Code 16 still
// reports its 1 extra byte, and the status event is delivered before its 4 extra bytes are
// reported.
TEST(TypedEvents, TrailingBytesAreReportedAfterTheHandlerRan) {
    const auto ignored = decodeEvent(TypedEventBytes(16).str("x").u8(0).bytes);
    EXPECT_EQ(
        ignored.failures,
        QStringList{"Failed to decode typed Rust event: Typed Rust event has 1 trailing byte(s)"});
    const auto status = decodeEvent(TypedEventBytes(1).str("logging").str("m").u32(0).bytes);
    ASSERT_TRUE(status.only<StatusEvent>());
    EXPECT_EQ(
        status.failures,
        QStringList{"Failed to decode typed Rust event: Typed Rust event has 4 trailing byte(s)"});
}

TEST(TypedEvents, SaturationAndClamping) {
    // The two u64 meta fields saturate instead of wrapping. All ones becomes the int64 maximum in
    // nStreams rather than -1, and 2^32+5 becomes 4294967295 in sessionId rather than 5.
    const auto meta = decodeEvent(TypedEventBytes(5)
                                      .u32(1)
                                      .str("u")
                                      .str("/")
                                      .str("s")
                                      .str("f")
                                      .u64(~0ull)
                                      .u64((1ull << 32) + 5)
                                      .str("n")
                                      .u32(0)
                                      .u32(0)
                                      .bytes);
    ASSERT_TRUE(meta.only<MetadataEvent>()) << meta.failures.join("|").toStdString();
    const DeviceMeta& m = meta.only<MetadataEvent>()->devices.at(0).meta;
    EXPECT_EQ(m.sessionId, 4294967295u);
    EXPECT_EQ(m.nStreams, std::numeric_limits<std::int64_t>::max());

    // Indexes of 2^64-1 and 2^63 both decode as 0, so the two keys differ only by stream.
    const auto keys =
        decodeEvent(TypedEventBytes(15).u32(2).key("/", 0, ~0ull).key("/", 1, 1ull << 63).bytes);
    EXPECT_EQ(*keys.only<std::set<ColumnKey>>(), (std::set<ColumnKey>{{"/", 0, 0}, {"/", 1, 0}}));

    // The uppercase "CSV" is not recognised. It leaves the format empty and adds no failure line.
    const auto upper = decodeEvent(TypedEventBytes(10)
                                       .str("r")
                                       .u8(1)
                                       .absent()
                                       .present()
                                       .str("CSV")
                                       .absent()
                                       .absent()
                                       .absent()
                                       .bytes);
    ASSERT_TRUE(upper.only<ExportResultEvent>());
    EXPECT_FALSE(upper.only<ExportResultEvent>()->format);
    EXPECT_TRUE(upper.failures.isEmpty());
}

TEST(TypedEvents, FlagsPresenceAndJsonValues) {
    // ok = 2, presence 0xFF, JSON bool byte 2, a repeated object key keeps the later value.
    const auto result = decodeEvent(TypedEventBytes(12)
                                        .str("r")
                                        .u8(2)
                                        .present(0xFF)
                                        .str("/")
                                        .absent()
                                        .present(0xFF)
                                        .u8(5)
                                        .u32(3)
                                        .str("k")
                                        .u8(1)
                                        .u8(2)
                                        .str("k")
                                        .u8(2)
                                        .f64(7)
                                        .str("b")
                                        .u8(0)
                                        .absent()
                                        .bytes);
    // The byte 2 in the ok field and the 0xFF presence bytes are all read as true or present.
    ASSERT_TRUE(result.only<RpcResultEvent>()) << result.failures.join("|").toStdString();
    const RpcResultEvent& event = *result.only<RpcResultEvent>();
    EXPECT_TRUE(event.ok);
    EXPECT_EQ(event.route, "/");
    const auto* object = event.value->objectValue();
    ASSERT_TRUE(object);
    // The second "k" (number 7) replaces the first (bool true).
    EXPECT_EQ(object->at("k"), JSONValue::number(7));
    EXPECT_EQ(object->at("b"), JSONValue::null());

    // A JSON bool byte of 2 reads as true.
    const auto bools = decodeEvent(
        TypedEventBytes(12).str("r").u8(1).absent().absent().present().u8(1).u8(2).absent().bytes);
    EXPECT_EQ(bools.only<RpcResultEvent>()->value, JSONValue::boolean(true));

    // A present value with tag 0 becomes JSON null, while an absent value leaves the optional
    // empty, so the two are kept apart.
    const auto nullValue = decodeEvent(
        TypedEventBytes(12).str("r").u8(0).absent().absent().present().u8(0).absent().bytes);
    const auto absentValue =
        decodeEvent(TypedEventBytes(12).str("r").u8(0).absent().absent().absent().absent().bytes);
    EXPECT_EQ(nullValue.only<RpcResultEvent>()->value, JSONValue::null());
    EXPECT_FALSE(absentValue.only<RpcResultEvent>()->value);
}

TEST(TypedEvents, DecodeFailuresApplyNothing) {
    // An unknown JSON tag stops decoding with its number in the message and delivers nothing.
    const auto badTag = decodeEvent(
        TypedEventBytes(12).str("r").u8(1).absent().absent().present().u8(9).absent().bytes);
    EXPECT_EQ(badTag.failures,
              QStringList{"Failed to decode typed Rust event: Invalid typed JSON value tag 9"});
    EXPECT_TRUE(badTag.calls.empty());

    // 0xC3 starts a two-byte UTF-8 sequence, but 0x28 is not a continuation byte, so the string is
    // rejected.
    const auto badString = decodeEvent(TypedEventBytes(2).str(QByteArray("\xC3\x28", 2)).bytes);
    EXPECT_EQ(
        badString.failures,
        QStringList{"Failed to decode typed Rust event: Invalid UTF-8 string in typed Rust event"});

    // The first pair is complete but the second ends early. No call is made, so the first value is
    // not delivered on its own.
    const auto secondTruncated =
        decodeEvent(TypedEventBytes(8).u32(2).key("/", 1, 0).f64(1).key("/", 1, 1).u32(0).bytes);
    EXPECT_TRUE(secondTruncated.calls.empty());
    EXPECT_EQ(secondTruncated.failures, QStringList{truncatedLine});

    // A forged count is refused before anything is reserved for it.
    const auto forged = decodeEvent(TypedEventBytes(8).u32(0xFFFFFFFF).bytes);
    EXPECT_EQ(forged.failures, QStringList{truncatedLine});
    const auto forgedString = decodeEvent(TypedEventBytes(2).u32(0xFFFFFFFF).bytes);
    EXPECT_EQ(forgedString.failures, QStringList{truncatedLine});
}

// One array level more than maxTypedJSONDepth fails with a nesting message, and exactly
// maxTypedJSONDepth levels decode. Each level is tag 4 with a count of 1, the innermost value is
// null, and the trailing absent closes the event.
TEST(TypedEvents, DeeplyNestedJsonValuesFail) {
    TypedEventBytes event(12);
    event.str("r").u8(1).absent().absent().present();
    for (int i = 0; i < maxTypedJSONDepth + 1; ++i)
        event.u8(4).u32(1);
    event.u8(0).absent();
    const auto deep = decodeEvent(event.bytes);
    EXPECT_TRUE(deep.calls.empty());
    ASSERT_EQ(deep.failures.size(), 1);
    EXPECT_TRUE(deep.failures.front().startsWith(
        "Failed to decode typed Rust event: Typed JSON value nested"));

    TypedEventBytes shallow(12);
    shallow.str("r").u8(1).absent().absent().present();
    for (int i = 0; i < maxTypedJSONDepth; ++i)
        shallow.u8(4).u32(1);
    shallow.u8(0).absent();
    EXPECT_TRUE(decodeEvent(shallow.bytes).failures.isEmpty());
}

// handleTypedEvent is called directly with profiling on. The single receipt records the whole
// event size, including the code bytes, and carries a start time.
TEST(TypedEvents, StreamValuesReceiptForTheProfiler) {
    const QByteArray event = TypedEventBytes(8).u32(1).key("/", 1, 0).f64(1.5).bytes;
    RecordingEventHandler handler;
    handler.profiling = true;
    handleTypedEvent(event, handler);
    ASSERT_EQ(handler.receipts.size(), 1u);
    EXPECT_EQ(handler.receipts[0].byteCount, event.size());
    EXPECT_TRUE(handler.receipts[0].profileStartNanos);
}

// Nine bytes: two are read, then four, leaving position 6. Asking for 8 with only 3 left throws
// and leaves the position at 6, so the next 2-byte read still gives 0x0807.
TEST(RuntimeEventReader, ReadsIntegersLittleEndian) {
    RuntimeEventReader reader(QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9));
    EXPECT_EQ(reader.readLittleEndianInteger(2), 0x0201u);
    EXPECT_EQ(reader.readLittleEndianInteger(4), 0x06050403u);
    EXPECT_THROW(reader.readLittleEndianInteger(8), RuntimeEventDecodeError);
    EXPECT_EQ(reader.position(), 6);
    EXPECT_EQ(reader.readLittleEndianInteger(2), 0x0807u);
}
