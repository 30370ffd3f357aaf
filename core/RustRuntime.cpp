/*
 * Loads the core shared library, binds its C functions and forwards each session call to them,
 * turning Qt strings, optionals and pane lists into C arguments that stay valid for the call. The
 * library is looked for in a fixed order of places, opened, its symbols bound one by one, and a
 * runtime is created with corvaneRustEventCallback and the callback box's address as context.
 * Events from the core arrive on any thread through that callback, are copied and queued to the
 * main thread, and the box's weak token decides there whether a sink still receives them.
 * Destruction hands runtime, library handle and box to a background task that destroys, closes and
 * drops them in that order. Every failure while setting up throws RuntimeError.
 */
#include "core/RustRuntime.h"

#include "core/BackgroundWork.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <dlfcn.h>

#include <type_traits>
#include <utility>

#ifndef CORVANE_CORE_BUILD_LIBRARY
// With no build path defined the last candidate is empty, and readableFile skips it.
#define CORVANE_CORE_BUILD_LIBRARY ""
#endif

// ---- Callback -----------------------------------------------------------------------------

extern "C" void corvaneRustEventCallback(std::uint32_t kind, const std::uint8_t* bytes,
                                         std::intptr_t length, std::uintptr_t context) {
    // Context 0 cannot name a box, so the event is dropped before any dereference.
    if (context == 0)
        return;
    // The box outlives every callback (the core calls none after destroy returns), and its
    // weak reference is never written after construction, so reading it here is safe.
    const auto* box = reinterpret_cast<const RustRuntimeCallbackBox*>(context);
    // Locking yields null once the session has released its token, and then the event is dropped;
    // a held token keeps it alive until the queued lambda has run.
    std::shared_ptr<RuntimeEventSinkToken> token = box->owner.lock();
    if (!token)
        return;
    // The lambda runs later on the main thread, so it must own its bytes rather than point at the
    // caller's buffer.
    QByteArray copy;
    if (bytes && length > 0)
        copy = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(length));
    // Without an application object there is no event loop to post to, and the event is dropped.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Nothing is decoded here: one queued unit of work per event, run on the main thread.
    QMetaObject::invokeMethod(
        app,
        [token = std::move(token), kind, copy = std::move(copy)]() mutable {
            // The sink is read on the main thread, where clear() may already have set it to null;
            // such an event is dropped.
            if (RuntimeEventSink* sink = token->sink())
                sink->handleRustEvent(kind, std::move(copy));
        },
        Qt::QueuedConnection);
}

// ---- Errors -------------------------------------------------------------------------------

RuntimeError::RuntimeError(Case errorCase, QString detail)
    : case_(errorCase), detail_(std::move(detail)) {
    // Formatted once and stored, so what() can return a pointer that stays valid as long as the
    // error.
    text_ = description().toStdString();
}

RuntimeError RuntimeError::libraryNotFound(const QString& name) {
    return {Case::libraryNotFound, name};
}
RuntimeError RuntimeError::loadFailed(const QString& message) {
    return {Case::loadFailed, message};
}
RuntimeError RuntimeError::symbolNotFound(const QString& symbol) {
    return {Case::symbolNotFound, symbol};
}
RuntimeError RuntimeError::createFailed() {
    return {Case::createFailed, QString()};
}

QString RuntimeError::description() const {
    switch (case_) {
    case Case::libraryNotFound:
        return QStringLiteral("Could not find ") + detail_ +
               QStringLiteral(". Run scripts/build-app.sh or set CORVANE_CORE_PATH.");
    case Case::loadFailed:
        return QStringLiteral("Could not load Corvane Rust core: ") + detail_;
    case Case::symbolNotFound:
        return QStringLiteral("Corvane Rust core is missing ") + detail_;
    case Case::createFailed:
        return QStringLiteral("Corvane Rust core failed to create a runtime");
    }
    // Reached only if case_ holds a value outside the four enumerators; it yields an empty text.
    return {};
}

