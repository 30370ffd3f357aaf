/*
 * Tests the wrapper around the native core library: how debug output is switched and escaped,
 * where the library file is searched for, how load failures are reported, how events from core
 * threads reach the main thread, and how wrapper calls marshal their arguments into the C
 * functions. Marshalling tests build RustRuntime from recordingFunctions(), whose captureless
 * lambdas write into the global recorded, reset before each test. Loading tests name a shared
 * library through CORVANE_CORE_PATH inside an EnvironmentScope. Lifetime tests check that
 * releasing a runtime runs destroy once, off the releasing thread, and that late events reach no
 * sink.
 */
#include "RecordingEventHandler.h"

#include "core/BackgroundWork.h"
#include "core/RustRuntime.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <thread>
#include <mutex>
#include <condition_variable>
#include <cstring>
#include <functional>

namespace {

// Sets environment variables for one test and restores them afterwards.
class EnvironmentScope {
public:
    void set(const char* key, const QByteArray& value) {
        remember(key);
        qputenv(key, value);
    }
    void unset(const char* key) {
        remember(key);
        qunsetenv(key);
    }
    // Restores each touched key: one that was unset before is unset again rather than set to
    // empty, which is why the saved value is optional.
    ~EnvironmentScope() {
        for (const auto& [key, value] : saved_)
            value ? qputenv(key.constData(), *value) : qunsetenv(key.constData());
    }

private:
    // Only the first call for a key saves anything; a later set of the same key must not replace
    // the saved original with the test's own value.
    void remember(const char* key) {
        for (const auto& entry : saved_)
            if (entry.first == key)
                return;
        saved_.emplace_back(key, qEnvironmentVariableIsSet(key)
                                     ? std::optional<QByteArray>(qgetenv(key))
                                     : std::nullopt);
    }
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

// Pumps the Qt event loop, blocking up to 20 ms at a time for new events, until done() holds or
// timeoutMs passes. Core events are delivered on the main thread, so they only arrive while this
// loop processes events. The final done() lets a condition met during the last pump count as
// success.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

struct RecordingSink : RuntimeEventSink {
    std::vector<std::pair<std::uint32_t, QByteArray>> events;
    bool allOnMainThread = true;
    // Notes whether any event arrived on a thread other than the application's, and keeps kind and
    // bytes in arrival order.
    void handleRustEvent(std::uint32_t kind, QByteArray data) override {
        allOnMainThread = allOnMainThread && QThread::currentThread() == qApp->thread();
        events.emplace_back(kind, std::move(data));
    }
};

// Joins name onto the directory given by the CORVANE_FAKE_CORE_DIR macro.
QString fakeLibrary(const char* name) {
    return QDir(QString::fromUtf8(CORVANE_FAKE_CORE_DIR)).filePath(QString::fromUtf8(name));
}

// ---- Recording stand-ins for the thirteen C functions -------------------------------------

struct Recorded {
    // Names of the C functions called, in order; create pushes nothing, so a fresh runtime leaves
    // this empty.
    std::vector<std::string> calls;
    // set_plot_panes
    bool allPointersNonNull = false;
    std::vector<std::uintptr_t> paneIds;
    std::vector<std::uint8_t> modes, decimations, detrends, logX, logY;
    std::vector<double> windows;
    std::vector<std::uintptr_t> resolutions, widths;
    // Stay -1 until set_plot_panes runs, so a test can tell zero counts from no call at all.
    intptr_t paneCount = -1, columnCount = -1;
    std::vector<std::uintptr_t> columnPaneIds, columnIndexes;
    std::vector<std::string> columnRoutes;
    std::vector<std::uint8_t> columnStreamIds;
    // call_rpc_value
    bool hadArgument = false;
    // Raw copy of the argument record, so tests can read its fields at fixed offsets.
    unsigned char argumentBytes[40] = {};
    std::string argumentString;
    // others
    std::string text1, text2, text3;
    bool nullText3 = false;
    std::uintptr_t word = 0;
    std::uint8_t byte1 = 0, byte2 = 0;
    double number = 0;
};
// Global because the lambdas in recordingFunctions capture nothing and can only reach state with
// static storage.
Recorded recorded;
int runtimeToken;
// The address of runtimeToken serves as a non-null, distinctive runtime pointer; nothing here
// dereferences it, and set_plot_panes compares against it to check that the handle passed through.
CorvaneRuntime* const fakeHandle = reinterpret_cast<CorvaneRuntime*>(&runtimeToken);

// Copies count items; count must not be negative, and a count of 0 gives an empty vector.
template <typename T> std::vector<T> copyOf(const T* items, intptr_t count) {
    return std::vector<T>(items, items + count);
}

CoreLibraryFunctions recordingFunctions() {
    CoreLibraryFunctions f;
    // Returns the same handle for every runtime and ignores the callback, so with these functions
    // no event can reach a sink.
    f.create = [](CorvaneEventCallback, uintptr_t) { return fakeHandle; };
    f.destroy = [](CorvaneRuntime*) { recorded.calls.push_back("destroy"); };
    f.listDevices = [](CorvaneRuntime*, uint8_t all) {
        recorded.calls.push_back("list_devices");
        recorded.byte1 = all;
    };
    f.connect = [](CorvaneRuntime*, const char* url, const char* route, const char* path) {
        recorded.calls.push_back("connect");
        recorded.text1 = url;
        recorded.text2 = route;
        // Null is recorded separately, since an empty text3 alone cannot tell a null path from an
        // empty one.
        recorded.nullText3 = path == nullptr;
        recorded.text3 = path ? path : "";
    };
    f.setLogging = [](CorvaneRuntime*, uint8_t enabled, const char* path) {
        recorded.calls.push_back("set_logging");
        recorded.byte1 = enabled;
        recorded.nullText3 = path == nullptr;
        recorded.text3 = path ? path : "";
    };
    f.openLog = [](CorvaneRuntime*, const char* path) {
        recorded.calls.push_back("open_log");
        recorded.text1 = path;
    };
    f.exportLog = [](CorvaneRuntime*, const char* id, const char* source, const char* out,
                     uint8_t format) {
        recorded.calls.push_back("export_log");
        recorded.text1 = id;
        recorded.text2 = source;
        recorded.text3 = out;
        recorded.byte1 = format;
    };
    f.disconnect = [](CorvaneRuntime*) { recorded.calls.push_back("disconnect"); };
    f.setPlayback = [](CorvaneRuntime*, double position) {
        recorded.calls.push_back("set_playback");
        recorded.number = position;
    };
    // OperationsPassThrough expects has 0 with end 0.0 when no end is given, and 1 with the given
    // end otherwise.
    f.copyViewData = [](CorvaneRuntime*, const char* id, uintptr_t pane, uint8_t has, double end) {
        recorded.calls.push_back("copy_view_data");
        recorded.text1 = id;
        recorded.word = pane;
        recorded.byte1 = has;
        recorded.number = end;
    };
    f.setPlotPanes = [](CorvaneRuntime* runtime, const uintptr_t* ids, const uint8_t* modes,
                        const double* windows, const uintptr_t* resolutions,
                        const uintptr_t* widths, const uint8_t* decimations,
                        const uint8_t* detrends, const uint8_t* logX, const uint8_t* logY,
                        intptr_t paneCount, const uintptr_t* columnPaneIds,
                        const char* const* routes, const uint8_t* streams, const uintptr_t* indexes,
                        intptr_t columnCount) {
        recorded.calls.push_back("set_plot_panes");
        // True only if the handle is fakeHandle and every array pointer is non-null; the
        // empty-pane test relies on this holding even with zero counts.
        recorded.allPointersNonNull = runtime == fakeHandle && ids && modes && windows &&
                                      resolutions && widths && decimations && detrends && logX &&
                                      logY && columnPaneIds && routes && streams && indexes;
        recorded.paneCount = paneCount;
        recorded.columnCount = columnCount;
        recorded.paneIds = copyOf(ids, paneCount);
        recorded.modes = copyOf(modes, paneCount);
        recorded.windows = copyOf(windows, paneCount);
        recorded.resolutions = copyOf(resolutions, paneCount);
        recorded.widths = copyOf(widths, paneCount);
        recorded.decimations = copyOf(decimations, paneCount);
        recorded.detrends = copyOf(detrends, paneCount);
        recorded.logX = copyOf(logX, paneCount);
        recorded.logY = copyOf(logY, paneCount);
        recorded.columnPaneIds = copyOf(columnPaneIds, columnCount);
        recorded.columnStreamIds = copyOf(streams, columnCount);
        recorded.columnIndexes = copyOf(indexes, columnCount);
        // Cleared first and filled with std::string copies, so after the call the record holds
        // only this call's routes.
        recorded.columnRoutes.clear();
        for (intptr_t i = 0; i < columnCount; ++i)
            recorded.columnRoutes.emplace_back(routes[i]);
    };
    f.setView = [](CorvaneRuntime*, uint8_t mode, double window, uintptr_t resolution,
                   uintptr_t width, uint8_t decimation, uint8_t detrend, uint8_t x, uint8_t y) {
        recorded.calls.push_back("set_view");
        // set_view reuses the pane vectors: modes holds mode, decimation, detrend, x and y in that
        // order, and resolutions holds resolution then width, e.g. {1, 1, 3, 1, 1} and {100, 800}
        // for an fft view with other fields at their defaults.
        recorded.modes = {mode, decimation, detrend, x, y};
        recorded.windows = {window};
        recorded.resolutions = {resolution, width};
    };
    f.callRpcValue = [](CorvaneRuntime*, const char* id, const char* route, const char* name,
                        const CorvaneRpcArgument* argument) {
        recorded.calls.push_back("call_rpc_value");
        recorded.text1 = id;
        recorded.text2 = route;
        recorded.text3 = name;
        recorded.hadArgument = argument != nullptr;
        if (argument) {
            // ArgumentRecords reads the kind at byte 0, the boolean at byte 1, and the signed,
            // unsigned, floating and string-pointer fields at offsets 8, 16, 24 and 32.
            std::memcpy(recorded.argumentBytes, argument, 40);
            // The string's text is copied while the call lasts, so tests can compare it
            // afterwards.
            recorded.argumentString = argument->stringValue ? argument->stringValue : "";
        }
    };
    return f;
}

class RecordingRuntime : public ::testing::Test {
protected:
    // The fixture's members, runtime included, are built before SetUp; resetting here loses
    // nothing because create records nothing.
    void SetUp() override { recorded = Recorded{}; }
    // Declared before runtime so it is initialised first, as C++ initialises members in
    // declaration order.
    std::shared_ptr<RuntimeEventSinkToken> token = std::make_shared<RuntimeEventSinkToken>(nullptr);
    RustRuntime runtime{token, recordingFunctions()};
};

// memcpy reads a value at any offset without alignment or aliasing trouble.
template <typename T> T fieldAt(const unsigned char* record, size_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

} // namespace

// ---- Debug switch -------------------------------------------------------------------------

TEST(CorvaneConsole, DebugSwitchTable) {
    struct Case {
        const char* console;
        const char* logs;
        const char* debug;
        bool on;
    };
    // Reading the table: any of the three variables turns debug on with a recognised word such as
    // "1", "YES", "On" or "TRUE", in any letter case; "0" in one variable does not cancel "YES" in
    // another, and "2", "no", empty text and " yes" with a leading space turn nothing on.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {"1", nullptr, nullptr, true},
        {"0", nullptr, "YES", true},
        {nullptr, "2", nullptr, false},
        {nullptr, "On", nullptr, true},
        {"TRUE", nullptr, nullptr, true},
        {"", "", "no", false},
        {nullptr, nullptr, " yes", false},
    };
    for (const Case& c : cases) {
        // A fresh scope per case restores the variables before the next case; unsetting the null
        // ones keeps the surrounding environment from deciding the result.
        EnvironmentScope env;
        const auto apply = [&](const char* key, const char* value) {
            value ? env.set(key, value) : env.unset(key);
        };
        apply("CORVANE_CONSOLE_DEBUG", c.console);
        apply("CORVANE_DEBUG_LOGS", c.logs);
        apply("CORVANE_DEBUG", c.debug);
        EXPECT_EQ(CorvaneConsole::isDebugEnabled(), c.on)
            << (c.console ? c.console : "-") << " " << (c.logs ? c.logs : "-") << " "
            << (c.debug ? c.debug : "-");
    }
}

TEST(CorvaneConsole, ControlCharactersAreEscaped) {
    // Newline and tab become \n and \t, ESC and U+0085 become \x1B and \x85 in uppercase hex,
    // while "[2J" and "é" pass through unchanged.
    EXPECT_EQ(CorvaneConsole::escapedForConsole(QString::fromUtf8("a\nb\x1b[2Jc\td\u0085é")),
              QString::fromUtf8("a\\nb\\x1B[2Jc\\td\\x85é"));
}

// Captures what is written to standard error while it lives.
class StandardErrorCapture {
public:
    // Flushes first so output buffered earlier goes to the real stderr, then keeps a duplicate of
    // descriptor 2 and points 2 at a temporary file.
    StandardErrorCapture() {
        std::fflush(stderr);
        saved_ = dup(2);
        file_ = std::tmpfile();
        dup2(fileno(file_), 2);
    }
    // Flushes, points descriptor 2 back at the saved original, then reads the whole file. It
    // closes both saved_ and file_, so it must be called exactly once per capture; until then
    // stderr stays redirected.
    QByteArray text() {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        std::rewind(file_);
        QByteArray bytes;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
            bytes.append(buffer, qsizetype(n));
        std::fclose(file_);
        return bytes;
    }

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

TEST(CorvaneConsole, DebugLinesFollowTheSwitch) {
    EnvironmentScope env;
    env.unset("CORVANE_CONSOLE_DEBUG");
    env.unset("CORVANE_DEBUG_LOGS");
    env.set("CORVANE_DEBUG", "on");
    RecordingEventHandler handler;
    StandardErrorCapture on;
    logRustRuntime("loaded\nlibrary");
    // Calls the base-class handleDebugEvent, bypassing the recording override, so the line is
    // printed as the runtime prints it.
    handler.RuntimeEventHandler::handleDebugEvent(DebugEvent{"core says hi"});
    // The newline in the logged text arrives escaped as \n, and each line carries its prefix.
    EXPECT_EQ(on.text(), "[Corvane][RustRuntime] loaded\\nlibrary\n"
                         "[Corvane] rust debug: core says hi\n");

    // The switch is read again on each call: after this change neither logger nor the debug
    // handler writes anything.
    env.set("CORVANE_DEBUG", "off");
    StandardErrorCapture off;
    logRustRuntime("quiet");
    logDeviceDiscovery("quiet");
    handler.RuntimeEventHandler::handleDebugEvent(DebugEvent{"quiet"});
    EXPECT_EQ(off.text(), "");
}

// ---- Finding the library ------------------------------------------------------------------

TEST(CoreLibrarySearch, FirstReadablePlaceWins) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    dir.mkpath("bin");
    dir.mkpath("lib/corvane");
    const auto touch = [&](const QString& relative) {
        QFile file(dir.filePath(relative));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return QFileInfo(file).absoluteFilePath();
    };
    const QString installed = touch("lib/corvane/libcorvane_core.so");
    const QString beside = touch("bin/libcorvane_core.so");
    const QString build = touch("build.so");
    const QString custom = touch("custom.so");

