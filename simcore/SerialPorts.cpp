#include "simcore/SerialPorts.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace simcore {
namespace {

namespace fs = std::filesystem;

bool startsWith(const std::string& s, const char* prefix) {
    // rfind starting at position 0 can match only at the start, so "ttyUSB0" matches "tty" but
    // "xtty" does not.
    return s.rfind(prefix, 0) == 0;
}

bool isLikelyUsb(const std::string& name) {
    return startsWith(name, "ttyUSB") || startsWith(name, "ttyACM");
}

bool isCharacterDevice(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::vector<std::string> serialPortNames() {
    std::vector<std::string> names;
    std::error_code ec;
    // Through the error_code overload, a missing or unreadable directory yields an empty list
    // instead of an exception.
    for (const auto& entry : fs::directory_iterator("/sys/class/tty", ec)) {
        const std::string name = entry.path().filename().string();
        if (!startsWith(name, "tty"))
            continue;
        // Only ttys backed by a device (USB adapters, modems, UARTs): no consoles or ptys.
        std::error_code linkError;
        // An error while checking for the device link counts as no link.
        if (!fs::exists(entry.path() / "device", linkError))
            continue;
        if (!isCharacterDevice("/dev/" + name))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string detailFor(const std::string& name) {
    if (startsWith(name, "ttyUSB"))
        return "USB serial adapter";
    if (startsWith(name, "ttyACM"))
        return "USB modem (ACM)";
    return "Serial port";
}

} // namespace

std::vector<ListedDevice> serialPorts(bool includeAll) {
    std::vector<ListedDevice> ports;
    for (const auto& name : serialPortNames()) {
        if (!includeAll && !isLikelyUsb(name))
            continue;
        ports.push_back(ListedDevice{"serial:///dev/" + name, name, "serial", detailFor(name), {}});
    }
    return ports;
}

std::string serialDeviceNode(const std::string& url) {
    const std::string prefix = "serial://";
    if (!startsWith(url, prefix.c_str()))
        return {};
    const std::string path = url.substr(prefix.size());
    // Only a node that discovery itself reports: a URL never names an arbitrary file.
    for (const auto& name : serialPortNames())
        if (path == "/dev/" + name)
            return path;
    return {};
}

} // namespace simcore