// ---- Finding the library ------------------------------------------------------------------

CoreLibrarySearchPlaces currentCoreLibrarySearchPlaces() {
    CoreLibrarySearchPlaces places;
    places.environmentPath = qEnvironmentVariable("CORVANE_CORE_PATH");
    // Without an application object the directory stays empty, and findCoreLibrary then adds no
    // directory-based candidates.
    if (QCoreApplication::instance())
        places.applicationDirectory = QCoreApplication::applicationDirPath();
    places.buildTreeLibraryPath = QString::fromUtf8(CORVANE_CORE_BUILD_LIBRARY);
    return places;
}

namespace {
// The absolute path of a readable regular file, or none. Absolute, so that dlopen never
// falls back to its own search for a bare file name.
std::optional<QString> readableFile(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return std::nullopt;
    return info.absoluteFilePath();
}
} // namespace

QString findCoreLibrary(const CoreLibrarySearchPlaces& places) {
    const QString fileName = QString::fromLatin1(coreLibraryFileName);
    // The environment path goes first even when empty; an empty or unreadable candidate is simply
    // skipped.
    QStringList candidates{places.environmentPath};
    if (!places.applicationDirectory.isEmpty()) {
        const QDir dir(places.applicationDirectory);
        // Installed: <prefix>/bin/corvane with the library under <prefix>/<libdir>/corvane/.
        candidates << QDir::cleanPath(dir.filePath(QStringLiteral("../") +
                                                   QStringLiteral(CORVANE_INSTALL_LIBDIR) +
                                                   QStringLiteral("/corvane/") + fileName))
                   << QDir::cleanPath(dir.filePath(QStringLiteral("../lib/corvane/") + fileName))
                   << dir.filePath(fileName);
    }
    candidates << places.buildTreeLibraryPath;
    for (const QString& candidate : candidates)
        if (const auto path = readableFile(candidate))
            return *path;
    // Only the bare file name is reported, not the places tried.
    throw RuntimeError::libraryNotFound(fileName);
}

// ---- Marshalling --------------------------------------------------------------------------

namespace {
// Unsigned words for values the session never makes negative; a negative one becomes 0.
std::uintptr_t unsignedWord(std::int64_t value) {
    // For example -1 becomes 0 and 5 stays 5.
    return value < 0 ? 0 : std::uintptr_t(value);
}

// A valid address even for an empty list (an empty vector's data() may be NULL).
template <typename T> const T* nonNullData(const std::vector<T>& items) {
    // One shared default-constructed element per type; its address is only ever passed together
    // with a count of 0.
    static const T placeholder{};
    return items.empty() ? &placeholder : items.data();
}
} // namespace

// Two panes, id 3 with two columns and id 7 with one, give paneIds [3, 7] and columnPaneIds [3, 3,
// 7], so every column names its pane.
PlotPaneArrays::PlotPaneArrays(const std::vector<PlotPaneSelection>& panes) {
    for (const PlotPaneSelection& pane : panes) {
        const ViewConfig& config = pane.viewConfig;
        paneIds.push_back(unsignedWord(pane.id));
        modes.push_back(caseIndex(config.mode));
        windowSeconds.push_back(config.windowSeconds);
        resolutionMultipliers.push_back(unsignedWord(config.resolutionMultiplier));
        plotWidthPixels.push_back(unsignedWord(config.plotWidthPixels));
        decimationMethods.push_back(caseIndex(config.decimationMethod));
        detrends.push_back(caseIndex(config.detrend));
        fftLogX.push_back(config.fftLogX ? 1 : 0);
        fftLogY.push_back(config.fftLogY ? 1 : 0);
        // The set iterates in ColumnKey order.
        for (const ColumnKey& key : pane.columns) {
            columnPaneIds.push_back(unsignedWord(pane.id));
            columnRouteCopies.push_back(key.route.toUtf8());
            columnStreamIds.push_back(key.streamId);
            columnIndexes.push_back(unsignedWord(key.columnIndex));
        }
    }
    // The pointers are taken only after every copy has been added, so they refer to the vector's
    // final elements; the object must outlive the call that reads them.
    columnRoutes.reserve(columnRouteCopies.size());
    for (const QByteArray& route : columnRouteCopies)
        columnRoutes.push_back(route.constData());
}

