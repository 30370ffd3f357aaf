#pragma once

#include "core/DeviceModel.h"

#include <QString>
#include <QStringList>

#include <vector>

// What the settings sections list, worked out afresh from the session's devices, the search
// text and the favourite list: no state, no caching.
namespace SettingsListing {

// The search text trimmed and lower-cased (locale-independent).
QString query(const QString& searchText);

// The devices to show, each holding only its shown settings: favourites first (in favourite
// list order), then the rest in the device's order. Devices left with none are dropped.
std::vector<DeviceInfo> visibleDevices(const std::vector<DeviceInfo>& devices,
                                       const QString& searchText, const QStringList& favorites);

bool shouldShowSettingsSection(const std::vector<DeviceInfo>& visible, const QString& searchText);

// The setting ids of the editable rows, in display order.
QStringList editableRPCIDs(const std::vector<DeviceInfo>& visible);
// The setting ids of the rows whose control takes the keyboard, in display order.
QStringList tabStopRPCIDs(const std::vector<DeviceInfo>& visible);

// Whether any setting of any device could be read again (ignores search and listing rules).
bool canReloadRPCs(const std::vector<DeviceInfo>& devices, bool isInspectionMode);

// The favourite list after the row's favourite item for this setting: removes every matching
// id when it is a favourite, else appends its bare name.
QStringList toggledFavorites(const RpcInfo& rpc, const QStringList& favorites);

} // namespace SettingsListing