    // The places are tried in this order: the environment path, then lib/corvane beside the parent
    // of the bin directory, then the bin directory itself, then the build-tree path; removing each
    // winner exposes the next.
    CoreLibrarySearchPlaces places{custom, dir.filePath("bin"), build};
    EXPECT_EQ(findCoreLibrary(places), custom);
    // An empty path, a missing file and a directory each fall through to the installed copy rather
    // than failing the search.
    for (const QString& unreadable : {QString(), dir.filePath("missing.so"), dir.path()}) {
        places.environmentPath = unreadable;
        EXPECT_EQ(findCoreLibrary(places), installed) << unreadable.toStdString();
    }
    QFile::remove(installed);
    EXPECT_EQ(findCoreLibrary(places), beside);
    QFile::remove(beside);
    EXPECT_EQ(findCoreLibrary(places), build);
    // With every place empty or gone, the search throws libraryNotFound instead of returning an
    // empty path.
    places.buildTreeLibraryPath.clear();
    try {
        findCoreLibrary(places);
        FAIL() << "found a library";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.errorCase(), RuntimeError::Case::libraryNotFound);
        EXPECT_EQ(error.description(), "Could not find libcorvane_core.so. Run "
                                       "scripts/build-app.sh or set CORVANE_CORE_PATH.");
    }
}