void PlotPaneArrays::callWith(corvane_runtime_set_plot_panes_fn fn, CorvaneRuntime* runtime) const {
    // The nine pane arrays share the count paneIds.size(), and the four column arrays share
    // columnPaneIds.size().
    fn(runtime, nonNullData(paneIds), nonNullData(modes), nonNullData(windowSeconds),
       nonNullData(resolutionMultipliers), nonNullData(plotWidthPixels),
       nonNullData(decimationMethods), nonNullData(detrends), nonNullData(fftLogX),
       nonNullData(fftLogY), std::intptr_t(paneIds.size()), nonNullData(columnPaneIds),
       nonNullData(columnRoutes), nonNullData(columnStreamIds), nonNullData(columnIndexes),
       std::intptr_t(columnPaneIds.size()));
}

void withRuntimeRpcArgument(const std::optional<RpcArgument>& argument,
                            const std::function<void(const CorvaneRpcArgument*)>& body) {
    if (!argument) {
        body(nullptr);
        return;
    }
    // Zero-initialised, so fields of the kinds not chosen hold zero.
    CorvaneRpcArgument record{};
    // Declared outside the branches so its buffer stays alive until body returns.
    QByteArray text; // keeps the string alive for the call
    // The branches follow the variant's order; exactly one matches a present argument.
    if (const bool* value = std::get_if<bool>(&*argument)) {
        record.kind = CORVANE_RPC_ARG_BOOL;
        record.boolValue = *value ? 1 : 0;
    } else if (const QString* value = std::get_if<QString>(&*argument)) {
        record.kind = CORVANE_RPC_ARG_STRING;
        text = value->toUtf8();
        record.stringValue = text.constData();
    } else if (const double* value = std::get_if<double>(&*argument)) {
        record.kind = CORVANE_RPC_ARG_DOUBLE;
        record.doubleValue = *value;
    } else if (const std::int64_t* value = std::get_if<std::int64_t>(&*argument)) {
        record.kind = CORVANE_RPC_ARG_I64;
        record.i64Value = *value;
    } else if (const std::uint64_t* value = std::get_if<std::uint64_t>(&*argument)) {
        record.kind = CORVANE_RPC_ARG_U64;
        record.u64Value = *value;
    }
    body(&record);
}

// ---- RustRuntime --------------------------------------------------------------------------

