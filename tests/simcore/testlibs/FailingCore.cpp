// A core library whose create fails (returns NULL), for the loader's failure tests; built
// twice: with every function, and without corvane_runtime_set_view (WITHOUT_SET_VIEW).
#include <cstdint>

// C linkage keeps the exported names unmangled, and default visibility exports them even when the
// build hides symbols by default.
#define EXPORT extern "C" __attribute__((visibility("default")))

// create always returns nullptr. Every other function has an empty body, so a loader that finds
// all the symbols still sees creation fail.
EXPORT void* corvane_runtime_create(void*, uintptr_t) {
    return nullptr;
}
EXPORT void corvane_runtime_destroy(void*) {}
EXPORT void corvane_runtime_list_devices(void*, uint8_t) {}
EXPORT void corvane_runtime_connect(void*, const char*, const char*, const char*) {}
EXPORT void corvane_runtime_set_logging(void*, uint8_t, const char*) {}
EXPORT void corvane_runtime_open_log(void*, const char*) {}
EXPORT void corvane_runtime_export_log(void*, const char*, const char*, const char*, uint8_t) {}
EXPORT void corvane_runtime_disconnect(void*) {}
EXPORT void corvane_runtime_set_playback(void*, double) {}
EXPORT void corvane_runtime_copy_view_data(void*, const char*, uintptr_t, uint8_t, double) {}
EXPORT void corvane_runtime_set_plot_panes(void*, const void*, const void*, const void*,
                                           const void*, const void*, const void*, const void*,
                                           const void*, const void*, intptr_t, const void*,
                                           const void*, const void*, const void*, intptr_t) {}
#ifndef WITHOUT_SET_VIEW
// This is the only function left out when WITHOUT_SET_VIEW is defined, so that build lacks just
// this one symbol.
EXPORT void corvane_runtime_set_view(void*, uint8_t, double, uintptr_t, uintptr_t, uint8_t, uint8_t,
                                     uint8_t, uint8_t) {}
#endif
EXPORT void corvane_runtime_call_rpc_value(void*, const char*, const char*, const char*,
                                           const void*) {}
