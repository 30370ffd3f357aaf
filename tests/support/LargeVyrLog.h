// Writes a large ".vyr" log shaped like the simulated demo's: a hub at "/" with a slow power
// stream and a sensor at "/1/0" with a fast motion stream and a slow environment stream. For
// the tests and benchmarks of opening, reading and closing logs of hundreds of megabytes;
// links the log library (corvane_vyrlog).
#pragma once

#include "simcore/vyrlog/VyrLogWriter.h"
#include "tests/vyrlog/VyrTestLogs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace LargeVyrLog {

using VyrTest::column;
using VyrTest::stream;

// About `bytes` bytes of samples (the file ends at the first whole second past them); the
// motion stream has `motionRate` rows a second, four columns of 14 bytes a row in all. False
// when the file cannot be written.
inline bool write(const std::string& path, std::uint64_t bytes, std::uint32_t motionRate = 1000) {
    VyrDeviceInfo hub; // at the route "/"
    hub.name = "Hub Board";
    hub.serialNumber = "HB-20417";
    hub.firmwareHash = "3f9a1c2e";
    hub.sessionId = 0x5eed0001u;
    hub.streams = {stream(1, "power", 10, 1,
                          {column(0, VyrDataType::f32, "voltage", "V"),
                           column(1, VyrDataType::f32, "current", "mA"),
                           column(2, VyrDataType::f64, "temperature", "degC")})};
    VyrDeviceInfo sensor;
    sensor.route = "/1/0";
    sensor.name = "Motion Sensor";
    sensor.serialNumber = "MS-8812";
    sensor.firmwareHash = "a81e77d0";
    sensor.sessionId = 0x5eed0100u;
    sensor.streams = {stream(1, "imu", motionRate, 1,
                             {column(0, VyrDataType::f32, "accel.x", "g"),
                              column(1, VyrDataType::f32, "accel.y", "g"),
                              column(2, VyrDataType::f32, "accel.z", "g"),
                              column(3, VyrDataType::i16, "gyro.z", "mdps")}),
                      stream(2, "environment", 20, 1,
                             {column(0, VyrDataType::f64, "temperature", "degC"),
                              column(1, VyrDataType::f32, "pressure", "hPa")})};

    VyrLogWriter writer;
    constexpr std::uint32_t start = 1'700'000'000;
    if (!writer.open(path) || !writer.addDevice(hub, start) || !writer.addDevice(sensor, start))
        return false;
    const VyrStreamHandle power = *writer.stream("/", 1);
    const VyrStreamHandle imu = *writer.stream("/1/0", 1);
    const VyrStreamHandle environment = *writer.stream("/1/0", 2);

    std::vector<double> rows;
    auto append = [&](VyrStreamHandle h, std::uint64_t first, std::uint64_t count,
                      std::size_t columns, double rate) {
        rows.resize(count * columns);
        for (std::uint64_t i = 0; i < count; ++i) {
            const double t = double(first + i) / rate;
            for (std::size_t c = 0; c < columns; ++c)
                rows[i * columns + c] =
                    std::sin(t * (0.7 + 0.6 * double(c))) * (c == 3 ? 900 : 1) + double(c);
        }
        return writer.appendRows(h, rows.data(), count);
    };
    // One second at a time, so the streams interleave as a live recording's do.
    for (std::uint64_t second = 0; writer.counters().fileBytes < bytes; ++second) {
        if (!append(power, second * 10, 10, 3, 10) ||
            !append(imu, second * motionRate, motionRate, 4, motionRate) ||
            !append(environment, second * 20, 20, 2, 20))
            return false;
        if (second % 64 == 63 && !writer.flush())
            return false;
    }
    return writer.close();
}

} // namespace LargeVyrLog