TEST(CoreLibrarySearch, RelativeEnvironmentPathBecomesAbsolute) {
    CoreLibrarySearchPlaces places{
        QString::fromUtf8(CORVANE_FAKE_CORE_DIR) + "/./" + "libfake_core_complete.so", {}, {}};
    // Only checks that the path returned is absolute.
    EXPECT_TRUE(QFileInfo(findCoreLibrary(places)).isAbsolute());
}

// ---- Loading ------------------------------------------------------------------------------

TEST(RuntimeError, Descriptions) {
    EXPECT_EQ(RuntimeError::loadFailed("bad ELF").description(),
              "Could not load Corvane Rust core: bad ELF");
    EXPECT_EQ(RuntimeError::symbolNotFound("corvane_runtime_set_view").description(),
              "Corvane Rust core is missing corvane_runtime_set_view");
    EXPECT_EQ(RuntimeError::createFailed().description(),
              "Corvane Rust core failed to create a runtime");
    // what() carries the same text as description().
    EXPECT_STREQ(RuntimeError::createFailed().what(),
                 "Corvane Rust core failed to create a runtime");
}

TEST(RustRuntimeLoading, FailuresCarryTheirTexts) {
    QTemporaryDir dir;
    // A file with the library's name that cannot be loaded, to reach the loadFailed case.
    QFile notALibrary(dir.filePath("libcorvane_core.so"));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not an ELF file");
    notALibrary.close();

    struct Case {
        QString path;
        RuntimeError::Case expected;
        QString description;
    };
    // The loadFailed text is followed by the loader's own message, which varies, so each case
    // compares the description by its start.
    const Case cases[] = {
        {fakeLibrary("libfake_core_no_set_view.so"), RuntimeError::Case::symbolNotFound,
         "Corvane Rust core is missing corvane_runtime_set_view"},
        {fakeLibrary("libfake_core_null_create.so"), RuntimeError::Case::createFailed,
         "Corvane Rust core failed to create a runtime"},
        {notALibrary.fileName(), RuntimeError::Case::loadFailed,
         "Could not load Corvane Rust core: "},
    };
    // One token serves every case, since no runtime is ever built successfully.
    auto token = std::make_shared<RuntimeEventSinkToken>(nullptr);
    for (const Case& c : cases) {
        EnvironmentScope env;
        // Scoped per case so the path does not leak into later cases or tests.
        env.set("CORVANE_CORE_PATH", c.path.toUtf8());
        try {
            RustRuntime runtime(token);
            ADD_FAILURE() << "loaded " << c.path.toStdString();
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.errorCase(), c.expected) << c.path.toStdString();
            EXPECT_TRUE(error.description().startsWith(c.description))
                << error.description().toStdString();
        }
    }
}

