/*
 * Tests dispatchRuntimeEvent, which takes an event kind and its bytes and passes the result to a
 * RecordingEventHandler, either as recorded calls or as failure texts. Kind 0 carries JSON lines,
 * kind 1 raw bytes handed on unchanged, and kind 2 typed binary events; kind 7 is reported as
 * unknown. The line tests go through decodeLine, which builds a fresh handler for each line, so
 * every result's calls, failures and receipts come from one dispatch. Failures read "Failed to
 * decode Rust event: <description>: <echoed line>", with the echo replaced for non-UTF-8 bytes and
 * shortened for long lines.
 */
#include "RecordingEventHandler.h"

#include "core/JsonEventDecoder.h"

#include <gtest/gtest.h>

namespace {

// profiling is set before dispatch because it decides whether a receipt carries profileStartNanos,
// as the streamValues case checks.
RecordingEventHandler decodeLine(const QByteArray& line, bool profiling = false) {
    RecordingEventHandler handler;
    handler.profiling = profiling;
    dispatchRuntimeEvent(0, line, handler);
    return handler;
}

// A failing line must produce no calls and exactly one failure that starts with the fixed prefix,
// ends with ": " plus the whole line, and contains descriptionPart.
void expectFailure(const QByteArray& line, const char* descriptionPart) {
    const auto handler = decodeLine(line);
    EXPECT_TRUE(handler.calls.empty()) << line.toStdString();
    ASSERT_EQ(handler.failures.size(), 1) << line.toStdString();
    const QString failure = handler.failures.front();
    EXPECT_TRUE(failure.startsWith("Failed to decode Rust event: ")) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(": " + QString::fromUtf8(line))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(descriptionPart)) << failure.toStdString();
}

} // namespace

TEST(EventIntake, KindsRouteToTheirDecoders) {
    RecordingEventHandler handler;
    // One handler is shared by the three dispatches below, so later checks look at calls[0] and
    // failures.back() rather than at whole lists.
    dispatchRuntimeEvent(7, "x", handler);
    EXPECT_EQ(handler.failures, QStringList{"Unknown Rust event kind 7"});
    EXPECT_TRUE(handler.calls.empty());

    // Kind 1 hands over its bytes untouched as one QByteArray call, even bytes that are not text.
    dispatchRuntimeEvent(1, QByteArray("\x01\x02", 2), handler);
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(std::get<QByteArray>(handler.calls[0]), QByteArray("\x01\x02", 2));

    dispatchRuntimeEvent(2, QByteArray("\x11\x00", 2), handler);
    EXPECT_EQ(handler.failures.back(), "Unknown typed Rust event");
}

// An empty line still fails, and its echo is empty, so the failure ends with the bare ": "
// separator.
TEST(JsonEventLines, EmptyLineFailsWithEmptyEcho) {
    const auto handler = decodeLine(QByteArray());
    ASSERT_EQ(handler.failures.size(), 1);
    EXPECT_TRUE(handler.failures.front().startsWith("Failed to decode Rust event: "));
    EXPECT_TRUE(handler.failures.front().endsWith(": "));
}

// Type names are matched case-sensitively: "Status" is treated like any unknown type and dropped
// with neither a call nor a failure.
TEST(JsonEventLines, UnknownTypesAreIgnoredWithoutTrace) {
    for (const char* line :
         {R"({"type":"Status","state":"a","message":"b"})", R"({"type":"somethingNew","x":1})"}) {
        const auto handler = decodeLine(line);
        EXPECT_TRUE(handler.calls.empty()) << line;
        EXPECT_TRUE(handler.failures.isEmpty()) << line;
    }
}

