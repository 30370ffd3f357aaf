// A tiny stand-in for the core library, built in three forms for the loader's tests: the
// complete one (create starts a thread that sends numbered JSON lines, list_devices calls
// back with NULL bytes), one without corvane_runtime_set_view, one whose create fails.
#define CORVANE_CORE_IMPLEMENTATION
#include "core/api/corvane_core.h"

#include <string>
#include <thread>

// Holds the callback and context given to create, plus the worker thread that sends events;
// destroy joins the worker before freeing the struct, so the struct outlives every callback from
// that thread.
struct CorvaneRuntime {
    CorvaneEventCallback callback;
    uintptr_t context;
    std::thread worker;
};

extern "C" {

CorvaneRuntime* corvane_runtime_create(CorvaneEventCallback callback, uintptr_t context) {
#ifdef FAKE_NULL_CREATE
    (void)callback;
    (void)context;
    // With FAKE_NULL_CREATE defined, create fails by returning null and never calls the callback.
    return nullptr;
#else
    // The worker starts empty and is assigned below, so the thread's lambda sees a runtime whose
    // callback and context are already set.
    auto* runtime = new CorvaneRuntime{callback, context, {}};
    runtime->worker = std::thread([runtime] {
        // Sends 200 debug lines from the worker thread, so receivers get events off the creating
        // thread; for example, i = 3 gives {"type":"debug","message":"3"}.
        for (int i = 0; i < 200; ++i) {
            const std::string line =
                "{\"type\":\"debug\",\"message\":\"" + std::to_string(i) + "\"}";
            // The bytes point into line, which lives only for this iteration, so a receiver that
            // keeps them has to copy them during the callback.
            runtime->callback(CORVANE_EVENT_JSON_LINE,
                              reinterpret_cast<const uint8_t*>(line.data()), intptr_t(line.size()),
                              runtime->context);
        }
    });
    return runtime;
#endif
}

void corvane_runtime_destroy(CorvaneRuntime* runtime) {
    // join waits until all 200 lines are sent, so no callback runs once destroy returns.
    runtime->worker.join();
    delete runtime;
}

void corvane_runtime_list_devices(CorvaneRuntime* runtime, uint8_t) {
    // Calls back at once, on the caller's thread, with a typed event whose pointer is null but
    // whose length is 5.
    runtime->callback(CORVANE_EVENT_TYPED, nullptr, 5, runtime->context);
}

// The remaining entry points accept their arguments and do nothing.
void corvane_runtime_connect(CorvaneRuntime*, const char*, const char*, const char*) {}
void corvane_runtime_set_logging(CorvaneRuntime*, uint8_t, const char*) {}
void corvane_runtime_open_log(CorvaneRuntime*, const char*) {}
void corvane_runtime_export_log(CorvaneRuntime*, const char*, const char*, const char*, uint8_t) {}
void corvane_runtime_disconnect(CorvaneRuntime*) {}
void corvane_runtime_set_playback(CorvaneRuntime*, double) {}
void corvane_runtime_copy_view_data(CorvaneRuntime*, const char*, uintptr_t, uint8_t, double) {}
void corvane_runtime_set_plot_panes(CorvaneRuntime*, const uintptr_t*, const uint8_t*,
                                    const double*, const uintptr_t*, const uintptr_t*,
                                    const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                                    intptr_t, const uintptr_t*, const char* const*, const uint8_t*,
                                    const uintptr_t*, intptr_t) {}
#ifndef FAKE_NO_SET_VIEW
// Left out when FAKE_NO_SET_VIEW is defined, so that build lacks this symbol.
void corvane_runtime_set_view(CorvaneRuntime*, uint8_t, double, uintptr_t, uintptr_t, uint8_t,
                              uint8_t, uint8_t, uint8_t) {}
#endif
void corvane_runtime_call_rpc_value(CorvaneRuntime*, const char*, const char*, const char*,
                                    const CorvaneRpcArgument*) {}
}
