// The simulated core as a loaded library: its exported symbols, the failure test libraries,
// create/destroy, discovery, the connection sequence and the metadata it reports.
#include "SimCoreHarness.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>

namespace {

// The exact set of entry points the library must export, used both as the expected nm output and
// as the names each test library must resolve.
const std::set<std::string> thirteen = {
    "corvane_runtime_create",         "corvane_runtime_destroy",
    "corvane_runtime_list_devices",   "corvane_runtime_connect",
    "corvane_runtime_set_logging",    "corvane_runtime_open_log",
    "corvane_runtime_export_log",     "corvane_runtime_disconnect",
    "corvane_runtime_set_playback",   "corvane_runtime_copy_view_data",
    "corvane_runtime_set_plot_panes", "corvane_runtime_set_view",
    "corvane_runtime_call_rpc_value",
};

std::string siblingLibrary(const char* name) {
    std::string path = coreLibraryPath();
    // Keeps everything up to and including the last slash: "/a/b/libx.so" and "liby.so" give
    // "/a/b/liby.so". With no slash, npos + 1 wraps to 0 and only the bare name is returned.
    return path.substr(0, path.find_last_of('/') + 1) + name;
}

std::vector<std::string> statusStates(const std::vector<ReceivedEvent>& events) {
    // Status states in arrival order; non-JSON events parse to an empty object, whose type is
    // undefined, so they are skipped.
    std::vector<std::string> states;
    for (const auto& e : events)
        if (e.json().value("type") == "status")
            states.push_back(e.json().value("state").toString().toStdString());
    return states;
}

} // namespace

TEST(SimCoreLibrary, ExportsExactlyTheThirteenFunctions) {
    // The path is single-quoted for the shell and stderr is discarded, so a missing nm simply
    // produces no output lines.
    const std::string command = "nm -D --defined-only '" + coreLibraryPath() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        // Each width leaves room for the terminator: 63, 7 and 899 characters into buffers of 64,
        // 8 and 900 bytes. Only type T, code in the text section, counts, so defined data symbols
        // are ignored.
        char address[64], type[8], name[900];
        if (std::sscanf(line, "%63s %7s %899s", address, type, name) == 3 &&
            std::string(type) == "T")
            exported.insert(name);
    }
    pclose(pipe);
    // An empty set means nm produced nothing usable; the fallback only proves each expected name
    // resolves, not that nothing extra is exported.
    if (exported.empty()) { // nm missing: at least every function must resolve
        void* library = dlopen(coreLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr);
        for (const auto& name : thirteen)
            EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
        dlclose(library);
        return;
    }
    // Set equality fails on a missing function and on an extra exported one alike.
    EXPECT_EQ(exported, thirteen);
}

