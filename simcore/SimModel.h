// The simulated devices behind one connection: metadata, streams with typed columns, and
// settings. Plain data; the catalog in SimCatalog.cpp fills it.
#pragma once

#include "simcore/SimValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simcore {

// How a column's samples are generated (deterministic in the sample index).
struct SignalShape {
    enum class Kind { Sine, Ramp, Step, Counter, Square };
    Kind kind = Kind::Sine;
    double amplitude = 1;
    double frequency = 1; // Hz for Sine/Square, seconds per period for Ramp/Step
    double offset = 0;
    double drift = 0; // slow wander, in units per second of a very slow sine
    double noise = 0; // peak of the deterministic pseudo-random noise
    double phase = 0;
};

struct SimColumn {
    std::string name;
    std::string units;
    std::string dataType; // "f32", "f64", "i16", "u32", "u8", "bool"
    std::string description;
    SignalShape shape;
    int64_t index = -1; // the column index when it differs from the position (saved logs)
};

struct SimStream {
    uint8_t streamId = 0;
    std::string name;
    double rate = 10;              // samples per second
    int64_t announcedColumns = -1; // metadata "nColumns" when it differs from columns.size()
    std::vector<SimColumn> columns;

    int64_t sampleSize() const;
    // The column with this index (its position unless the column says otherwise).
    const SimColumn* column(uint64_t index) const;
    int64_t indexOf(size_t position) const {
        return columns[position].index >= 0 ? columns[position].index
                                            : static_cast<int64_t>(position);
    }
};

struct SimSetting {
    std::string name;
    std::string argType;
    std::string permissions;
    int64_t size = 0;
    bool readable = false;
    bool writable = false;
    bool persistent = false;
    bool unknown = false;
    SimValue value;

    enum class Behaviour {
        Plain,
        Action,
        InvalidatingAction,
        PointsCapture,
        TextCapture,
        FailingCapture,
        SlowCapture,
        Uptime,
        NullEchoOnWrite
    };
    Behaviour behaviour = Behaviour::Plain;
};

struct SimDevice {
    std::string route;
    std::string name;
    std::string serialNumber;
    std::string firmwareHash;
    uint32_t sessionId = 0;
    std::vector<SimStream> streams;
    std::vector<SimSetting> settings;

    SimSetting* setting(const std::string& name);
    const SimStream* stream(uint8_t id) const;
};

// A connectable simulated device: what the device list shows and what connecting yields.
struct SimCatalogEntry {
    std::string url;
    std::string label;
    std::string detail;
    std::vector<SimDevice> devices;
    // Seconds of streaming after which the device sends nothing more; 0: it never stops.
    double fallsSilentAfter = 0;
};

// The simulated devices of the device list, in its order ("sim://demo" first).
std::vector<SimCatalogEntry> simCatalog();
// The catalog entry for a URL, or nothing. Also finds the devices that are reachable by URL
// only ("sim://silent", which stops sending after a second).
std::optional<SimCatalogEntry> simCatalogEntry(const std::string& url);

// The value of one column at sample index n (time n / rate seconds after streaming began).
double sampleValue(const SimColumn& column, double rate, uint64_t n);

} // namespace simcore
