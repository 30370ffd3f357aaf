// What the core still sends for an earlier connection after a new connect: it arrives through the
// session's one event entry, as the core's own event lines and frames do, and is dropped until
// the core answers the new connect ("connecting").
#include "SessionTestSupport.h"

#include "../core/TypedEventBytes.h"

#include "core/ModelJson.h"
#include "core/RuntimeEventReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace {

using Phase = ConnectionProgress::Phase;

QByteArray line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray statusLine(const char* state, const char* message = nullptr) {
    return line({{"type", "status"},
                 {"state", state},
                 {"message", QString::fromUtf8(message ? message : state)}});
}

class ConnectionEvents : public SessionTest {
protected:
    AvailableDevice demo{QStringLiteral("sim://demo"),
                         QStringLiteral("Corvane Demo Hub"),
                         QStringLiteral("simulated"),
                         {},
                         {}};
    AvailableDevice solo{QStringLiteral("sim://solo"),
                         QStringLiteral("Corvane Solo Sensor"),
                         QStringLiteral("simulated"),
                         {},
                         {}};
    AvailableDevice unreachable{QStringLiteral("tcp://localhost:5555"),
                                QStringLiteral("tcp://localhost:5555"),
                                QStringLiteral("remembered"),
                                {},
                                {}};

    void json(const QByteArray& bytes) { client->handleRustEvent(0, bytes); }
    void frame(const QByteArray& bytes) { client->handleRustEvent(1, bytes); }
    void typed(const QByteArray& bytes) { client->handleRustEvent(2, bytes); }

    // The demo hub as the core describes it: a hub at "/" and a sensor behind it.
    static DeviceInfo hub() {
        return device("/", "Hub Board",
                      {stream(1, "power",
                              {column("/", 1, 0, "voltage", "V"), column("/", 1, 1, "current"),
                               column("/", 1, 2, "temperature")})},
                      {setting("/", "led.brightness", "u8", true, true)});
    }
    static DeviceInfo sensor(const QString& route, const QString& name) {
        std::vector<ColumnInfo> imu;
        for (int c = 0; c < 4; ++c)
            imu.push_back(column(route, 1, c, QStringLiteral("accel%1").arg(c), "g"));
        return device(route, name, {stream(1, "imu", imu)},
                      {setting(route, "gain", "f32", true, true)});
    }
    static QByteArray metadataLine(const std::vector<DeviceInfo>& devices) {
        QJsonArray array;
        for (const DeviceInfo& d : devices)
            array.append(toJson(d));
        return line({{"type", "metadata"}, {"devices", array}});
    }
    static QByteArray valuesLine(const QString& route, int count, double base = 0) {
        QJsonArray values;
        for (int c = 0; c < count; ++c)
            values.append(
                QJsonObject{{"key", toJson(ColumnKey{route, 1, c})}, {"value", base + 0.5 * c}});
        return line({{"type", "streamValues"}, {"values", values}});
    }
    // What the sidebar's read-out of a column shows, if anything.
    static std::optional<double> readOut(const BridgeClient& s, const ColumnKey& key) {
        for (const DeviceInfo& d : s.devices())
            for (const StreamInfo& st : d.streams)
                for (const ColumnInfo& c : st.columns)
                    if (c.key == key)
                        return c.displayValue;
        return std::nullopt;
    }
    // A live frame of pane 1 whose samples start at `start` s.
    static QByteArray liveFrame(double start) {
        return FrameBuilder()
            .header2(0, 1, 1, start + 4.4)
            .series("/1/0", 1, 0, 200, {{start, 0.1}, {start + 4.4, 0.2}})
            .data();
    }

    // A frame of pane 0 shown as a spectrum.
    static QByteArray spectrumFrame() {
        return FrameBuilder()
            .header2(1, 0, 1, 4.4)
            .series("/1/0", 1, 0, 200, {{1.0, 0.3}, {50.0, 0.01}})
            .data();
    }