TEST(RustRuntimeLoading, EventsArriveOnTheMainThreadInOrder) {
    RecordingSink sink;
    auto token = std::make_shared<RuntimeEventSinkToken>(&sink);
    EnvironmentScope env;
    env.set("CORVANE_CORE_PATH", fakeLibrary("libfake_core_complete.so").toUtf8());
    {
        // The complete library sends 200 events of kind 0 after construction alone, the i-th
        // carrying i in quotes; listDevices then adds exactly one event of kind 2. The inner scope
        // destroys the runtime before the checks below.
        RustRuntime runtime(token);
        EXPECT_EQ(runtime.libraryPath(), fakeLibrary("libfake_core_complete.so"));
        ASSERT_TRUE(waitUntil([&] { return sink.events.size() >= 200; }));
        runtime.listDevices(true);
        // A NULL buffer with a length of 5 arrives as an empty buffer.
        ASSERT_TRUE(waitUntil([&] { return sink.events.size() == 201; }));
    }
    EXPECT_TRUE(sink.allOnMainThread);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(sink.events[size_t(i)].first, 0u);
        EXPECT_TRUE(sink.events[size_t(i)].second.contains("\"" + QByteArray::number(i) + "\""))
            << i;
    }
    EXPECT_EQ(sink.events.back().first, 2u);
    EXPECT_TRUE(sink.events.back().second.isEmpty());
}