// Descriptions name the missing or wrong key, and nested keys use a dotted path with indices, such
// as "values[1].key" for the second value's missing key. Range checks reject 65536 for rpcId, -1
// for packets and 2.5 for rows.
TEST(JsonEventLines, BadLinesFailWithTheirDescription) {
    expectFailure(R"({"type":"status","state":"streaming"})", "Missing key \"message\"");
    expectFailure(R"({"state":"x","message":"y"})", "Missing key \"type\"");
    expectFailure(R"({"type":5})", "Expected a string at \"type\"");
    expectFailure(R"([1,2])", "Expected an object");
    expectFailure(R"({"type":"status",)", "Malformed JSON");
    expectFailure(R"({"type":"exportResult","requestId":"r","ok":true,"format":"xml"})",
                  "Unknown value \"xml\" at \"format\"");
    expectFailure(R"({"type":"rpcInvalidated","name":"gain"})", "Missing key \"route\"");
    expectFailure(R"({"type":"rpcInvalidated","route":"/","rpcId":65536})", "rpcId");
    expectFailure(R"({"type":"logProgress","packets":-1,"bytes":0})", "packets");
    expectFailure(R"({"type":"viewData","requestId":"r","ok":true,"rows":2.5})", "rows");
    expectFailure(R"({"type":"playback","start":0,"end":"1","position":0})",
                  "Expected a number at \"end\"");
    expectFailure(R"({"type":"metadata","devices":[{"url":"u"}]})", "devices[0].route");
    expectFailure(
        R"({"type":"streamValues","values":[{"key":{"route":"/","streamId":1,"columnIndex":0},"value":1},{"value":2}]})",
        "values[1].key");
}

TEST(JsonEventLines, NonUtf8AndLongLinesAreEchoedSafely) {
    // Bytes that are not valid UTF-8 are echoed as "<binary>" instead of as text.
    const auto binary = decodeLine(QByteArray("\xff\xfe{", 3));
    ASSERT_EQ(binary.failures.size(), 1);
    EXPECT_TRUE(binary.failures.front().endsWith(": <binary>"));

    // This line lacks "message", so it fails, and about 10,000 bytes of it must be cut: the
    // failure stays under 2300 characters and states the line's size in bytes.
    const QByteArray longLine = R"({"type":"status","state":")" + QByteArray(10000, 'a') + R"("})";
    const auto capped = decodeLine(longLine);
    ASSERT_EQ(capped.failures.size(), 1);
    EXPECT_LT(capped.failures.front().size(), 2300);
    EXPECT_TRUE(capped.failures.front().contains(QString::number(longLine.size()) + " bytes"));
}