TEST(SimCoreLibrary, FailureLibrariesMissSetViewOrFailCreate) {
    // A sibling library built next to the core, exporting everything but set_view, so a loader's
    // missing-symbol path can be exercised.
    void* noSetView =
        dlopen(siblingLibrary("libcorvane_core_no_set_view.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(noSetView, nullptr) << dlerror();
    // The library still loads and resolves its other entry points; only the one lookup comes back
    // null.
    EXPECT_NE(dlsym(noSetView, "corvane_runtime_call_rpc_value"), nullptr);
    EXPECT_EQ(dlsym(noSetView, "corvane_runtime_set_view"), nullptr);
    dlclose(noSetView);

    void* nullCreate =
        dlopen(siblingLibrary("libcorvane_core_null_create.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullCreate, nullptr) << dlerror();
    // The second library resolves all thirteen names, so its failure shows up only when create is
    // called.
    for (const auto& name : thirteen)
        EXPECT_NE(dlsym(nullCreate, name.c_str()), nullptr) << name;
    auto create =
        reinterpret_cast<corvane_runtime_create_fn>(dlsym(nullCreate, "corvane_runtime_create"));
    // A null runtime from a library whose symbols all resolved is the case a loader must still
    // handle after dlsym succeeds.
    EXPECT_EQ(create(nullptr, 1), nullptr);
    dlclose(nullCreate);
}

TEST(SimCoreLifecycle, NoCallbackAfterDestroyReturns) {
    SimCore core;
    ASSERT_TRUE(core.ok());
    core.connectDemo();
    core.setPanes({0}, {0}, {10}, {800}, {1}, {0}, {0}, {"/1/0"}, {1}, {0});
    ASSERT_TRUE(core.waitForFrame(0, [](const DecodedFrame& f) { return !f.series.empty(); }));
    // Requests in flight (a slow capture, an export) must not call back afterwards either.
    core.callRpcValue(core.runtime(), "slow", "/1/0", "slow.capture", nullptr);
    core.destroy();
    // Read after destroy returns; any later rise in the count can only come from a callback made
    // after destruction.
    const uint64_t afterDestroy = core.callbackCount()->load();
    // 200 ms gives any straggling callback time to show up before the second read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(core.callbackCount()->load(), afterDestroy);
}

// A runtime destroyed right after it was created, its requests still queued or under way (a
// connect answered, its link not yet up): the core says nothing of its own ending (no
// "disconnected", no error) and nothing at all once destroy returned; all it may have said
// before is the start of its answers.
TEST(SimCoreLifecycle, CreateAndDestroyRightAwayIsQuiet) {
    struct Case {
        const char* what;
        std::function<void(SimCore&)> ask;
    };
    // Each case leaves different work pending at destroy: nothing, a device listing, a connect, a
    // connect with a setting call, and a connect already reported as connecting.
    const Case cases[] = {
        {"nothing asked", [](SimCore&) {}},
        {"a device list", [](SimCore& core) { core.listDevices(core.runtime(), 1); }},
        {"a connect",
         [](SimCore& core) { core.connect(core.runtime(), "sim://demo", "/", nullptr); }},
        {"a connect and a setting",
         [](SimCore& core) {
             core.connect(core.runtime(), "sim://demo", "/", nullptr);
             core.callRpcValue(core.runtime(), "R", "/", "uptime", nullptr);
         }},
        {"a connect under way",
         [](SimCore& core) {
             core.connect(core.runtime(), "sim://demo", "/", nullptr);
             // A failing ASSERT inside the lambda only returns from the lambda, so the loop still
             // destroys the core and records its count.
             ASSERT_TRUE(
                 core.waitFor([](const ReceivedEvent& e) { return isStatus(e, "connecting"); }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cores are kept after destroy so their counts and events can be checked once a single
        // 200 ms wait has covered all ten.
        std::vector<std::unique_ptr<SimCore>> cores;
        std::vector<uint64_t> atDestroy;
        for (int i = 0; i < 10; ++i) {
            // unique_ptr keeps each SimCore at a fixed address while the vector grows, which the
            // callback context needs.
            auto& core = *cores.emplace_back(std::make_unique<SimCore>());
            ASSERT_TRUE(core.ok());
            c.ask(core);
            core.destroy();
            atDestroy.push_back(core.callbackCount()->load());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (std::size_t i = 0; i < cores.size(); ++i) {
            // Any increase over the count taken right after destroy means a callback came after
            // destroy returned.
            EXPECT_EQ(cores[i]->callbackCount()->load(), atDestroy[i]) << "after destroy " << i;
            for (const ReceivedEvent& e : cores[i]->snapshot()) {
                // Events from before destroy may include the start of answers, but none may be an
                // error or a disconnected status.
                const QJsonObject json = e.json();
                EXPECT_NE(json.value("type").toString(), "error") << e.text();
                EXPECT_FALSE(isStatus(e, "disconnected")) << e.text();
            }
        }
    }
}

TEST(SimCoreDiscovery, ListsSimulatedDevicesWithRoutesAndSerialPorts) {
    SimCore core;
    // Flag 1 asks for the detailed listing; the demo device must come first, with the root route
    // and the motion sensor route in that order.
    core.listDevices(core.runtime(), 1);
    auto list = core.waitForJson("deviceList");
    ASSERT_TRUE(list);
    const QJsonArray devices = list->value("devices").toArray();
    ASSERT_GE(devices.size(), 1);
    const QJsonObject demo = devices.at(0).toObject();
    EXPECT_EQ(demo.value("url").toString(), "sim://demo");
    for (const auto& key : {"label", "kind", "detail"})
        EXPECT_TRUE(demo.value(key).isString()) << key;
    const QJsonArray routes = demo.value("routes").toArray();
    ASSERT_EQ(routes.size(), 2);
    EXPECT_EQ(routes.at(0).toObject().value("route").toString(), "/");
    EXPECT_EQ(routes.at(1).toObject().value("route").toString(), "/1/0");
    EXPECT_EQ(routes.at(1).toObject().value("name").toString(), "Motion Sensor");
    for (const auto& value : devices) {
        const QString url = value.toObject().value("url").toString();
        // Every entry, not only the demo, must be a simulated URL or a serial port under /dev/tty.
        EXPECT_TRUE(url.startsWith("sim://") || url.startsWith("serial:///dev/tty"))
            << url.toStdString();
    }
}

TEST(SimCoreDiscovery, StrictDiscoveryListsOnlyUsbAndAcmPorts) {
    SimCore core;
    // With flag 0 every serial entry must be a ttyUSB or ttyACM port; entries of other schemes are
    // not checked.
    core.listDevices(core.runtime(), 0);
    auto list = core.waitForJson("deviceList");
    ASSERT_TRUE(list);
    for (const auto& value : list->value("devices").toArray()) {
        const QString url = value.toObject().value("url").toString();
        if (url.startsWith("serial://")) {
            EXPECT_TRUE(url.startsWith("serial:///dev/ttyUSB") ||
                        url.startsWith("serial:///dev/ttyACM"))
                << url.toStdString();
        }
    }
}

TEST(SimCoreConnection, StatusSequenceComesFromTheWorkerThread) {
    SimCore core;
    core.connect(core.runtime(), "sim://demo", "/", nullptr);
    // Matches on the state field alone; events that are not JSON give an undefined value and never
    // match.
    ASSERT_TRUE(core.waitFor(
        [](const ReceivedEvent& e) { return e.json().value("state") == "streaming"; }));
    const auto events = core.snapshot();
    // The exact sequence is required, so a missing, repeated or reordered state fails.
    EXPECT_EQ(statusStates(events),
              (std::vector<std::string>{"connecting", "connected", "discovering", "metadata",
                                        "streaming"}));
    // The metadata event comes between the "metadata" and "streaming" states.
    std::vector<std::string> order;
    for (const auto& e : events) {
        // No event may be delivered on the test thread, so none of them comes from inside the
        // connect call.
        EXPECT_NE(e.thread, std::this_thread::get_id());
        const QString type = e.json().value("type").toString();
        if (type == "metadata")
            order.push_back("metadata-event");
        else if (type == "status")
            order.push_back(e.json().value("state").toString().toStdString());
    }
    // Places the metadata event in the status sequence: after the "metadata" state and before
    // "streaming".
    EXPECT_EQ(order, (std::vector<std::string>{"connecting", "connected", "discovering", "metadata",
                                               "metadata-event", "streaming"}));
}

TEST(SimCoreConnection, UnknownAndSerialUrlsEndInAnErrorEvent) {
    struct Case {
        const char* url;
        const char* messageStart;
    };
    for (const Case& c :
         {Case{"tcp://192.0.2.1:9000", "Unknown device URL: tcp://"},
          Case{"sim://nowhere", "Unknown device URL"}, Case{"/etc/passwd", "Unknown device URL"},
          Case{"serial:///etc/passwd", "Serial port not found"},
          Case{"serial:///dev/ttyUSB99", "Serial port not found"}}) {
        SimCore core;
        core.connect(core.runtime(), c.url, "/", nullptr);
        auto error = core.waitForJson("error");
        ASSERT_TRUE(error) << c.url;
        // Only the start of the message is compared, so text after the prefix, such as the rest of
        // the URL, is free.
        EXPECT_TRUE(error->value("message").toString().startsWith(c.messageStart))
            << c.url << ": " << error->value("message").toString().toStdString();
        // The snapshot is taken right after the error, so only "connecting" may have been reported
        // up to that point.
        EXPECT_EQ(statusStates(core.snapshot()), std::vector<std::string>{"connecting"}) << c.url;
    }
}

TEST(SimCoreConnection, DisconnectStopsStreaming) {
    SimCore core;
    core.connectDemo();
    core.disconnect(core.runtime());
    ASSERT_TRUE(core.waitFor(
        [](const ReceivedEvent& e) { return e.json().value("state") == "disconnected"; }));
    // The first 50 ms lets events already queued before the disconnect land; the count must then
    // stay the same over the next 200 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const size_t count = core.eventCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(core.eventCount(), count);
}

TEST(SimCoreMetadata, DescribesTwoDevicesWithTypedColumnsAndEverySettingKind) {
    SimCore core;
    core.connectDemo();
    auto metadata = core.waitForJson("metadata");
    ASSERT_TRUE(metadata);
    const QJsonArray devices = metadata->value("devices").toArray();
    ASSERT_EQ(devices.size(), 2);
    std::set<QString> dataTypes, argTypes, routes;
    // Flags gathered over every setting of both devices, so each combination only has to occur
    // once somewhere.
    bool readOnly = false, writeOnly = false, readWrite = false, persistent = false,
         unknown = false, internal = false, missing = false;
    int captures = 0;
    for (const auto& deviceValue : devices) {
        const QJsonObject device = deviceValue.toObject();
        EXPECT_EQ(device.value("url").toString(), "sim://demo");
        routes.insert(device.value("route").toString());
        const QJsonObject meta = device.value("meta").toObject();
        for (const auto& key : {"serialNumber", "firmwareHash", "name"})
            EXPECT_TRUE(meta.value(key).isString()) << key;
        EXPECT_TRUE(meta.value("nStreams").isDouble());
        // sessionId arrives as a JSON double and must fit an unsigned 32-bit value.
        EXPECT_LE(meta.value("sessionId").toDouble(), 4294967295.0);
        for (const auto& streamValue : device.value("streams").toArray()) {
            const QJsonObject stream = streamValue.toObject();
            const int id = stream.value("streamId").toInt(-1);
            EXPECT_GE(id, 0);
            EXPECT_LE(id, 255);
            EXPECT_TRUE(stream.value("name").isString());
            EXPECT_TRUE(stream.value("nColumns").isDouble());
            EXPECT_TRUE(stream.value("sampleSize").isDouble());
            EXPECT_GT(stream.value("effectiveSamplingRate").toDouble(), 0);
            int index = 0;
            for (const auto& columnValue : stream.value("columns").toArray()) {
                const QJsonObject column = columnValue.toObject();
                const QJsonObject key = column.value("key").toObject();
                EXPECT_EQ(key.value("route"), device.value("route"));
                EXPECT_EQ(key.value("streamId").toInt(), id);
                // Column keys must repeat their device's route and stream id and be numbered 0, 1,
                // 2 in array order.
                EXPECT_EQ(key.value("columnIndex").toInt(), index++);
                for (const auto& field : {"name", "units", "dataType", "description"})
                    EXPECT_TRUE(column.value(field).isString()) << field;
                dataTypes.insert(column.value("dataType").toString());
            }
        }
        for (const auto& rpcValue : device.value("rpcs").toArray()) {
            const QJsonObject rpc = rpcValue.toObject();
            EXPECT_EQ(rpc.value("route"), device.value("route"));
            for (const auto& field : {"name", "permissions", "argType"})
                EXPECT_TRUE(rpc.value(field).isString()) << field;
            EXPECT_TRUE(rpc.value("size").isDouble());
            for (const auto& flag : {"readable", "writable", "persistent", "unknown"})
                EXPECT_TRUE(rpc.value(flag).isBool()) << flag;
            // One setting per combination suffices: read-only, write-only and read-write each need
            // at least one match across both devices.
            const bool r = rpc.value("readable").toBool(), w = rpc.value("writable").toBool();
            readOnly |= r && !w;
            writeOnly |= !r && w;
            readWrite |= r && w;
            persistent |= rpc.value("persistent").toBool();
            unknown |= rpc.value("unknown").toBool();
            internal |= rpc.value("name").toString().startsWith("rpc.");
            // trimmed() ignores surrounding whitespace, so an argType padded with spaces still
            // counts.
            missing |= rpc.value("argType").toString().trimmed() == "missing";
            // The bool adds as 0 or 1, counting settings whose names end in ".capture".
            captures += rpc.value("name").toString().endsWith(".capture");
            // section('<', 0, 0) keeps the text before the first '<', so "array<f32>" counts as
            // "array" and a plain type stays whole.
            argTypes.insert(rpc.value("argType").toString().section('<', 0, 0));
        }
    }
    EXPECT_EQ(routes, (std::set<QString>{"/", "/1/0"}));
    // At least four distinct column data types across both devices.
    EXPECT_GE(dataTypes.size(), 4u);
    for (const auto& type : {"unit", "bool", "string", "f32", "u8", "i16"})
        EXPECT_TRUE(argTypes.count(type)) << type;
    EXPECT_TRUE(readOnly && writeOnly && readWrite && persistent && unknown && internal && missing);
    EXPECT_GE(captures, 4);
}

TEST(SimCoreStreaming, StreamValuesAndLogMessagesFollowTheMetadata) {
    SimCore core;
    core.connectDemo();
    auto values = core.waitForJson("streamValues");
    ASSERT_TRUE(values);
    const QJsonArray list = values->value("values").toArray();
    // Only the first entry's shape is checked: a string route in its key and a numeric value.
    ASSERT_FALSE(list.isEmpty());
    const QJsonObject first = list.at(0).toObject();
    EXPECT_TRUE(first.value("key").toObject().value("route").isString());
    EXPECT_TRUE(first.value("value").isDouble());
    // A shorter five-second wait for the first log message.
    auto message = core.waitForJson("logMessage", std::chrono::seconds(5));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->value("route").isString());
    EXPECT_TRUE(message->value("timestampSeconds").isDouble());
    EXPECT_TRUE(message->value("message").isString());
}

// "sim://silent" (reachable by URL, not listed) delivers one second of samples, then nothing:
// two seconds later the core reports it by its URL and ends the connection.
TEST(SimCoreStreaming, SilentDeviceIsReportedAfterTwoQuietSeconds) {
    SimCore core;
    core.listDevices(core.runtime(), 0);
    auto list = core.waitForJson("deviceList");
    ASSERT_TRUE(list);
    // Even the full listing must not include the silent device, which is reached by URL only.
    for (const auto& value : list->value("devices").toArray())
        EXPECT_NE(value.toObject().value("url").toString(), "sim://silent");

    core.connect(core.runtime(), "sim://silent", "/", nullptr);
    auto error = core.waitForJson("error");
    ASSERT_TRUE(error);
    // The exact message, URL included.
    EXPECT_EQ(error->value("message").toString(), "Device stopped sending: sim://silent");
    // A call after the loss is answered after everything the core sent before it.
    auto after = core.callRpc("AFTER", "/", "uptime", nullptr);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->value("ok").toBool());

    // Streaming, then the error as the connection's last word (no "disconnected" replaces
    // it); the counter stream (50 Hz) got as far as the device's second and no further.
    std::vector<std::string> order;
    // Stays -1 if no stream 3 value was seen, which fails the final check.
    double lastTicks = -1;
    for (const auto& e : core.snapshot()) {
        const QJsonObject json = e.json();
        const QString type = json.value("type").toString();
        if (type == "error")
            order.push_back("error");
        else if (type == "status")
            order.push_back(json.value("state").toString().toStdString());
        // Only streamValues events carry a values array; for every other event the array is empty
        // and the loop does nothing.
        for (const auto& v : json.value("values").toArray()) {
            const QJsonObject key = v.toObject().value("key").toObject();
            // Stream 3 is taken from any route, and each later value overwrites the last, so
            // lastTicks ends as the final one reported.
            if (key.value("streamId").toInt() == 3)
                lastTicks = v.toObject().value("value").toDouble();
        }
    }
    ASSERT_GE(order.size(), 2u);
    // The last two entries must be streaming then error, so no disconnected status follows the
    // error.
    EXPECT_EQ(std::vector<std::string>(order.end() - 2, order.end()),
              (std::vector<std::string>{"streaming", "error"}));
    // The last counter value must be exactly 49, neither short of nor beyond the device's one
    // second of the 50 Hz stream.
    EXPECT_EQ(lastTicks, 49.0);
}
