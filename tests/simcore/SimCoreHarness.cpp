/*
 * Loads the core library with dlopen, looks up its entry points by name and creates a runtime
 * whose event callback appends every event, with its kind, bytes and calling thread, to a
 * mutex-guarded list and then wakes any waiters. Tests block in waitFor, which scans that list
 * from the position set by markNow; waitForJson and waitForFrame add JSON parsing or binary frame
 * decoding on top of it. TypedReader reads fixed-width fields with a sticky failure flag, and
 * decodeFrame uses it to reject any frame that is short, has trailing bytes or has another
 * version. The runtime must be destroyed before the library is unloaded, and the destructor does
 * it in that order.
 */
#include "SimCoreHarness.h"

#include <QJsonDocument>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

// A set, non-empty variable wins; an empty value falls back to the compiled-in path, so exporting
// the variable blank still loads the built library.
std::string coreLibraryPath() {
    // The test environment names the library; the build's own path is the fallback.
    const char* path = std::getenv("CORVANE_TEST_CORE");
    return path && *path ? path : CORVANE_SIMCORE_LIBRARY;
}

QJsonObject ReceivedEvent::json() const {
    // Only kind 0 events carry JSON; other kinds give an empty object, so value lookups on them
    // yield undefined instead of parsing binary bytes.
    if (kind != 0)
        return {};
    // Malformed JSON or a top level that is not an object makes QJsonDocument give an empty object
    // here.
    return QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size())))
        .object();
}

