/*
 * Fills one setting's route, name, type, access flags and optional value, and places a list of
 * such settings in a device that always has the same URL, with a default name and serial.
 */
#pragma once

#include "core/DeviceModel.h"
#include "core/RpcModel.h"

#include <optional>

// Small builders for settings and devices used across the settings tests.
inline RpcInfo makeRpc(const QString& route, const QString& name, const QString& argType,
                       bool readable = true, bool writable = true,
                       std::optional<JSONValue> value = std::nullopt) {
    RpcInfo rpc;
    rpc.route = route;
    rpc.name = name;
    rpc.argType = argType;
    rpc.readable = readable;
    rpc.writable = writable;
    // The permissions text follows the two flags, one character each, with '-' for a missing flag:
    // readable but not writable gives "r-", both give "rw".
    rpc.permissions = QStringLiteral("%1%2").arg(readable ? "r" : "-", writable ? "w" : "-");
    rpc.value = std::move(value);
    return rpc;
}

inline DeviceInfo makeDevice(const QString& route, std::vector<RpcInfo> rpcs,
                             const QString& name = QStringLiteral("Sensor"),
                             const QString& serial = QStringLiteral("SN-1")) {
    DeviceInfo device;
    // Every device built here shares this URL.
    device.url = QStringLiteral("sim://hub");
    device.route = route;
    device.meta.name = name;
    device.meta.serialNumber = serial;
    device.rpcs = std::move(rpcs);
    return device;
}
