// simcore-demo: loads the simulated core library the way the application does (dlopen), lists
// devices, connects to "sim://demo", asks for one plot pane and prints what comes back.
// Usage: simcore-demo [seconds] (the library: CORVANE_CORE_PATH, else next to this program).
#include "core/api/corvane_core.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Keeps lines printed from events from interleaving.
std::mutex printMutex;
// Counts every plot frame, printed or not; main reports the total at the end.
std::atomic<int> frameCount{0};
std::atomic<int> streamValueCount{0};

// Passed to the runtime as its event callback; it reads bytes only during the call and ignores the
// context.
void onEvent(uint32_t kind, const uint8_t* bytes, intptr_t length, uintptr_t) {
    std::lock_guard lock(printMutex);
    if (kind == CORVANE_EVENT_PLOT_FRAME) {
        // Print every 30th frame only: about one a second.
        if (frameCount++ % 30 == 0 && length >= 20) {
            uint32_t pane, series;
            double end;
            std::memcpy(&pane, bytes + 4, 4);
            std::memcpy(&series, bytes + 8, 4);
            std::memcpy(&end, bytes + 12, 8);
            std::printf("[frame] pane %u, %u series, %ld bytes, viewport end %.3f s\n", pane,
                        series, static_cast<long>(length), end);
        }
        return;
    }
    if (kind == CORVANE_EVENT_TYPED) {
        // The code is the first two bytes as a little-endian u16, or 0 for a shorter event; code 8
        // shares the stream value counter, so only every 15th of those prints.
        uint16_t code = length >= 2 ? static_cast<uint16_t>(bytes[0] | bytes[1] << 8) : 0;
        if (code == 8 && streamValueCount++ % 15 != 0)
            return;
        std::printf("[typed] code %u, %ld bytes\n", code, static_cast<long>(length));
        return;
    }
    // The bytes are not null-terminated, so the string is built from length; JSON events naming
    // streamValues also print only every 15th, counted together with code 8.
    std::string line(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    if (line.find("\"streamValues\"") != std::string::npos && streamValueCount++ % 15 != 0)
        return;
    // Long events are cut to 300 characters, with the full length appended.
    if (line.size() > 300)
        line = line.substr(0, 300) + "... (" + std::to_string(length) + " bytes)";
    std::printf("[json] %s\n", line.c_str());
}

// CORVANE_CORE_PATH wins when set and non-empty; otherwise the library is looked for next to this
// program.
std::string libraryPath() {
    if (const char* env = std::getenv("CORVANE_CORE_PATH"); env && *env)
        return env;
    std::vector<char> exe(4096);
    // readlink does not terminate its result, so n gives the length; on failure the directory is
    // empty and dlopen gets a bare file name, which it searches for on the library path.
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    std::string dir = n > 0 ? std::string(exe.data(), static_cast<size_t>(n)) : std::string();
    dir = dir.substr(0, dir.find_last_of('/') + 1);
    return dir + "libcorvane_core.so";
}

// Looks up a symbol and casts it to the function pointer type; a missing symbol ends the program
// with status 1.
template <typename F> F bind(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    if (!symbol) {
        std::fprintf(stderr, "missing %s\n", name);
        std::exit(1);
    }
    return reinterpret_cast<F>(symbol);
}

} // namespace

int main(int argc, char** argv) {
    // A non-numeric or zero argument gives 1 second through atoi and max; without an argument the
    // demo runs 5 seconds.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string path = libraryPath();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "Could not load %s: %s\n", path.c_str(), dlerror());
        return 1;
    }
    auto create = bind<corvane_runtime_create_fn>(library, "corvane_runtime_create");
    auto destroy = bind<corvane_runtime_destroy_fn>(library, "corvane_runtime_destroy");
    auto list = bind<corvane_runtime_list_devices_fn>(library, "corvane_runtime_list_devices");
    auto connect = bind<corvane_runtime_connect_fn>(library, "corvane_runtime_connect");
    auto setPanes =
        bind<corvane_runtime_set_plot_panes_fn>(library, "corvane_runtime_set_plot_panes");
    auto callRpc =
        bind<corvane_runtime_call_rpc_value_fn>(library, "corvane_runtime_call_rpc_value");

    std::printf("Loaded %s\n", path.c_str());
    // The context 1 comes back with each event and onEvent ignores it.
    CorvaneRuntime* runtime = create(onEvent, 1);
    if (!runtime) {
        std::fprintf(stderr, "create failed\n");
        return 1;
    }
    list(runtime, 1);
    connect(runtime, "sim://demo", "/", nullptr);

    // One pane with the motion sensor's accelerations, 10 s window, 800 px, fpcs.
    const uintptr_t paneIds[] = {0};
    const uint8_t modes[] = {0};
    const double windows[] = {10};
    const uintptr_t resolutions[] = {100}, widths[] = {800};
    const uint8_t decimation[] = {1}, detrend[] = {0}, logX[] = {1}, logY[] = {1};
    // The per-column arrays are parallel, three entries each for the count 3 below: columns 0, 1
    // and 2 of stream 1 on route /1/0, all in pane 0; the per-pane arrays above hold one entry
    // each for the count 1.
    const uintptr_t columnPanes[] = {0, 0, 0};
    const char* routes[] = {"/1/0", "/1/0", "/1/0"};
    const uint8_t streams[] = {1, 1, 1};
    const uintptr_t columns[] = {0, 1, 2};
    setPanes(runtime, paneIds, modes, windows, resolutions, widths, decimation, detrend, logX, logY,
             1, columnPanes, routes, streams, columns, 3);

    // Waits a second, letting the connection steps run, before the setting calls.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    CorvaneRpcArgument gain{};
    gain.kind = CORVANE_RPC_ARG_DOUBLE;
    gain.doubleValue = 2.25;
    // The write, read and capture are queued in this order; their answers arrive later as events.
    callRpc(runtime, "DEMO-WRITE", "/1/0", "gain", &gain);
    callRpc(runtime, "DEMO-READ", "/1/0", "gain", nullptr);
    callRpc(runtime, "DEMO-CAPTURE", "/1/0", "table.capture", nullptr);

    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    // destroy joins the runtime's threads, so no callback runs after it returns; only then is the
    // library unloaded and the frame count final.
    destroy(runtime);
    dlclose(library);
    std::printf("Done: %d frames received\n", frameCount.load());
    return 0;
}
