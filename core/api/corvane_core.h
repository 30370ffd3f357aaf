/* The core library's C interface: thirteen functions and one event callback.
 * The application only uses the typedefs (it loads the library at run time);
 * the simulated core in simcore/ implements the functions. */
#ifndef CORVANE_CORE_API_H
#define CORVANE_CORE_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handle whose layout is not part of this header: made by create, passed to every other
   function, and released by destroy. */
typedef struct CorvaneRuntime CorvaneRuntime;

/* Event kinds handed to the callback. */
enum {
    /* Passed as the callback's kind argument; the bytes and length that come with it are to be
       read according to that kind. */
    CORVANE_EVENT_JSON_LINE = 0,
    CORVANE_EVENT_PLOT_FRAME = 1,
    CORVANE_EVENT_TYPED = 2
};

/* Called on any thread; bytes are valid only during the call; context is the value given
 * to create. */
typedef void (*CorvaneEventCallback)(uint32_t kind, const uint8_t* bytes, intptr_t length,
                                     uintptr_t context);

/* Setting call argument kinds. */
enum {
    /* Each kind names the field of CorvaneRpcArgument that holds the value: BOOL boolValue, STRING
       stringValue, DOUBLE doubleValue, I64 i64Value, U64 u64Value. */
    CORVANE_RPC_ARG_BOOL = 1,
    CORVANE_RPC_ARG_STRING = 2,
    CORVANE_RPC_ARG_DOUBLE = 3,
    CORVANE_RPC_ARG_I64 = 4,
    CORVANE_RPC_ARG_U64 = 5
};

/* The one argument record of a setting call: 40 bytes, little-endian. */
typedef struct CorvaneRpcArgument {
    /* One of the CORVANE_RPC_ARG_ values, held in a single byte. */
    uint8_t kind;
    uint8_t boolValue;
    /* Fills bytes 2 to 7 so i64Value starts at offset 8: 1 + 1 + 6 = 8, then three 8-byte fields
       bring stringValue to offset 32 and the record to 40 bytes. */
    uint8_t padding[6];
    int64_t i64Value;
    uint64_t u64Value;
    double doubleValue;
    const char* stringValue;
} CorvaneRpcArgument;

/* Function pointer types with the same signatures as the exported functions below, for symbols the
   application looks up at run time instead of linking against. */
typedef CorvaneRuntime* (*corvane_runtime_create_fn)(CorvaneEventCallback callback,
                                                     uintptr_t context);
typedef void (*corvane_runtime_destroy_fn)(CorvaneRuntime* runtime);
typedef void (*corvane_runtime_list_devices_fn)(CorvaneRuntime* runtime, uint8_t includeAllSerial);
typedef void (*corvane_runtime_connect_fn)(CorvaneRuntime* runtime, const char* url,
                                           const char* route, const char* logPath);
typedef void (*corvane_runtime_set_logging_fn)(CorvaneRuntime* runtime, uint8_t enabled,
                                               const char* logPath);
typedef void (*corvane_runtime_open_log_fn)(CorvaneRuntime* runtime, const char* path);
typedef void (*corvane_runtime_export_log_fn)(CorvaneRuntime* runtime, const char* requestId,
                                              const char* sourcePath, const char* outputPath,
                                              uint8_t format);
typedef void (*corvane_runtime_disconnect_fn)(CorvaneRuntime* runtime);
typedef void (*corvane_runtime_set_playback_fn)(CorvaneRuntime* runtime, double position);
typedef void (*corvane_runtime_copy_view_data_fn)(CorvaneRuntime* runtime, const char* requestId,
                                                  uintptr_t paneId, uint8_t hasViewportEnd,
                                                  double viewportEnd);
/* The nine pane arrays each hold paneCount entries and the four column arrays each hold
   columnCount entries, one index across them describing the same pane or column. */
typedef void (*corvane_runtime_set_plot_panes_fn)(
    CorvaneRuntime* runtime, const uintptr_t* paneIds, const uint8_t* modes,
    const double* windowSeconds, const uintptr_t* resolutionMultipliers,
    const uintptr_t* plotWidthPixels, const uint8_t* decimationMethods, const uint8_t* detrends,
    const uint8_t* fftLogX, const uint8_t* fftLogY, intptr_t paneCount,
    const uintptr_t* columnPaneIds, const char* const* columnRoutes,
    const uint8_t* columnStreamIds, const uintptr_t* columnIndexes, intptr_t columnCount);
