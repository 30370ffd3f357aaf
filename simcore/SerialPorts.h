// The machine's serial ports, found through /sys/class/tty (nothing is opened).
#pragma once

#include "simcore/EventEncoder.h"

#include <string>
#include <vector>

namespace simcore {

// Strict discovery lists likely USB and ACM ports only; includeAll lists every tty that the
// kernel ties to a serial device.
std::vector<ListedDevice> serialPorts(bool includeAll);

// The device node of a "serial://" URL when it names one of the machine's serial ports
// ("serial:///dev/ttyUSB0" -> "/dev/ttyUSB0"); empty otherwise.
std::string serialDeviceNode(const std::string& url);

} // namespace simcore