    // An event the core may still send for a connection, and whether the session took it.
    struct LateEvent {
        const char* what;
        std::function<void()> send;
        std::function<bool(const BridgeClient&)> tookEffect;
        bool belongsToTheConnection;
    };
    // Every event that belongs to a connection, followed by the extra ones of a case and by the
    // answers to requests and device lists, which belong to no connection and always pass.
    std::vector<LateEvent> lateEvents(std::initializer_list<LateEvent> extra) {
        std::vector<LateEvent> events = connectionsEvents();
        events.insert(events.end(), extra);
        const std::vector<LateEvent> unbound = eventsOfNoConnection();
        events.insert(events.end(), unbound.begin(), unbound.end());
        return events;
    }
    std::vector<LateEvent> connectionsEvents() {
        return {
            {"a time plot's frame", [this] { frame(liveFrame(0)); },
             [](const BridgeClient& s) {
                 return s.livePlotStartSeconds().has_value() || s.plotFrames().frame(1);
             },
             true},
            {"a spectrum's frame", [this] { frame(spectrumFrame()); },
             [](const BridgeClient& s) { return s.plotFrames().frame(0) != nullptr; }, true},
            {"stream values", [this] { json(valuesLine("/1/0", 4, 17)); },
             [](const BridgeClient& s) {
                 return s.connectionProgress().streamValueCount > 0 ||
                        readOut(s, key("/1/0", 1, 0)) == std::optional<double>(17);
             },
             true},
            {"metadata",
             [this] {
                 json(metadataLine({hub(), sensor("/1/0", "Motion")}));
             },
             [](const BridgeClient& s) {
                 return s.devices().size() == 2 && s.devices()[1].meta.name == "Motion";
             },
             true},
            {"a status", [this] { json(statusLine("streaming")); },
             [](const BridgeClient& s) { return s.connectionProgress().phase == Phase::streaming; },
             true},
            {"a status's message", [this] { json(statusLine("streaming", "late")); },
             [](const BridgeClient& s) { return s.status() == "late"; }, true},
            {"a log message",
             [this] {
                 json(line({{"type", "logMessage"},
                            {"route", "/1/0"},
                            {"timestampSeconds", 2.4},
                            {"message", "late"}}));
             },
             [](const BridgeClient& s) { return !s.logMessages().empty(); }, true},
            {"a setting's answer",
             [this] {
                 json(line({{"type", "rpcResult"},
                            {"requestId", "R"},
                            {"ok", true},
                            {"route", "/1/0"},
                            {"name", "gain"},
                            {"value", 2.0}}));
             },
             [](const BridgeClient& s) { return s.rpcReplyRevision("/1/0#gain") > 0; }, true},
            {"settings invalidated",
             [this] {
                 json(line({{"type", "rpcInvalidated"}, {"route", "/"}}));
             },
             [](const BridgeClient& s) { return s.rpcCacheNeedsReload(); }, true},
            {"active columns",
             [this] {
                 typed(TypedEventBytes(std::uint16_t(TypedRuntimeEventCode::activeColumnsEvent))
                           .u32(1)
                           .key("/1/0", 7, 3)
                           .bytes);
             },
             [](const BridgeClient& s) { return s.activeColumns().count(key("/1/0", 7, 3)) > 0; },
             true},
            {"a device event",
             [this] {
                 json(line(
                     {{"type", "deviceEvent"}, {"route", "/"}, {"event", "RpcInvalidated(7)"}}));
             },
             [](const BridgeClient& s) { return s.rpcCacheNeedsReload(); }, true},
            {"a playback position",
             [this] {
                 json(
                     line({{"type", "playback"}, {"start", 0.0}, {"end", 9.0}, {"position", 9.0}}));
             },
             [](const BridgeClient& s) { return s.isInspectionMode(); }, true},
        };
    }
    std::vector<LateEvent> eventsOfNoConnection() {
        return {
            {"a device list",
             [this] {
                 json(line({{"type", "deviceList"},
                            {"devices", QJsonArray{toJson(AvailableDevice{
                                            "sim://other", "Other", "simulated", {}, {}})}}}));
             },
             [](const BridgeClient& s) {
                 return std::any_of(
                     s.availableDevices().begin(), s.availableDevices().end(),
                     [](const AvailableDevice& d) { return d.url == "sim://other"; });
             },
             false},
            {"an export's answer",
             [this] {
                 json(line({{"type", "exportResult"},
                            {"requestId", runtime->exports.at(0).requestId},
                            {"ok", true},
                            {"outputPath", "/tmp/out.csv"}}));
             },
             [](const BridgeClient& s) { return s.runningExports().empty(); }, false},
        };
    }

    // sim://demo connected and streaming, 2.5 s in.
    void demoStreaming() {
        session().connectTo(demo);
        for (const char* state : {"connecting", "connected", "discovering", "metadata"})
            json(statusLine(state));
        json(metadataLine({hub(), sensor("/1/0", "Motion Sensor")}));
        json(statusLine("streaming"));
        json(valuesLine("/1/0", 4));
        frame(liveFrame(0));
        scheduler.advanceSeconds(2.5);
        ASSERT_EQ(client->connectionProgress().phase, Phase::streaming);
        ASSERT_EQ(client->devices().size(), 2u);
    }
};

} // namespace

