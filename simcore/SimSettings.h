// How a simulated device answers a setting call: reads, writes held to the setting's type,
// actions, captures whose data sets change from one capture to the next.
#pragma once

#include "simcore/SimModel.h"

#include <cstdint>
#include <optional>
#include <string>

namespace simcore {

struct RpcArgument {
    uint8_t kind = 0; // CORVANE_RPC_ARG_*
    bool boolValue = false;
    int64_t i64Value = 0;
    uint64_t u64Value = 0;
    double doubleValue = 0;
    std::string stringValue;
};

struct RpcAnswer {
    bool ok = false;
    std::optional<SimValue> value; // a present null value is an echoed null
    std::optional<std::string> error;
    double delaySeconds = 0.05;
    enum class FollowUp { None, Invalidate, DeviceEvent } followUp = FollowUp::None;
    std::string deviceEvent;
};

struct RpcContext {
    double elapsedSeconds = 0;  // time since streaming began
    uint64_t callNumber = 0;    // counts every call of the runtime (varies the delays)
    uint64_t captureNumber = 0; // counts the captures of this setting, from 1
    uint64_t writeNumber = 0;   // counts the writes of this setting, from 1
};

// The base of a setting type: the text before the first "<" ("u16<Hz>" -> "u16").
std::string baseType(const std::string& argType);

// Converts a call argument to a value of the setting's type. Nothing, with the device's error
// text, when the type cannot hold it (another JSON type, out of range, a fraction for an
// integer, a number that is not finite); a setting without a type keeps what it is given.
std::optional<SimValue> convertArgument(const SimSetting& setting, const RpcArgument& argument,
                                        std::string& error);

// Runs one call on the setting (a write when an argument is given) and says how to answer.
RpcAnswer answerRpc(SimSetting& setting, const std::optional<RpcArgument>& argument,
                    const RpcContext& context);

} // namespace simcore