class SimulatedCore : public ::testing::TestWithParam<const char*> {};

// Both event encodings of the simulated core decode without a failure line.
INSTANTIATE_TEST_SUITE_P(Encodings, SimulatedCore, ::testing::Values("json", "typed"));

TEST_P(SimulatedCore, ListsDevicesAndConnects) {
    // CORVANE_TEST_CORE overrides the core built with the project; the test is skipped when the
    // chosen file does not exist.
    QByteArray core = qgetenv("CORVANE_TEST_CORE");
    if (core.isEmpty())
        core = CORVANE_BUILT_CORE;
    if (!QFileInfo::exists(QString::fromUtf8(core)))
        GTEST_SKIP() << "simulated core not built";
    RecordingEventHandler handler;
    struct Sink : RuntimeEventSink {
        RecordingEventHandler* handler;
        std::set<std::uint32_t> kinds;
        // Decodes each raw event through dispatchRuntimeEvent into handler, and notes which raw
        // kinds arrived.
        void handleRustEvent(std::uint32_t kind, QByteArray data) override {
            kinds.insert(kind);
            dispatchRuntimeEvent(kind, data, *handler);
        }
    } sink;
    sink.handler = &handler;
    auto token = std::make_shared<RuntimeEventSinkToken>(&sink);
    EnvironmentScope env;
    env.set("CORVANE_CORE_PATH", core);
    // Selects which encoding the simulated core emits for this instance.
    env.set("CORVANE_SIM_ENCODING", GetParam());
    RustRuntime runtime(token);
    runtime.listDevices(false);
    const auto deviceList = [&]() -> const DeviceListEvent* {
        for (const auto& call : handler.calls)
            if (const auto* list = std::get_if<DeviceListEvent>(&call))
                return list;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return deviceList() != nullptr; }))
        << handler.failures.join("\n").toStdString();
    ASSERT_FALSE(deviceList()->devices.empty());
    EXPECT_TRUE(handler.failures.isEmpty()) << handler.failures.join("\n").toStdString();

    // Connecting: the status words arrive in the core's order, with the metadata among them.
    QString url;
    for (const AvailableDevice& device : deviceList()->devices)
        if (device.url.startsWith("sim://"))
            url = device.url;
    ASSERT_FALSE(url.isEmpty());
    runtime.connect(url, "/", std::nullopt);
    QStringList states;
    bool metadata = false;
    ASSERT_TRUE(waitUntil([&] {
        // States are rebuilt from all calls on each poll; metadata only accumulates, so once seen
        // it stays true.
        states.clear();
        for (const auto& call : handler.calls) {
            if (const auto* status = std::get_if<StatusEvent>(&call))
                states << status->state;
            metadata = metadata || std::holds_alternative<MetadataEvent>(call);
        }
        return states.contains("streaming");
    })) << states.join(",").toStdString();
    EXPECT_TRUE(metadata);
    // Checks that the raw event kind that goes with the chosen encoding was seen at least once.
    EXPECT_TRUE(sink.kinds.count(GetParam() == std::string("typed") ? 2 : 0));
    const QStringList expected{"connecting", "connected", "discovering", "metadata", "streaming"};
    QStringList seen;
    // Keeps the first occurrence of each expected state in arrival order, skipping other states
    // and repeats, so the check is on relative order, not on an exact sequence.
    for (const QString& state : states)
        if (expected.contains(state) && !seen.contains(state))
            seen << state;
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(handler.failures.isEmpty()) << handler.failures.join("\n").toStdString();
    runtime.disconnect();
}