RustRuntime::RustRuntime(std::weak_ptr<RuntimeEventSinkToken> owner)
    : callbackBox_(std::make_shared<RustRuntimeCallbackBox>(RustRuntimeCallbackBox{owner})) {
    const QString path = findCoreLibrary(currentCoreLibrarySearchPlaces());
    logRustRuntime(QStringLiteral("loading Rust dylib from ") + path);
    // Clears any earlier error so the dlerror() after a failed dlopen reports this failure.
    dlerror();
    // RTLD_NOW resolves every symbol at load, so unresolved references fail here instead of on a
    // later call; RTLD_LOCAL keeps the library's symbols out of the global namespace.
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* message = dlerror();
        throw RuntimeError::loadFailed(message ? QString::fromLocal8Bit(message) : QString());
    }
    logRustRuntime(QStringLiteral("loaded Rust dylib"));
    // Stored before binding, because a failed bind closes the library through closeLibrary.
    library_ = library;
    libraryPath_ = path;

    // Bound in this order; the first missing symbol ends the search.
    const auto bind = [this](auto& slot, const char* name) {
        void* symbol = dlsym(library_, name);
        if (!symbol) {
            closeLibrary();
            throw RuntimeError::symbolNotFound(QString::fromLatin1(name));
        }
        // The slot's own function-pointer type is taken from the reference, so each binding casts
        // to its matching signature.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
    };
    corvane_runtime_create_fn create = nullptr;
    bind(create, "corvane_runtime_create");
    bind(fns_.destroy, "corvane_runtime_destroy");
    bind(fns_.listDevices, "corvane_runtime_list_devices");
    bind(fns_.connect, "corvane_runtime_connect");
    bind(fns_.setLogging, "corvane_runtime_set_logging");
    bind(fns_.openLog, "corvane_runtime_open_log");
    bind(fns_.exportLog, "corvane_runtime_export_log");
    bind(fns_.disconnect, "corvane_runtime_disconnect");
    bind(fns_.setPlayback, "corvane_runtime_set_playback");
    bind(fns_.copyViewData, "corvane_runtime_copy_view_data");
    bind(fns_.setPlotPanes, "corvane_runtime_set_plot_panes");
    bind(fns_.setView, "corvane_runtime_set_view");
    bind(fns_.callRpcValue, "corvane_runtime_call_rpc_value");
    // The create function is used once here and not kept.
    fns_.create = create;
    createRuntime();
    // The public constructor clears create after use; the constructor taking given functions
    // leaves it set.
    fns_.create = nullptr;
}

RustRuntime::RustRuntime(std::weak_ptr<RuntimeEventSinkToken> owner,
                         const CoreLibraryFunctions& functions)
    : callbackBox_(std::make_shared<RustRuntimeCallbackBox>(RustRuntimeCallbackBox{owner})),
      fns_(functions) {
    // No library is opened here, so a failing create only throws; closeLibrary finds nothing to
    // close.
    createRuntime();
}

void RustRuntime::createRuntime() {
    // The box's address is the context every callback receives; the shared_ptr keeps that address
    // stable for the runtime's whole life.
    runtime_ =
        fns_.create(corvaneRustEventCallback, reinterpret_cast<std::uintptr_t>(callbackBox_.get()));
    if (!runtime_) {
        closeLibrary();
        throw RuntimeError::createFailed();
    }
    logRustRuntime(QStringLiteral("created runtime pointer"));
}

void RustRuntime::closeLibrary() {
    // The flag makes a second call a no-op, so the handle is closed at most once.
    if (library_ && !didCloseLibrary_) {
        dlclose(library_);
        didCloseLibrary_ = true;
    }
    // Cleared on every call, so the destructor never hands a closed handle to the release task.
    library_ = nullptr;
}

RustRuntime::~RustRuntime() {
    // The core may take a while to end (its threads finish their work, the last close of a
    // log of gigabytes frees its blocks): a thread of its own waits for that, never the
    // window. Destroy comes before the close, and the box goes last: no callback runs after
    // destroy returns, and until then one finds the box and, the session being gone, drops its
    // event.
    struct Release {
        corvane_runtime_destroy_fn destroy;
        CorvaneRuntime* runtime;
        void* library;
        std::shared_ptr<RustRuntimeCallbackBox> box;
    };
    // Each exchange or move empties the member, leaving this object owning nothing once the task
    // has taken the resources; a library already closed is passed as null.
    auto release = std::make_shared<Release>(Release{
        fns_.destroy, std::exchange(runtime_, nullptr),
        didCloseLibrary_ ? nullptr : std::exchange(library_, nullptr), std::move(callbackBox_)});
    // The shared_ptr lets the task own the release after the destructor has returned.
    BackgroundWork::start([release] {
        // Destroy runs first, while the library's code is still mapped.
        if (release->runtime)
            release->destroy(release->runtime);
        if (release->library)
            dlclose(release->library);
        // Dropped last, after destroy has returned, so no callback can still be reading the box.
        release->box.reset();
    });
}