/* The same view settings as one pane entry of set_plot_panes, given as single scalars instead of
   arrays. */
typedef void (*corvane_runtime_set_view_fn)(CorvaneRuntime* runtime, uint8_t mode,
                                            double windowSeconds, uintptr_t resolution,
                                            uintptr_t width, uint8_t decimation, uint8_t detrend,
                                            uint8_t logX, uint8_t logY);
/* argument points to one record laid out as the static_asserts at the end of this header check. */
typedef void (*corvane_runtime_call_rpc_value_fn)(CorvaneRuntime* runtime, const char* requestId,
                                                  const char* route, const char* name,
                                                  const CorvaneRpcArgument* argument);

#ifdef CORVANE_CORE_IMPLEMENTATION
/* A GCC and Clang attribute that exports the symbols even when the library is built with hidden
   default visibility. It and the declarations exist only when CORVANE_CORE_IMPLEMENTATION is
   defined, so a program that includes this header gets the typedefs alone. */
#define CORVANE_CORE_EXPORT __attribute__((visibility("default")))
CORVANE_CORE_EXPORT CorvaneRuntime* corvane_runtime_create(CorvaneEventCallback callback,
                                                           uintptr_t context);
CORVANE_CORE_EXPORT void corvane_runtime_destroy(CorvaneRuntime* runtime);
CORVANE_CORE_EXPORT void corvane_runtime_list_devices(CorvaneRuntime* runtime,
                                                      uint8_t includeAllSerial);
CORVANE_CORE_EXPORT void corvane_runtime_connect(CorvaneRuntime* runtime, const char* url,
                                                 const char* route, const char* logPath);
CORVANE_CORE_EXPORT void corvane_runtime_set_logging(CorvaneRuntime* runtime, uint8_t enabled,
                                                     const char* logPath);
CORVANE_CORE_EXPORT void corvane_runtime_open_log(CorvaneRuntime* runtime, const char* path);
CORVANE_CORE_EXPORT void corvane_runtime_export_log(CorvaneRuntime* runtime,
                                                    const char* requestId,
                                                    const char* sourcePath,
                                                    const char* outputPath, uint8_t format);
CORVANE_CORE_EXPORT void corvane_runtime_disconnect(CorvaneRuntime* runtime);
CORVANE_CORE_EXPORT void corvane_runtime_set_playback(CorvaneRuntime* runtime, double position);
CORVANE_CORE_EXPORT void corvane_runtime_copy_view_data(CorvaneRuntime* runtime,
                                                        const char* requestId, uintptr_t paneId,
                                                        uint8_t hasViewportEnd,
                                                        double viewportEnd);
CORVANE_CORE_EXPORT void corvane_runtime_set_plot_panes(
    CorvaneRuntime* runtime, const uintptr_t* paneIds, const uint8_t* modes,
    const double* windowSeconds, const uintptr_t* resolutionMultipliers,
    const uintptr_t* plotWidthPixels, const uint8_t* decimationMethods, const uint8_t* detrends,
    const uint8_t* fftLogX, const uint8_t* fftLogY, intptr_t paneCount,
    const uintptr_t* columnPaneIds, const char* const* columnRoutes,
    const uint8_t* columnStreamIds, const uintptr_t* columnIndexes, intptr_t columnCount);
CORVANE_CORE_EXPORT void corvane_runtime_set_view(CorvaneRuntime* runtime, uint8_t mode,
                                                  double windowSeconds, uintptr_t resolution,
                                                  uintptr_t width, uint8_t decimation,
                                                  uint8_t detrend, uint8_t logX, uint8_t logY);
CORVANE_CORE_EXPORT void corvane_runtime_call_rpc_value(CorvaneRuntime* runtime,
                                                        const char* requestId, const char* route,
                                                        const char* name,
                                                        const CorvaneRpcArgument* argument);
#endif

#ifdef __cplusplus
}
/* Checked only when compiled as C++, after the extern "C" block closes; offsetof comes from
   stddef.h, and the message-less static_assert forms below need C++17. */
static_assert(sizeof(CorvaneRpcArgument) == 40, "the setting argument record is 40 bytes");
static_assert(offsetof(CorvaneRpcArgument, i64Value) == 8);
static_assert(offsetof(CorvaneRpcArgument, u64Value) == 16);
static_assert(offsetof(CorvaneRpcArgument, doubleValue) == 24);
static_assert(offsetof(CorvaneRpcArgument, stringValue) == 32);
#endif

#endif