// ---- The callback -------------------------------------------------------------------------

TEST(RuntimeCallback, DropsEventsWithoutAReceiver) {
    RecordingSink sink;
    auto token = std::make_shared<RuntimeEventSinkToken>(&sink);
    // The box's address is the context value passed to the callback below.
    RustRuntimeCallbackBox box{token};
    const auto context = reinterpret_cast<std::uintptr_t>(&box);
    const std::uint8_t bytes[] = {1, 2, 3};

    // Of these four calls three reach the sink: the one with context 0 is dropped, the three bytes
    // arrive unchanged, and a null buffer with length 5 and a length of -1 each arrive as an empty
    // buffer.
    corvaneRustEventCallback(0, bytes, 3, 0); // context 0
    corvaneRustEventCallback(1, bytes, 3, context);
    corvaneRustEventCallback(2, nullptr, 5, context);
    corvaneRustEventCallback(0, bytes, -1, context);
    // Nothing reaches the sink until queued events are processed here.
    QCoreApplication::processEvents();
    ASSERT_EQ(sink.events.size(), 3u);
    EXPECT_EQ(sink.events[0],
              (std::pair<std::uint32_t, QByteArray>{1, QByteArray("\x01\x02\x03")}));
    EXPECT_EQ(sink.events[1], (std::pair<std::uint32_t, QByteArray>{2, QByteArray()}));
    EXPECT_TRUE(sink.events[2].second.isEmpty());

    // Posted before the session went away: dropped on the main thread.
    corvaneRustEventCallback(0, bytes, 3, context);
    // The token is emptied after the event was posted, and delivery checks it again, so the state
    // at posting time does not decide.
    token->clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.events.size(), 3u);

    // The session is gone altogether: dropped on the calling thread.
    token.reset();
    corvaneRustEventCallback(0, bytes, 3, context);
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.events.size(), 3u);
}

// ---- Marshalling --------------------------------------------------------------------------

TEST_F(RecordingRuntime, EmptyPaneListPassesValidPointers) {
    // Even with no panes and no columns, the core gets non-null array pointers alongside the zero
    // counts.
    runtime.setPlotPanes({});
    EXPECT_TRUE(recorded.allPointersNonNull);
    EXPECT_EQ(recorded.paneCount, 0);
    EXPECT_EQ(recorded.columnCount, 0);
}