void RustRuntime::listDevices(bool includeAllSerial) {
    logRustRuntime(QStringLiteral("calling corvane_runtime_list_devices includeAll=") +
                   (includeAllSerial ? QStringLiteral("true") : QStringLiteral("false")));
    fns_.listDevices(runtime_, includeAllSerial ? 1 : 0);
}

namespace {
// A NUL-terminated UTF-8 copy that lives for the call, or NULL when absent.
struct OptionalCString {
    explicit OptionalCString(const std::optional<QString>& text)
        : present(text.has_value()), bytes(text ? text->toUtf8() : QByteArray()) {}
    // An absent path becomes NULL while an empty one stays "", so the callee can tell them apart.
    const char* get() const { return present ? bytes.constData() : nullptr; }
    bool present;
    QByteArray bytes;
};
} // namespace

void RustRuntime::connect(const QString& url, const QString& route,
                          const std::optional<QString>& logPath) {
    const OptionalCString path(logPath);
    // The temporary UTF-8 buffers live until the end of the full expression, so their pointers
    // stay valid for the whole call.
    fns_.connect(runtime_, url.toUtf8().constData(), route.toUtf8().constData(), path.get());
}

void RustRuntime::setLogging(bool enabled, const std::optional<QString>& logPath) {
    const OptionalCString path(logPath);
    fns_.setLogging(runtime_, enabled ? 1 : 0, path.get());
}

void RustRuntime::openLog(const QString& path) {
    fns_.openLog(runtime_, path.toUtf8().constData());
}

void RustRuntime::exportLog(const QString& requestId, const QString& sourcePath,
                            const QString& outputPath, ExportFormat format) {
    // The format is passed as its case index.
    fns_.exportLog(runtime_, requestId.toUtf8().constData(), sourcePath.toUtf8().constData(),
                   outputPath.toUtf8().constData(), caseIndex(format));
}

void RustRuntime::disconnect() {
    fns_.disconnect(runtime_);
}

void RustRuntime::setPlayback(double position) {
    fns_.setPlayback(runtime_, position);
}

void RustRuntime::copyViewData(const QString& requestId, std::int64_t paneID,
                               std::optional<double> viewportEnd) {
    // An absent viewport end is passed as flag 0 with value 0.0, a present one as flag 1 with its
    // value; a negative pane id becomes 0.
    fns_.copyViewData(runtime_, requestId.toUtf8().constData(), unsignedWord(paneID),
                      viewportEnd ? 1 : 0, viewportEnd.value_or(0.0));
}

void RustRuntime::setPlotPanes(const std::vector<PlotPaneSelection>& panes) {
    // Kept in a local so the route buffers outlive the call made through callWith.
    const PlotPaneArrays arrays(panes);
    arrays.callWith(fns_.setPlotPanes, runtime_);
}

void RustRuntime::setView(const ViewConfig& config) {
    // The same fields, converted the same way, as one pane's entry in PlotPaneArrays.
    fns_.setView(runtime_, caseIndex(config.mode), config.windowSeconds,
                 unsignedWord(config.resolutionMultiplier), unsignedWord(config.plotWidthPixels),
                 caseIndex(config.decimationMethod), caseIndex(config.detrend),
                 config.fftLogX ? 1 : 0, config.fftLogY ? 1 : 0);
}

void RustRuntime::callRpc(const QString& requestId, const QString& route, const QString& name,
                          const std::optional<RpcArgument>& argument) {
    // The encoded bytes are kept in locals because the lambda takes them by reference and runs
    // inside withRuntimeRpcArgument, before these go out of scope.
    const QByteArray id = requestId.toUtf8();
    const QByteArray routeBytes = route.toUtf8();
    const QByteArray nameBytes = name.toUtf8();
    withRuntimeRpcArgument(argument, [&](const CorvaneRpcArgument* record) {
        fns_.callRpcValue(runtime_, id.constData(), routeBytes.constData(), nameBytes.constData(),
                          record);
    });
}
