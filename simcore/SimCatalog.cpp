// The simulated devices: a hub at "/" with a motion sensor behind it at "/1/0" ("sim://demo"),
// and a lone sensor ("sim://solo"). Their signals are deterministic so tests can rely on them.
// "sim://silent", a lone sensor that stops sending after a second of streaming, is reachable
// by URL only, for fault tests.
#include "simcore/SimModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace simcore {
namespace {

// Bundles one column's name, units, data type, description and signal shape. The type text is what
// sampleValue later rounds to and what sampleSize counts bytes for.
SimColumn column(std::string name, std::string units, std::string type, std::string description,
                 SignalShape shape) {
    return SimColumn{std::move(name), std::move(units), std::move(type), std::move(description),
                     shape};
}

// Builds a sine shape. The phase is in radians and also shifts the slow drift term that
// sampleValue adds to every non-counter shape.
SignalShape sine(double amplitude, double hz, double offset, double drift, double noise,
                 double phase = 0) {
    return SignalShape{SignalShape::Kind::Sine, amplitude, hz, offset, drift, noise, phase};
}

SimSetting setting(std::string name, std::string argType, bool readable, bool writable,
                   SimValue value = {}, bool persistent = false) {
    SimSetting s;
    s.name = std::move(name);
    s.argType = std::move(argType);
    s.readable = readable;
    s.writable = writable;
    s.persistent = persistent;
    // The permission text is "r", "w", "rw" or empty, following the two flags.
    s.permissions = std::string(readable ? "r" : "") + (writable ? "w" : "");
    s.value = std::move(value);
    // Only the text before any '<' picks the size, so "u16<Hz>" counts as u16 and gets 2 bytes. A
    // type not listed here, such as "unit", "capture" or "missing", leaves size as SimSetting sets
    // it by default.
    const std::string base = s.argType.substr(0, s.argType.find('<'));
    if (base == "u8" || base == "i8" || base == "bool")
        s.size = 1;
    else if (base == "u16" || base == "i16")
        s.size = 2;
    else if (base == "u32" || base == "i32" || base == "f32")
        s.size = 4;
    else if (base == "u64" || base == "i64" || base == "f64")
        s.size = 8;
    else if (base == "string")
        s.size = 32;
    return s;
}

// Takes the setting by value and returns the changed copy, so it can wrap a setting() call inside
// a braced list.
SimSetting behaving(SimSetting s, SimSetting::Behaviour behaviour) {
    s.behaviour = behaviour;
    return s;
}

SimDevice hubDevice() {
    SimDevice d;
    d.route = "/";
    d.name = "Hub Board";
    d.serialNumber = "HB-20417";
    d.firmwareHash = "3f9a1c2e";
    d.sessionId = 0x5eed0001u;

    SimStream power;
    power.streamId = 1;
    power.name = "power";
    power.rate = 10;
    // For Ramp shapes the frequency field holds the period in seconds, not hertz. The temperature
    // here climbs 6 degC above 31 over each 240 s and then drops back.
    power.columns = {
        column("voltage", "V", "f32", "Supply voltage at the hub input",
               sine(0.05, 0.2, 5.0, 0.02, 0.004)),
        column("current", "mA", "f32", "Current drawn by the attached sensors",
               sine(12, 0.05, 180, 4, 1.5, 1.0)),
        column("temperature", "degC", "f64", "Board temperature",
               SignalShape{SignalShape::Kind::Ramp, 6, 240, 31, 0, 0.05, 0}),
    };
    SimStream diag;
    diag.streamId = 9;
    diag.name = "diagnostics";
    diag.rate = 1;
    diag.announcedColumns = 2; // announced, but the hub never describes them
    d.streams = {power, diag};

    d.settings = {
        setting("name", "string", true, false, SimValue::fromString("Hub Board"), true),
        setting("firmware.version", "string", true, false, SimValue::fromString("1.4.2")),
        setting("led.brightness", "u8", true, true, SimValue::fromNumber(128), true),
        setting("fan.enabled", "bool", true, true, SimValue::fromBool(true)),
        behaving(setting("uptime", "u32", true, false, SimValue::fromNumber(0)),
                 SimSetting::Behaviour::Uptime),
        behaving(setting("settings.reload", "unit", false, true),
                 SimSetting::Behaviour::InvalidatingAction),
        behaving(setting("reboot", "unit", false, true), SimSetting::Behaviour::Action),
        setting("legacy.flags", "missing", true, true, SimValue::fromNumber(3)),
        setting("rpc.list", "string", true, false, SimValue::fromString("name,uptime,reboot")),
    };
    // The unknown flag is set after construction because setting() has no parameter for it.
    SimSetting vendor = setting("vendor.blob", "u32", true, false, SimValue::fromNumber(42));
    vendor.unknown = true;
    d.settings.push_back(vendor);
    return d;
}

SimDevice sensorDevice(std::string route, std::string name, double imuRate) {
    SimDevice d;
    d.route = std::move(route);
    d.name = std::move(name);
    // The serial number ends in the whole IMU rate, so the 200 Hz and 100 Hz sensors differ. It
    // must be set before the settings list, whose "serial" entry copies it.
    d.serialNumber = "MS-8812-" + std::to_string(static_cast<int>(imuRate));
    d.firmwareHash = "a81e77d0";
    // Every sensor gets this same session id, whatever its route.
    d.sessionId = 0x5eed0100u;

    SimStream imu;
    imu.streamId = 1;
    imu.name = "imu";
    imu.rate = imuRate;
    imu.columns = {
        column("accel.x", "g", "f32", "Acceleration along x", sine(0.8, 1.3, 0, 0.1, 0.02)),
        column("accel.y", "g", "f32", "Acceleration along y", sine(0.5, 0.7, 0.1, 0.05, 0.02, 2)),
        column("accel.z", "g", "f32", "Acceleration along z", sine(0.2, 3.1, 1.0, 0.03, 0.01)),
        column("gyro.z", "mdps", "i16", "Rotation rate about z", sine(900, 0.25, 0, 120, 25)),
    };
    SimStream env;
    env.streamId = 2;
    env.name = "environment";
    env.rate = 20;
    // For Step the frequency field is the step length in seconds, so state advances every 5 s
    // through 0..3. For Square it is in hertz, so the button is high for 5 s of every 10 s.
    env.columns = {
        column("temperature", "degC", "f64", "Air temperature (slow ramp)",
               SignalShape{SignalShape::Kind::Ramp, 4, 120, 21, 0, 0.02, 0}),
        column("pressure", "hPa", "f32", "Barometric pressure",
               sine(0.6, 0.02, 1013.25, 0.2, 0.05)),
        column("state", "", "u8", "Operating state (steps every 5 s)",
               SignalShape{SignalShape::Kind::Step, 1, 5, 0, 0, 0, 0}),
        column("button", "", "bool", "Push button",
               SignalShape{SignalShape::Kind::Square, 1, 0.1, 0, 0, 0, 0}),
    };
    SimStream counter;
    counter.streamId = 3;
    counter.name = "counter";
    counter.rate = 50;
    // The counter ignores its shape's numbers: sampleValue returns the sample index itself.
    counter.columns = {
        column("ticks", "count", "u32", "Sample counter",
               SignalShape{SignalShape::Kind::Counter, 1, 1, 0, 0, 0, 0}),
    };
    d.streams = {imu, env, counter};

    d.settings = {
        behaving(setting("gain", "f32", true, true, SimValue::fromNumber(1.5), true),
                 SimSetting::Behaviour::NullEchoOnWrite),
        setting("gain.max", "f32", true, false, SimValue::fromNumber(10)),
        setting("offset", "i16", true, true, SimValue::fromNumber(0)),
        setting("enabled", "bool", true, true, SimValue::fromBool(true)),
        setting("label", "string", true, true, SimValue::fromString("front-left"), true),
        setting("samplerate", "u16<Hz>", true, true, SimValue::fromNumber(imuRate), true),
        setting("serial", "string", true, false, SimValue::fromString(d.serialNumber)),
        behaving(setting("calibrate", "unit", false, true), SimSetting::Behaviour::Action),
        behaving(setting("waveform.capture", "capture", true, false),
                 SimSetting::Behaviour::PointsCapture),
        behaving(setting("table.capture", "capture", true, false),
                 SimSetting::Behaviour::TextCapture),
        behaving(setting("broken.capture", "capture", true, false),
                 SimSetting::Behaviour::FailingCapture),
        behaving(setting("slow.capture", "capture", true, false),
                 SimSetting::Behaviour::SlowCapture),
        setting("debug.level", " missing ", false, true),
        setting("rpc.version", "string", true, false, SimValue::fromString("2")),
    };
    return d;
}

// Deterministic noise in [-1, 1] from the sample index and a seed.
double noiseAt(uint64_t n, uint64_t seed) {
    // Mixes the index and seed with shifts, XORs and multiplies, so neighbouring indices give
    // unrelated values. The same pair always gives the same result.
    uint64_t x = n * 0x9E3779B97F4A7C15ull ^ seed;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    // The top 53 bits divided by 2^52 lie in [0, 2). The result therefore runs from -1 (all zero
    // bits) up to just under 1.
    return static_cast<double>(x >> 11) / static_cast<double>(1ull << 52) - 1.0;
}

uint64_t seedOf(const SimColumn& column) {
    // Hashes the column name byte by byte (XOR, then multiply). Each name has its own noise
    // sequence, but columns with the same name share one, even on different devices.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : column.name)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

double roundedToType(double v, const std::string& type) {
    // Integer types are rounded to the nearest value and clamped to their range, e.g. u8 300.4 ->
    // 255 and -2.6 -> 0. An f32 only loses precision, and a bool is 1 from 0.5 up. An f64 or any
    // other type passes through unchanged.
    auto clampRound = [&](double lo, double hi) { return std::clamp(std::round(v), lo, hi); };
    if (type == "f32")
        return static_cast<double>(static_cast<float>(v));
    if (type == "u8")
        return clampRound(0, 255);
    if (type == "i16")
        return clampRound(-32768, 32767);
    if (type == "u32")
        return clampRound(0, 4294967295.0);
    if (type == "bool")
        return v >= 0.5 ? 1 : 0;
    return v;
}

} // namespace

int64_t SimStream::sampleSize() const {
    int64_t size = 0;
    // Counts bytes per sample from the column types: f64 8, f32 and u32 4, i16 2, and 1 for any
    // other type, which covers u8 and bool. For example, the imu stream is 3*4 + 2 = 14 bytes.
    for (const auto& c : columns) {
        if (c.dataType == "f64")
            size += 8;
        else if (c.dataType == "f32" || c.dataType == "u32")
            size += 4;
        else if (c.dataType == "i16")
            size += 2;
        else
            size += 1;
    }
    return size;
}

const SimColumn* SimStream::column(uint64_t index) const {
    // Matches on the column's index as indexOf reports it, not on its position in the vector.
    // Returns null when no column has that index.
    for (size_t i = 0; i < columns.size(); ++i)
        if (indexOf(i) == static_cast<int64_t>(index))
            return &columns[i];
    return nullptr;
}

// Returns the first setting with that name as a pointer into settings, valid until that vector
// changes. Returns null when none matches.
SimSetting* SimDevice::setting(const std::string& name) {
    for (auto& s : settings)
        if (s.name == name)
            return &s;
    return nullptr;
}

// Returns the first stream with that id, or null when none matches.
const SimStream* SimDevice::stream(uint8_t id) const {
    for (const auto& s : streams)
        if (s.streamId == id)
            return &s;
    return nullptr;
}

// Builds the devices anew on every call, so each caller gets its own copies to change.
std::vector<SimCatalogEntry> simCatalog() {
    SimCatalogEntry demo{"sim://demo",
                         "Corvane Demo Hub",
                         "Simulated hub with a motion sensor behind it",
                         {hubDevice(), sensorDevice("/1/0", "Motion Sensor", 200)}};
    SimCatalogEntry solo{"sim://solo",
                         "Corvane Solo Sensor",
                         "Simulated sensor on its own",
                         {sensorDevice("/", "Solo Sensor", 100)}};
    return {demo, solo};
}

std::optional<SimCatalogEntry> simCatalogEntry(const std::string& url) {
    for (auto& entry : simCatalog())
        if (entry.url == url)
            return entry;
    if (url == "sim://silent")
        return SimCatalogEntry{"sim://silent",
                               "Corvane Silent Sensor",
                               "Simulated sensor that stops sending after a second",
                               {sensorDevice("/", "Silent Sensor", 100)},
                               1.0};
    return std::nullopt;
}

double sampleValue(const SimColumn& column, double rate, uint64_t n) {
    const SignalShape& s = column.shape;
    // Time in seconds from the sample index, e.g. n = 1200 at 10 Hz gives t = 120.
    const double t = static_cast<double>(n) / rate;
    const double twoPi = 2 * std::numbers::pi;
    double v = s.offset;
    switch (s.kind) {
    case SignalShape::Kind::Sine:
        v += s.amplitude * std::sin(twoPi * s.frequency * t + s.phase);
        break;
    case SignalShape::Kind::Ramp:
        // With the hub temperature, t = 120 gives 31 + 6 * 120/240 = 34, before drift and noise.
        v += s.amplitude * std::fmod(t, s.frequency) / s.frequency;
        break;
    case SignalShape::Kind::Step:
        // Steps through 0..3 times the amplitude, one step per period. With a 5 s period, t = 12
        // gives 12/5 -> 2, and 2 % 4 = 2.
        v += s.amplitude * static_cast<double>(static_cast<uint64_t>(t / s.frequency) % 4);
        break;
    case SignalShape::Kind::Counter:
        // Returns early, so counters get no drift, noise or rounding. The index wraps at 2^32 to
        // fit a u32.
        return static_cast<double>(n % 4294967296ull);
    case SignalShape::Kind::Square:
        // The signal is high while the sine at that frequency is non-negative, which is the first
        // half of each period.
        v += std::sin(twoPi * s.frequency * t) >= 0 ? s.amplitude : 0;
        break;
    }
    // A slow swing with a 300 s period, scaled by drift, so a drift of 0 adds nothing.
    v += s.drift * std::sin(twoPi * t / 300.0 + s.phase);
    // Noise is keyed to the sample index and the column name, so asking again for the same n gives
    // the same value.
    if (s.noise != 0)
        v += s.noise * noiseAt(n, seedOf(column));
    // Rounding comes last, so drift and noise on an integer column are quantised along with the
    // signal.
    return roundedToType(v, column.dataType);
}

} // namespace simcore