// Every kind of event the demo connection may still have on its way when the user connects the
// next device: until the core answers that connect, none of them reaches the new attempt; the
// same event after the answer does. Answers to requests and device lists belong to no
// connection and pass at once.
TEST_F(ConnectionEvents, AnEarlierConnectionsEventsAreDroppedUntilTheCoreAnswersTheConnect) {
    const std::vector<LateEvent> cases = lateEvents({
        {"log progress",
         [this] {
             json(line({{"type", "logProgress"}, {"packets", 40}, {"bytes", 4096}}));
         },
         [](const BridgeClient& s) { return s.logPackets() > 0; }, true},
        {"an error",
         [this] {
             json(line({{"type", "error"}, {"message", "Device stopped sending: sim://demo"}}));
         },
         [](const BridgeClient& s) { return s.connectionProgress().phase == Phase::failed; }, true},
    });
    for (const LateEvent& c : cases) {
        SCOPED_TRACE(c.what);
        client.reset();
        demoStreaming();
        client->exportLog(QStringLiteral("/tmp/run.vyr"), QStringLiteral("/tmp/out.csv"),
                          ExportFormat::csv);
        ASSERT_EQ(client->runningExports().size(), 1u);

        client->connectTo(solo);
        c.send();
        EXPECT_EQ(c.tookEffect(*client), !c.belongsToTheConnection) << "before the answer";
        if (!c.belongsToTheConnection)
            continue;
        json(statusLine("connecting"));
        c.send();
        EXPECT_TRUE(c.tookEffect(*client)) << "after the answer";
    }
}

// The switch as the user makes it: demo streams for 2.5 s, then solo is connected while demo's
// last values, frames and log progress are still on their way. Solo's attempt shows only solo's
// figures, and solo gets its own default plot.
TEST_F(ConnectionEvents, ASwitchShowsOnlyTheNewDevicesFigures) {
    demoStreaming();
    client->connectTo(solo);
    EXPECT_TRUE(client->devices().empty()) << "no device of the previous connection is listed";
    json(valuesLine("/1/0", 4));
    json(valuesLine("/", 3));
    frame(liveFrame(0));
    json(line({{"type", "logProgress"}, {"packets", 40}, {"bytes", 4096}, {"startSeconds", 0}}));
    scheduler.advanceSeconds(0.2); // the values' delayed publication
    EXPECT_TRUE(client->devices().empty());
    EXPECT_EQ(client->connectionProgress().streamValueCount, 0);
    EXPECT_FALSE(client->livePlotStartSeconds());
    EXPECT_FALSE(client->logStartSeconds());
    ASSERT_EQ(client->plotPanes().size(), 1u);
    EXPECT_TRUE(client->plotPanes()[0].columns.empty());

    for (const char* state : {"connecting", "connected", "discovering", "metadata"})
        json(statusLine(state));
    json(metadataLine({sensor("/", "Solo Sensor")}));
    json(statusLine("streaming"));
    frame(liveFrame(7.25));
    ASSERT_EQ(client->devices().size(), 1u);
    EXPECT_EQ(client->devices()[0].meta.name, QStringLiteral("Solo Sensor"));
    EXPECT_EQ(client->connectionProgress().deviceCount, 1);
    EXPECT_EQ(client->livePlotStartSeconds(), std::optional<double>(7.25));
    ASSERT_EQ(client->plotPanes().size(), 1u);
    EXPECT_EQ(
        client->plotPanes()[0].columns,
        (std::set<ColumnKey>{key("/", 1, 0), key("/", 1, 1), key("/", 1, 2), key("/", 1, 3)}));
}

// A remembered address that does not answer: "Connection Failed" counts nothing of the device
// that streamed before, and the sidebar lists none of its streams or settings.
TEST_F(ConnectionEvents, AFailedAttemptCountsNothingOfThePreviousDevice) {
    demoStreaming();
    client->connectTo(unreachable);
    json(valuesLine("/1/0", 4));
    json(valuesLine("/", 3));
    json(line({{"type", "rpcResult"},
               {"requestId", "R"},
               {"ok", true},
               {"route", "/"},
               {"name", "led.brightness"},
               {"value", 128}}));
    json(statusLine("connecting"));
    json(line({{"type", "error"}, {"message", "Connection refused: tcp://localhost:5555"}}));
    const ConnectionProgress& failed = client->connectionProgress();
    EXPECT_EQ(failed.phase, Phase::failed);
    EXPECT_FALSE(failed.didReceiveStreamValues);
    EXPECT_EQ(failed.streamValueCount, 0);
    EXPECT_EQ(failed.rpcReplyCount, 0);
    EXPECT_FALSE(failed.didLoadMetadata);
    EXPECT_TRUE(client->devices().empty());
    EXPECT_FALSE(client->rpc(QStringLiteral("/"), QStringLiteral("led.brightness")));
}