TEST_F(RecordingRuntime, PanesAndSortedColumns) {
    // The columns are given unsorted and arrive sorted by ColumnKey, so {"/", 1, 3} comes before
    // {"/1", 2, 0}.
    PlotPaneSelection first{4, ViewConfig{}, {{"/1", 2, 0}, {"/", 1, 3}}};
    PlotPaneSelection second{9, ViewConfig{}, {}};
    second.viewConfig.mode = PlotMode::fft;
    second.viewConfig.windowSeconds = 2.5;
    second.viewConfig.resolutionMultiplier = 50;
    second.viewConfig.plotWidthPixels = 640;
    second.viewConfig.decimationMethod = DecimationMethod::none;
    second.viewConfig.detrend = DetrendMethod::linear;
    second.viewConfig.fftLogX = false;
    // second has no columns, so every column carries pane id 4.
    runtime.setPlotPanes({first, second});

    EXPECT_TRUE(recorded.allPointersNonNull);
    EXPECT_EQ(recorded.paneCount, 2);
    EXPECT_EQ(recorded.paneIds, (std::vector<std::uintptr_t>{4, 9}));
    // Enum fields cross as their position in the case list: fft as 1, the default fpcs as 1 and
    // none as 0, the default quadratic as 3 and linear as 2; booleans cross as 0 or 1. The first
    // pane shows the defaults 10, 100 and 800.
    EXPECT_EQ(recorded.modes, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(recorded.windows, (std::vector<double>{10, 2.5}));
    EXPECT_EQ(recorded.resolutions, (std::vector<std::uintptr_t>{100, 50}));
    EXPECT_EQ(recorded.widths, (std::vector<std::uintptr_t>{800, 640}));
    EXPECT_EQ(recorded.decimations, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(recorded.detrends, (std::vector<std::uint8_t>{3, 2}));
    EXPECT_EQ(recorded.logX, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(recorded.logY, (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(recorded.columnCount, 2);
    EXPECT_EQ(recorded.columnPaneIds, (std::vector<std::uintptr_t>{4, 4}));
    EXPECT_EQ(recorded.columnRoutes, (std::vector<std::string>{"/", "/1"}));
    EXPECT_EQ(recorded.columnStreamIds, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(recorded.columnIndexes, (std::vector<std::uintptr_t>{3, 0}));
}

TEST_F(RecordingRuntime, ArgumentRecords) {
    struct Case {
        std::optional<RpcArgument> argument;
        std::uint8_t kind;
    };
    // Each alternative of RpcArgument gets its own kind byte from 1 to 5, and only the field for
    // that kind is non-zero.
    const Case cases[] = {
        {true, 1},
        {QString("42"), 2},
        {2.5, 3},
        {std::int64_t(-7), 4},
        {std::uint64_t(18446744073709551615ull), 5},
    };
    for (const Case& c : cases) {
        runtime.callRpc("req", "/1", "gain", c.argument);
        ASSERT_TRUE(recorded.hadArgument);
        const unsigned char* r = recorded.argumentBytes;
        EXPECT_EQ(r[0], c.kind);
        // The boolean byte is 1 only for true; false is checked separately below.
        EXPECT_EQ(r[1], c.kind == 1 ? 1 : 0);
        EXPECT_EQ(fieldAt<std::int64_t>(r, 8), c.kind == 4 ? -7 : 0);
        EXPECT_EQ(fieldAt<std::uint64_t>(r, 16), c.kind == 5 ? 18446744073709551615ull : 0);
        EXPECT_EQ(fieldAt<double>(r, 24), c.kind == 3 ? 2.5 : 0.0);
        // For strings only the pointer is checked here; its text is compared after the loop.
        EXPECT_EQ(fieldAt<const char*>(r, 32) != nullptr, c.kind == 2);
    }
    EXPECT_EQ(recorded.text1, "req");
    EXPECT_EQ(recorded.text2, "/1");
    EXPECT_EQ(recorded.text3, "gain");
    runtime.callRpc("req", "/", "gain", QString("42"));
    EXPECT_EQ(recorded.argumentString, "42");
    runtime.callRpc("req", "/", "gain", false);
    EXPECT_EQ(recorded.argumentBytes[1], 0);
    // std::nullopt passes a null argument pointer.
    runtime.callRpc("req", "/", "gain", std::nullopt);
    EXPECT_FALSE(recorded.hadArgument);
}

TEST_F(RecordingRuntime, OperationsPassThrough) {
    runtime.listDevices(true);
    EXPECT_EQ(recorded.byte1, 1);
    runtime.connect("sim://demo", "/", std::nullopt);
    EXPECT_EQ(recorded.text1, "sim://demo");
    EXPECT_TRUE(recorded.nullText3);
    // The path crosses as UTF-8, so "ä" becomes the two bytes C3 A4.
    runtime.connect("sim://demo", "/", QString("/tmp/ä.vyr"));
    EXPECT_EQ(recorded.text3, "/tmp/\xC3\xA4.vyr");
    runtime.setLogging(false, std::nullopt);
    EXPECT_EQ(recorded.byte1, 0);
    EXPECT_TRUE(recorded.nullText3);
    // hdf5 crosses as 1, its position among the export formats.
    runtime.exportLog("id", "/src.vyr", "/out.h5", ExportFormat::hdf5);
    EXPECT_EQ(recorded.byte1, 1);
    EXPECT_EQ(recorded.text3, "/out.h5");
    runtime.copyViewData("id", 3, std::nullopt);
    EXPECT_EQ(recorded.word, 3u);
    EXPECT_EQ(recorded.byte1, 0);
    EXPECT_EQ(recorded.number, 0.0);
    runtime.copyViewData("id", 3, 12.5);
    EXPECT_EQ(recorded.byte1, 1);
    EXPECT_EQ(recorded.number, 12.5);
    runtime.setPlayback(4.25);
    EXPECT_EQ(recorded.number, 4.25);
    ViewConfig config;
    config.mode = PlotMode::fft;
    runtime.setView(config);
    EXPECT_EQ(recorded.modes, (std::vector<std::uint8_t>{1, 1, 3, 1, 1}));
    EXPECT_EQ(recorded.resolutions, (std::vector<std::uintptr_t>{100, 800}));
    runtime.openLog("/a.vyr");
    runtime.disconnect();
    EXPECT_EQ(recorded.calls.back(), "disconnect");
}

TEST(RecordingRuntimeLifetime, DestroyRunsOnceWhenReleased) {
    // Reset by hand, since this test has no fixture to do it.
    recorded = Recorded{};
    { RustRuntime runtime(std::make_shared<RuntimeEventSinkToken>(nullptr), recordingFunctions()); }
    // Release may finish on a background thread, so all background work must end before recorded
    // is read.
    BackgroundWork::waitForAll();
    EXPECT_EQ(recorded.calls, (std::vector<std::string>{"destroy"}));
}

// A core whose destroy takes its time (its threads end their work, its last close of a large
// log frees the blocks) and whose threads call back until destroy returns.
struct SlowCore {
    // Inline statics, so the captureless lambdas below can reach them and the state lasts from
    // create to destroy.
    static inline CorvaneEventCallback callback = nullptr;
    static inline std::uintptr_t context = 0;
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline bool mayEnd = false;
    static inline bool ended = false;
    static inline std::thread::id destroyedOn;

    static CoreLibraryFunctions functions() {
        CoreLibraryFunctions f = recordingFunctions();
        // Keeps the callback and context so destroy can still call back after release.
        f.create = [](CorvaneEventCallback cb, std::uintptr_t ctx) {
            callback = cb;
            context = ctx;
            return fakeHandle;
        };
        f.destroy = [](CorvaneRuntime*) {
            // Records the thread so the test can check destroy did not run on the releasing
            // thread.
            destroyedOn = std::this_thread::get_id();
            std::unique_lock hold(lock);
            // Bounded, so that a destroy run on the caller's thread ends the test with a failure.
            changed.wait_for(hold, std::chrono::seconds(5), [] { return mayEnd; });
            // Sent after release began and after the session's token was emptied and dropped; it
            // must reach no sink.
            const QByteArray line = R"({"type":"debug","message":"late"})";
            callback(CORVANE_EVENT_JSON_LINE, reinterpret_cast<const std::uint8_t*>(line.data()),
                     line.size(), context);
            // Set after the callback, so ended being true means the late event was already sent.
            ended = true;
        };
        return f;
    }
};

// Closing a window releases its session's core: the window never waits for the core to end,
// and what the core still says while it ends reaches no session.
TEST(RecordingRuntimeLifetime, ReleaseEndsOnAThreadOfItsOwnAndDropsLateEvents) {
    RecordingSink sink;
    auto token = std::make_shared<RuntimeEventSinkToken>(&sink);
    // The statics outlive each test, so they are reset before use.
    SlowCore::mayEnd = SlowCore::ended = false;
    { RustRuntime runtime(token, SlowCore::functions()); }
    {
        std::lock_guard hold(SlowCore::lock);
        // Read under the lock: destroy is blocked waiting for mayEnd, so ended is still false only
        // if the release returned without waiting for it.
        EXPECT_FALSE(SlowCore::ended) << "the release waited for the core to end";
        // The session goes, as its window's does, while the core is still ending.
        token->clear();
        token.reset();
        SlowCore::mayEnd = true;
    }
    // Wakes destroy after the lock is released, letting it send its late event and finish.
    SlowCore::changed.notify_all();
    // Waits for the background destroy, late callback included, to finish.
    BackgroundWork::waitForAll();
    EXPECT_TRUE(SlowCore::ended);
    EXPECT_NE(SlowCore::destroyedOn, std::this_thread::get_id());
    // Processes anything the late callback queued; with the token gone, none of it may reach the
    // sink.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sink.events.empty());
}
