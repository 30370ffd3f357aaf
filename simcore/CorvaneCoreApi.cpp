// The thirteen exported functions of the simulated core library. Each copies its arguments
// and hands them to the runtime's worker; answers come back as events through the callback.
#define CORVANE_CORE_IMPLEMENTATION
#include "core/api/corvane_core.h"

#include "simcore/SimRuntime.h"

#include <new>

// The opaque handle behind the C interface; it only wraps the simulated runtime, built with the
// caller's callback and context.
struct CorvaneRuntime {
    simcore::SimRuntime sim;
    CorvaneRuntime(CorvaneEventCallback callback, uintptr_t context) : sim(callback, context) {}
};

namespace {

// A null pointer becomes an empty string; other text is passed through simcore::sanitizedUtf8
// before the runtime sees it.
std::string text(const char* s) {
    return s ? simcore::sanitizedUtf8(s) : std::string();
}

// Unlike text(), null stays distinct from empty here, so an absent log path reaches the runtime as
// nullopt rather than as an empty path.
std::optional<std::string> optionalText(const char* s) {
    if (!s)
        return std::nullopt;
    return simcore::sanitizedUtf8(s);
}

} // namespace

extern "C" {

// nothrow new yields null on allocation failure instead of throwing across the C boundary; every
// entry point below checks for a null runtime and then does nothing.
CorvaneRuntime* corvane_runtime_create(CorvaneEventCallback callback, uintptr_t context) {
    return new (std::nothrow) CorvaneRuntime(callback, context);
}

// Deleting a null pointer does nothing, so destroying the result of a failed create has no effect.
void corvane_runtime_destroy(CorvaneRuntime* runtime) {
    delete runtime;
}

// Any nonzero byte counts as true, here and in the other uint8_t flags.
void corvane_runtime_list_devices(CorvaneRuntime* runtime, uint8_t includeAllSerial) {
    if (runtime)
        runtime->sim.listDevices(includeAllSerial != 0);
}

void corvane_runtime_connect(CorvaneRuntime* runtime, const char* url, const char* route,
                             const char* logPath) {
    (void)route; // every connection starts at the device at "/"; its routes come from it
    if (runtime)
        runtime->sim.connect(text(url), optionalText(logPath));
}

void corvane_runtime_set_logging(CorvaneRuntime* runtime, uint8_t enabled, const char* logPath) {
    if (runtime)
        runtime->sim.setLogging(enabled != 0, optionalText(logPath));
}

void corvane_runtime_open_log(CorvaneRuntime* runtime, const char* path) {
    if (runtime)
        runtime->sim.openLog(text(path));
}

void corvane_runtime_export_log(CorvaneRuntime* runtime, const char* requestId,
                                const char* sourcePath, const char* outputPath, uint8_t format) {
    if (runtime)
        runtime->sim.exportLog(text(requestId), text(sourcePath), text(outputPath), format);
}

void corvane_runtime_disconnect(CorvaneRuntime* runtime) {
    if (runtime)
        runtime->sim.disconnect();
}

void corvane_runtime_set_playback(CorvaneRuntime* runtime, double position) {
    if (runtime)
        runtime->sim.setPlayback(position);
}

// The flag decides whether viewportEnd is passed at all; when hasViewportEnd is 0, the double is
// ignored and nullopt is sent.
void corvane_runtime_copy_view_data(CorvaneRuntime* runtime, const char* requestId,
                                    uintptr_t paneId, uint8_t hasViewportEnd, double viewportEnd) {
    if (runtime)
        runtime->sim.copyViewData(text(requestId), paneId,
                                  hasViewportEnd ? std::optional<double>(viewportEnd)
                                                 : std::nullopt);
}

void corvane_runtime_set_plot_panes(CorvaneRuntime* runtime, const uintptr_t* paneIds,
                                    const uint8_t* modes, const double* windowSeconds,
                                    const uintptr_t* resolutionMultipliers,
                                    const uintptr_t* plotWidthPixels,
                                    const uint8_t* decimationMethods, const uint8_t* detrends,
                                    const uint8_t* fftLogX, const uint8_t* fftLogY,
                                    intptr_t paneCount, const uintptr_t* columnPaneIds,
                                    const char* const* columnRoutes, const uint8_t* columnStreamIds,
                                    const uintptr_t* columnIndexes, intptr_t columnCount) {
    if (!runtime)
        return;
    std::vector<simcore::PaneConfig> panes;
    // One null array discards its whole group: a null pane array gives no panes at all, and a null
    // column array gives no columns. A paneCount of zero or less also gives no panes.
    const bool panesOk = paneIds && modes && windowSeconds && resolutionMultipliers &&
                         plotWidthPixels && decimationMethods && detrends && fftLogX && fftLogY;
    for (intptr_t i = 0; panesOk && i < paneCount; ++i) {
        simcore::PaneConfig pane;
        pane.id = paneIds[i];
        // Unknown codes fall back to 0: a mode or decimation other than 1 becomes 0, and a detrend
        // above 3 becomes 0, so detrend 7 yields 0 while detrend 2 is kept.
        pane.mode = modes[i] == 1 ? 1 : 0;
        pane.windowSeconds = windowSeconds[i];
        pane.resolution = resolutionMultipliers[i];
        pane.plotWidth = plotWidthPixels[i];
        pane.decimation = decimationMethods[i] == 1 ? 1 : 0;
        pane.detrend = detrends[i] <= 3 ? detrends[i] : 0;
        pane.logX = fftLogX[i] != 0;
        pane.logY = fftLogY[i] != 0;
        panes.push_back(std::move(pane));
    }
    const bool columnsOk = columnPaneIds && columnRoutes && columnStreamIds && columnIndexes;
    // Each column goes to the first pane whose id matches its columnPaneIds entry, and a column
    // whose pane id matches no pane is dropped. The search costs columns times panes.
    for (intptr_t i = 0; columnsOk && i < columnCount; ++i) {
        for (auto& pane : panes) {
            if (pane.id == columnPaneIds[i]) {
                pane.columns.push_back(simcore::PaneColumn{text(columnRoutes[i]),
                                                           columnStreamIds[i], columnIndexes[i]});
                break;
            }
        }
    }
    runtime->sim.setPlotPanes(std::move(panes));
}

void corvane_runtime_set_view(CorvaneRuntime* runtime, uint8_t mode, double windowSeconds,
                              uintptr_t resolution, uintptr_t width, uint8_t decimation,
                              uint8_t detrend, uint8_t logX, uint8_t logY) {
    // Part of the interface, but the application sends every view setting per pane.
    (void)runtime, (void)mode, (void)windowSeconds, (void)resolution, (void)width;
    (void)decimation, (void)detrend, (void)logX, (void)logY;
}

void corvane_runtime_call_rpc_value(CorvaneRuntime* runtime, const char* requestId,
                                    const char* route, const char* name,
                                    const CorvaneRpcArgument* argument) {
    if (!runtime)
        return;
    std::optional<simcore::RpcArgument> arg;
    // Any kind outside the range from CORVANE_RPC_ARG_BOOL to CORVANE_RPC_ARG_U64, or a null
    // argument, leaves arg empty, and the call goes on with no argument. Inside the range, every
    // value field is copied whatever the kind, and a null stringValue becomes an empty string.
    if (argument && argument->kind >= CORVANE_RPC_ARG_BOOL &&
        argument->kind <= CORVANE_RPC_ARG_U64) {
        simcore::RpcArgument a;
        a.kind = argument->kind;
        a.boolValue = argument->boolValue != 0;
        a.i64Value = argument->i64Value;
        a.u64Value = argument->u64Value;
        a.doubleValue = argument->doubleValue;
        a.stringValue = text(argument->stringValue);
        arg = std::move(a);
    }
    runtime->sim.callRpc(text(requestId), text(route), text(name), std::move(arg));
}

} // extern "C"