uint16_t ReceivedEvent::typedCode() const {
    // Kind 2 is the typed binary encoding, and its first two bytes are the event code,
    // little-endian: bytes {0x05, 0x00} give 5. Other kinds, or fewer than two bytes, give 0,
    // which no check here treats as a code.
    if (kind != 2 || bytes.size() < 2)
        return 0;
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

bool isStatus(const ReceivedEvent& e, const char* state) {
    // Non-JSON events parse to an empty object, so they never count as a status.
    return e.json().value("type") == "status" && e.json().value("state") == state;
}

bool TypedReader::need(size_t n) {
    // Once a read fails, every later read fails too, so a caller can read a whole record and check
    // failed() once. The subtraction cannot underflow because pos_ only advances past bytes
    // already checked.
    if (failed_ || bytes_.size() - pos_ < n) {
        failed_ = true;
        return false;
    }
    return true;
}

uint8_t TypedReader::u8() {
    // A short read returns 0, so callers must check failed() to tell it apart from a real zero
    // byte.
    return need(1) ? bytes_[pos_++] : 0;
}

uint16_t TypedReader::u16() {
    if (!need(2))
        return 0;
    // Assembled little-endian whatever the host: bytes {0x34, 0x12} give 0x1234.
    uint16_t v = static_cast<uint16_t>(bytes_[pos_] | bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

uint32_t TypedReader::u32() {
    if (!need(4))
        return 0;
    uint32_t v;
    // memcpy reads at any offset without an aligned load; the bytes are taken in host order.
    std::memcpy(&v, bytes_.data() + pos_, 4);
    pos_ += 4;
    return v;
}

uint64_t TypedReader::u64() {
    if (!need(8))
        return 0;
    uint64_t v;
    std::memcpy(&v, bytes_.data() + pos_, 8);
    pos_ += 8;
    return v;
}

double TypedReader::f64() {
    // On a short read u64 returns 0, so this yields +0.0 with failed() set.
    uint64_t bits = u64();
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

std::string TypedReader::string() {
    // A 4-byte length, then that many bytes with no terminator; a length past the end fails in
    // need() before any string is built.
    const uint32_t n = u32();
    if (!need(n))
        return {};
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
}

std::optional<DecodedFrame> decodeFrame(const std::vector<uint8_t>& bytes) {
    TypedReader r(bytes);
    DecodedFrame f;
    // The header is mode, flags, version, pane id, series count and viewport end, 20 bytes in all,
    // read before any check so a single failed() test covers every field.
    f.mode = r.u8();
    const uint8_t flags = r.u8();
    const uint16_t version = r.u16();
    f.paneId = r.u32();
    const uint32_t count = r.u32();
    const double end = r.f64();
    if (r.failed() || version != 2 || f.mode > 1)
        return std::nullopt;
    // Bit 0 of flags marks the viewport end as present; without it viewportEnd stays empty
    // although its 8 bytes were still consumed.
    if (flags & 1)
        f.viewportEnd = end;
    for (uint32_t i = 0; i < count; ++i) {
        DecodedFrame::Series s;
        const uint16_t routeLength = r.u16();
        for (uint16_t k = 0; k < routeLength; ++k)
            s.route += static_cast<char>(r.u8());
        s.streamId = r.u8();
        s.columnIndex = r.u32();
        s.sampleRate = r.f64();
        const uint32_t points = r.u32();
        // Each point takes 16 bytes, so a count above bytes.size() / 16 cannot fit: a 100-byte
        // frame allows at most 6 points. Rejecting it here keeps a corrupt count from growing the
        // vector before the reads fail.
        if (r.failed() || points > bytes.size() / 16)
            return std::nullopt;
        for (uint32_t p = 0; p < points; ++p) {
            const double x = r.f64();
            const double y = r.f64();
            s.points.emplace_back(x, y);
        }
        if (r.failed())
            return std::nullopt;
        f.series.push_back(std::move(s));
    }
    // Leftover bytes after the last series also reject the frame.
    if (!r.atEnd())
        return std::nullopt;
    return f;
}

SimCore::SimCore(const char* encoding) {
    // The core reads the encoding from the environment, so it is set before dlopen; without an
    // argument it is cleared so one test's setting does not carry into the next.
    if (encoding)
        setenv("CORVANE_SIM_ENCODING", encoding, 1);
    else
        unsetenv("CORVANE_SIM_ENCODING");
    // RTLD_NOW resolves every symbol at load; if loading fails, library_ stays null, every
    // function pointer stays null and ok() reports false.
    library_ = dlopen(coreLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_)
        return;
    auto bind = [this](auto& fn, const char* name) {
        // Casts each dlsym result to the type of the member it fills, so each entry point keeps
        // its declared signature; a missing symbol leaves that pointer null.
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(library_, name));
    };
    bind(create, "corvane_runtime_create");
    bind(destroyFn, "corvane_runtime_destroy");
    bind(listDevices, "corvane_runtime_list_devices");
    bind(connect, "corvane_runtime_connect");
    bind(setLogging, "corvane_runtime_set_logging");
    bind(openLog, "corvane_runtime_open_log");
    bind(exportLog, "corvane_runtime_export_log");
    bind(disconnect, "corvane_runtime_disconnect");
    bind(setPlayback, "corvane_runtime_set_playback");
    bind(copyViewData, "corvane_runtime_copy_view_data");
    bind(setPlotPanes, "corvane_runtime_set_plot_panes");
    bind(setView, "corvane_runtime_set_view");
    bind(callRpcValue, "corvane_runtime_call_rpc_value");
    if (create)
        runtime_ = create(&SimCore::onEvent, reinterpret_cast<uintptr_t>(this));
}

SimCore::~SimCore() {
    destroy();
    if (library_)
        dlclose(library_);
}

void SimCore::destroy() {
    // runtime_ is cleared afterwards, so an early destroy() followed by the destructor destroys
    // the runtime only once.
    if (runtime_)
        destroyFn(runtime_);
    runtime_ = nullptr;
}

void SimCore::onEvent(uint32_t kind, const uint8_t* bytes, intptr_t length, uintptr_t context) {
    auto* self = reinterpret_cast<SimCore*>(context);
    // Counted before the lock, so tests can read the total across destroy without touching the
    // event list.
    self->callbacks_++;
    ReceivedEvent event;
    event.kind = kind;
    // A null pointer or a non-positive length stores an empty byte vector.
    if (bytes && length > 0)
        event.bytes.assign(bytes, bytes + length);
    event.thread = std::this_thread::get_id();
    {
        std::lock_guard lock(self->mutex_);
        self->events_.push_back(std::move(event));
    }
    self->arrived_.notify_all();
}

std::optional<ReceivedEvent>
SimCore::waitFor(const std::function<bool(const ReceivedEvent&)>& match,
                 std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    // index starts at since_ and survives each wait, so events already rejected are not tested
    // again after a wakeup.
    size_t index = since_;
    for (;;) {
        for (; index < events_.size(); ++index)
            if (match(events_[index]))
                return events_[index];
        // Gives up only when the deadline has passed and every arrived event has been checked;
        // events that land just as time runs out are scanned once more first, and spurious wakeups
        // just rescan from index.
        if (arrived_.wait_until(lock, deadline) == std::cv_status::timeout &&
            index == events_.size())
            return std::nullopt;
    }
}

void SimCore::markNow() {
    std::lock_guard lock(mutex_);
    // Later waits skip what arrived so far, but the events stay stored, so snapshot() still
    // returns them.
    since_ = events_.size();
}

std::optional<QJsonObject> SimCore::waitForJson(const QString& type,
                                                std::chrono::milliseconds timeout) {
    auto event = waitFor(
        [&](const ReceivedEvent& e) {
            return e.kind == 0 && e.json().value("type").toString() == type;
        },
        timeout);
    if (!event)
        return std::nullopt;
    return event->json();
}

std::optional<DecodedFrame>
SimCore::waitForFrame(uint32_t paneId, const std::function<bool(const DecodedFrame&)>& match,
                      std::chrono::milliseconds timeout) {
    std::optional<DecodedFrame> found;
    waitFor(
        [&](const ReceivedEvent& e) {
            if (e.kind != 1)
                return false;
            auto frame = decodeFrame(e.bytes);
            if (!frame || frame->paneId != paneId || (match && !match(*frame)))
                return false;
            found = std::move(frame);
            return true;
        },
        timeout);
    return found;
}

std::vector<ReceivedEvent> SimCore::snapshot() {
    std::lock_guard lock(mutex_);
    return events_;
}

size_t SimCore::eventCount() {
    std::lock_guard lock(mutex_);
    return events_.size();
}

void SimCore::connectDemo() {
    connect(runtime_, "sim://demo", "/", nullptr);
    // Waits the default ten seconds for the streaming status; a timeout is ignored here and only
    // shows up in the test's own later waits.
    waitFor([](const ReceivedEvent& e) {
        return e.kind == 0 && e.json().value("type") == "status" &&
               e.json().value("state") == "streaming";
    });
}

void SimCore::setPanes(const std::vector<uintptr_t>& ids, const std::vector<uint8_t>& modes,
                       const std::vector<double>& windows, const std::vector<uintptr_t>& widths,
                       const std::vector<uint8_t>& decimation, const std::vector<uint8_t>& detrend,
                       const std::vector<uintptr_t>& columnPanes,
                       const std::vector<std::string>& routes, const std::vector<uint8_t>& streams,
                       const std::vector<uintptr_t>& columns) {
    // Every pane gets resolution 100 and linear axes, which this wrapper does not let tests
    // choose.
    std::vector<uintptr_t> resolutions(ids.size(), 100);
    std::vector<uint8_t> logX(ids.size(), 0), logY(ids.size(), 0);
    std::vector<const char*> routePointers;
    // The pointers refer to the strings in routes, so they are valid only for the duration of the
    // call below.
    for (const auto& r : routes)
        routePointers.push_back(r.c_str());
    // Never NULL arrays, not even empty ones.
    static const uintptr_t emptyWord = 0;
    static const uint8_t emptyByte = 0;
    static const double emptyDouble = 0;
    static const char* emptyRoute = "";
    auto w = [](const std::vector<uintptr_t>& v) { return v.empty() ? &emptyWord : v.data(); };
    auto b = [](const std::vector<uint8_t>& v) { return v.empty() ? &emptyByte : v.data(); };
    // Per-pane arrays all take ids.size() as their length, while columnPanes, routes, streams and
    // columns take columns.size(): entry i names one column plotted in pane columnPanes[i].
    setPlotPanes(runtime_, w(ids), b(modes), windows.empty() ? &emptyDouble : windows.data(),
                 w(resolutions), w(widths), b(decimation), b(detrend), b(logX), b(logY),
                 static_cast<intptr_t>(ids.size()), w(columnPanes),
                 routePointers.empty() ? &emptyRoute : routePointers.data(), b(streams), w(columns),
                 static_cast<intptr_t>(columns.size()));
}

std::optional<QJsonObject> SimCore::callRpc(const std::string& requestId, const std::string& route,
                                            const std::string& name,
                                            const CorvaneRpcArgument* arg) {
    // The answer arrives later as an rpcResult JSON event; matching on the request id ignores
    // results for other calls.
    callRpcValue(runtime_, requestId.c_str(), route.c_str(), name.c_str(), arg);
    auto event = waitFor([&](const ReceivedEvent& e) {
        const auto json = e.json();
        return json.value("type") == "rpcResult" &&
               json.value("requestId").toString().toStdString() == requestId;
    });
    if (!event)
        return std::nullopt;
    return event->json();
}