// Connecting twice before the core answered the first: the first attempt's answer and what
// follows it are as stale as the streaming device's events; an opened log waits in the same way
// for its own answer.
TEST_F(ConnectionEvents, OnlyTheAnswerToTheNewestCallOpensTheWay) {
    demoStreaming();
    client->connectTo(unreachable);
    client->connectTo(solo);
    json(statusLine("connecting")); // the unreachable attempt's
    json(metadataLine({hub()}));
    EXPECT_TRUE(client->devices().empty());
    EXPECT_EQ(client->connectionProgress().deviceURL, solo.url);
    EXPECT_EQ(client->connectionProgress().message, QStringLiteral("Connecting to sim://solo"));
    json(statusLine("connecting")); // solo's
    json(metadataLine({sensor("/", "Solo Sensor")}));
    ASSERT_EQ(client->devices().size(), 1u);

    client->openLogFile(QStringLiteral("/tmp/run.vyr"));
    json(valuesLine("/", 4));
    frame(liveFrame(3));
    json(metadataLine({sensor("/", "Solo Sensor")}));
    EXPECT_TRUE(client->devices().empty());
    EXPECT_FALSE(client->plotFrames().frame(1));
    json(statusLine("loading"));
    json(metadataLine({hub()}));
    ASSERT_EQ(client->devices().size(), 1u);
    EXPECT_EQ(client->devices()[0].meta.name, QStringLiteral("Hub Board"));
}

// Everything the demo connection sent before the user ended it may still be on its way: after
// Disconnect (the menu, the toolbar and a closing window all end it so) or after a canceled
// attempt, none of it reaches the window (no frame of a time plot or a spectrum, no read-out,
// log line, setting answer or status), until a new connect is answered. The core's word that
// the link is down, a failure (as of a log that could not be finished), the progress of the log
// it closed, device lists and answers to requests still pass.
TEST_F(ConnectionEvents, AnEndedConnectionsEventsAreDroppedAfterDisconnectOrCancel) {
    const std::vector<LateEvent> cases = lateEvents({
        {"the word that the link is down", [this] { json(statusLine("disconnected", "Gone")); },
         [](const BridgeClient& s) { return s.status() == "Gone"; }, false},
        {"a failure",
         [this] {
             json(line({{"type", "error"}, {"message", "Logging failed: No space left"}}));
         },
         [](const BridgeClient& s) { return s.status() == "Logging failed: No space left"; },
         false},
        {"the closed log's progress",
         [this] {
             json(line({{"type", "logProgress"}, {"packets", 40}, {"bytes", 4096}}));
         },
         [](const BridgeClient& s) { return s.logPackets() > 0; }, false},
    });
    struct Ending {
        const char* what;
        std::function<void()> end;
    };
    const Ending endings[] = {
        {"Disconnect while streaming",
         [this] {
             demoStreaming();
             client->disconnectDevice();
         }},
        {"Cancel while the metadata is read",
         [this] {
             session().connectTo(demo);
             for (const char* state : {"connecting", "connected", "discovering", "metadata"})
                 json(statusLine(state));
             client->cancelConnection();
         }},
    };
    const auto connectionsOwn = std::count_if(
        cases.begin(), cases.end(), [](const LateEvent& c) { return c.belongsToTheConnection; });
    for (const Ending& ending : endings) {
        int nextConnectionsEvents = 0;
        for (const LateEvent& c : cases) {
            SCOPED_TRACE(std::string(ending.what) + ": " + c.what);
            client.reset();
            ending.end();
            client->exportLog(QStringLiteral("/tmp/run.vyr"), QStringLiteral("/tmp/out.csv"),
                              ExportFormat::csv);
            ASSERT_FALSE(c.tookEffect(*client)) << "before it arrives";

            c.send();
            scheduler.advanceSeconds(0.2); // the read-outs' delayed publication
            EXPECT_EQ(c.tookEffect(*client), !c.belongsToTheConnection) << "after the end";
            if (!c.belongsToTheConnection)
                continue;
            // The next connection's own events pass once the core answered its connect; the
            // ended one's do not come back with it, nor pass while the connect is unanswered.
            client->connectTo(demo);
            c.send();
            scheduler.advanceSeconds(0.2);
            EXPECT_FALSE(c.tookEffect(*client)) << "before the next connect's answer";
            json(statusLine("connecting"));
            json(metadataLine({hub(), sensor("/1/0", "Motion Sensor")}));
            scheduler.advanceSeconds(0.2);
            ASSERT_FALSE(c.tookEffect(*client)) << "the ended connection's came back";
            c.send();
            scheduler.advanceSeconds(0.2);
            EXPECT_TRUE(c.tookEffect(*client)) << "after the next connect's answer";
            ++nextConnectionsEvents;
        }
        EXPECT_EQ(nextConnectionsEvents, connectionsOwn) << ending.what;
    }
}
