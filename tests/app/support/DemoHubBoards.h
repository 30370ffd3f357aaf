#pragma once
// The demo hub's boards as the core describes them to the pane tests: the hub at "/", the
// motion sensor behind it, and the sensor's imu stream with its units.
#include "tests/session/SessionTestSupport.h"

namespace DemoHubBoards {

inline const QString hub = QStringLiteral("/");
inline const QString sensor = QStringLiteral("/1/0");

inline StreamInfo imuStream() {
    return stream(1, QStringLiteral("imu"),
                  {column(sensor, 1, 0, QStringLiteral("accel.x"), QStringLiteral("g")),
                   column(sensor, 1, 1, QStringLiteral("accel.y"), QStringLiteral("g")),
                   column(sensor, 1, 2, QStringLiteral("accel.z"), QStringLiteral("g")),
                   column(sensor, 1, 3, QStringLiteral("gyro.z"), QStringLiteral("mdps"))});
}

} // namespace DemoHubBoards
