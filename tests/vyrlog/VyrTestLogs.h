// Helpers for the log library tests: a scratch folder, a standard device set, a builder of
// raw packets for malformed files, and a packet walker that checks framing on its own.
#pragma once

#include "simcore/vyrlog/VyrExportFile.h"
#include "simcore/vyrlog/VyrFormat.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace VyrTest {

// The open end of a time window: everything from its start on.
inline constexpr double inf = std::numeric_limits<double>::infinity();

// How an export makes its file before it is complete: unnamed, or under a hidden temporary name
// beside the destination (where the file system makes no unnamed files).
enum class ExportFile { unnamed, hiddenName };
inline const char* exportFileName(ExportFile kind) {
    return kind == ExportFile::unnamed ? "unnamed file" : "hidden temporary name";
}
constexpr ExportFile eachExportFile[] = {ExportFile::unnamed, ExportFile::hiddenName};

// Exports make their files so while it lives.
class ExportFilesMadeAs {
public:
    explicit ExportFilesMadeAs(ExportFile kind) {
        VyrExportFile::unnamedFiles = kind == ExportFile::unnamed;
    }
    ~ExportFilesMadeAs() { VyrExportFile::unnamedFiles = true; }
    ExportFilesMadeAs(const ExportFilesMadeAs&) = delete;
    ExportFilesMadeAs& operator=(const ExportFilesMadeAs&) = delete;
};

// A folder of its own for one test (the process id keeps parallel runs apart), removed with
// everything in it when the test ends.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name) {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                ("vyrlog-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    operator const std::filesystem::path&() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline VyrColumnInfo column(std::uint8_t index, VyrDataType type, std::string name,
                            std::string units = {}) {
    VyrColumnInfo c;
    c.index = index;
    c.dataType = static_cast<std::uint8_t>(type);
    c.name = std::move(name);
    c.units = std::move(units);
    return c;
}

inline VyrStreamInfo stream(std::uint8_t id, std::string name, std::uint32_t rate,
                            std::uint32_t decimation, std::vector<VyrColumnInfo> columns) {
    VyrStreamInfo s;
    s.id = id;
    s.name = std::move(name);
    s.samplingRate = rate;
    s.decimation = decimation;
    s.columns = std::move(columns);
    return s;
}

// A packet: header, payload, routing bytes (file order).
inline void appendPacket(std::vector<std::uint8_t>& out, std::uint8_t type,
                         const std::vector<std::uint8_t>& payload,
                         const std::vector<std::uint8_t>& routing = {}) {
    out.push_back(type);
    out.push_back(static_cast<std::uint8_t>(routing.size()));
    out.push_back(static_cast<std::uint8_t>(payload.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), routing.begin(), routing.end());
}

struct WalkedPacket {
    std::uint8_t type = 0;
    std::string route;
    std::vector<std::uint8_t> payload;
};

// Frames a whole file by the format's rules; `clean` is false when a stop type, a routing
// length over 8 or trailing bytes come up.
struct Walk {
    std::vector<WalkedPacket> packets;
    bool clean = true;
};

inline Walk walk(const std::vector<std::uint8_t>& bytes) {
    Walk w;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 4) {
            w.clean = false;
            break;
        }
        const std::uint8_t type = bytes[at];
        const std::size_t routing = bytes[at + 1] & 0x0F;
        const std::size_t payload = bytes[at + 2] | bytes[at + 3] << 8;
        if (type == 0 || type == 9 || type == 10 || type == 13 || routing > 8 ||
            bytes.size() - at < 4 + payload + routing) {
            w.clean = false;
            break;
        }
        WalkedPacket p;
        p.type = type;
        p.payload.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + 4 + payload));
        p.route = VyrFormat::routeText(bytes.data() + at + 4 + payload, routing);
        w.packets.push_back(std::move(p));
        at += 4 + payload + routing;
    }
    return w;
}

} // namespace VyrTest