TEST(JsonEventLines, EveryTypeReachesItsHandler) {
    {
        // Extra keys such as "x":null are ignored.
        const auto h =
            decodeLine(R"({"type":"status","state":"streaming","message":"ok","x":null})");
        ASSERT_TRUE(h.only<StatusEvent>());
        EXPECT_EQ(*h.only<StatusEvent>(), (StatusEvent{"streaming", "ok"}));
    }
    EXPECT_EQ(*decodeLine(R"({"type":"error","message":"boom"})").only<ErrorEvent>(),
              ErrorEvent{"boom"});
    EXPECT_EQ(*decodeLine(R"({"type":"debug","message":"d"})").only<DebugEvent>(), DebugEvent{"d"});
    {
        const auto h = decodeLine(
            R"({"type":"deviceList","devices":[{"url":"sim://a","label":"A","kind":"sim","detail":"","routes":[{"route":"/"},{"route":"/1","name":"S"}]}]})");
        ASSERT_TRUE(h.only<DeviceListEvent>());
        const auto& device = h.only<DeviceListEvent>()->devices.at(0);
        EXPECT_EQ(device.routes.size(), 2u);
        EXPECT_EQ(device.routes[1].name, "S");
    }
    {
        // recordingStart given as null decodes the same as absent, leaving both optional fields
        // empty.
        const auto h = decodeLine(
            R"({"type":"playback","start":0,"end":10.5,"position":2,"recordingStart":null})");
        ASSERT_TRUE(h.only<PlaybackEvent>());
        EXPECT_EQ(*h.only<PlaybackEvent>(),
                  (PlaybackEvent{0, 10.5, 2, std::nullopt, std::nullopt}));
    }
    {
        // packets is beyond the signed 64-bit range, so it has to be read as unsigned 64-bit;
        // startSeconds is absent from the line and stays empty.
        const auto h = decodeLine(
            R"({"type":"logProgress","packets":18446744073709549568,"bytes":5,"fileBytes":7,"serializeErrors":0})");
        ASSERT_TRUE(h.only<LogProgressEvent>());
        EXPECT_EQ(h.only<LogProgressEvent>()->packets, 18446744073709549568ull);
        EXPECT_EQ(h.only<LogProgressEvent>()->fileBytes, 7u);
        EXPECT_FALSE(h.only<LogProgressEvent>()->startSeconds);
    }
    {
        const QByteArray line =
            R"({"type":"streamValues","values":[{"key":{"route":"/","streamId":1,"columnIndex":2},"value":1.5}]})";
        // With profiling on, the receipt gets a start timestamp, and its byteCount is the raw
        // line's length.
        const auto h = decodeLine(line, true);
        ASSERT_TRUE(h.only<StreamValuesEvent>());
        EXPECT_EQ(h.only<StreamValuesEvent>()->values.at(0), (StreamValueEvent{{"/", 1, 2}, 1.5}));
        EXPECT_EQ(h.receipts.at(0).byteCount, line.size());
        EXPECT_TRUE(h.receipts.at(0).profileStartNanos);
        EXPECT_FALSE(decodeLine(line).receipts.at(0).profileStartNanos);
    }
    {
        // The JSON escape \t in text becomes a real tab character.
        const auto h =
            decodeLine(R"({"type":"viewData","requestId":"r","ok":true,"text":"a\tb","rows":3})");
        ASSERT_TRUE(h.only<ViewDataEvent>());
        EXPECT_EQ(h.only<ViewDataEvent>()->rows, 3);
        EXPECT_EQ(h.only<ViewDataEvent>()->text, "a\tb");
    }
    {
        // A failed export has no format; format is optional and filled only when the line has one.
        const auto h =
            decodeLine(R"({"type":"exportResult","requestId":"r","ok":false,"error":"e"})");
        ASSERT_TRUE(h.only<ExportResultEvent>());
        EXPECT_FALSE(h.only<ExportResultEvent>()->format);
        EXPECT_EQ(decodeLine(R"({"type":"exportResult","requestId":"r","ok":true,"format":"hdf5"})")
                      .only<ExportResultEvent>()
                      ->format,
                  ExportFormat::hdf5);
    }
    EXPECT_EQ(
        *decodeLine(R"({"type":"logMessage","route":"/1","timestampSeconds":2.5,"message":"hi"})")
             .only<VyrLogMessageEvent>(),
        (VyrLogMessageEvent{"/1", 2.5, "hi"}));
    {
        // A null value decodes to an empty optional rather than a JSON null, and an array value
        // keeps its elements.
        const auto h = decodeLine(R"({"type":"rpcResult","requestId":"r","ok":true,"value":null})");
        ASSERT_TRUE(h.only<RpcResultEvent>());
        EXPECT_FALSE(h.only<RpcResultEvent>()->value);
        const auto v =
            decodeLine(R"({"type":"rpcResult","requestId":"r","ok":true,"value":[1,"a"]})");
        EXPECT_EQ(v.only<RpcResultEvent>()->value->arrayValue()->size(), 2u);
    }
    // rpcId is optional, and the accepted range ends at 65535, since 65536 fails above.
    EXPECT_TRUE(decodeLine(R"({"type":"rpcInvalidated","route":"/"})").only<RpcInvalidatedEvent>());
    EXPECT_EQ(decodeLine(R"({"type":"rpcInvalidated","route":"/","rpcId":65535})")
                  .only<RpcInvalidatedEvent>()
                  ->rpcId,
              65535u);
}

// invalidatesRpcs needs the exact, case-sensitive prefix "RpcInvalidated(": a lowercase first
// letter does not match, and the prefix alone, with nothing after it, does.
TEST(JsonEventLines, DeviceEventsInvalidateOnlyWithTheExactPrefix) {
    const auto h =
        decodeLine(R"j({"type":"deviceEvent","route":"/","event":"RpcInvalidated(gain)"})j");
    ASSERT_TRUE(h.only<DeviceEventEvent>());
    EXPECT_TRUE(h.only<DeviceEventEvent>()->invalidatesRpcs());
    EXPECT_FALSE((DeviceEventEvent{"/", "rpcInvalidated(gain)"}.invalidatesRpcs()));
    EXPECT_FALSE((DeviceEventEvent{"/", "Reset"}.invalidatesRpcs()));
    EXPECT_TRUE((DeviceEventEvent{"/", "RpcInvalidated("}.invalidatesRpcs()));
}
