/*
 * Derives what the settings sections show from the session's devices on each call: listing rules
 * and the search query filter each device's settings, favourites are pulled to the front, and the
 * keyboard id lists and the reload check read that result. The reload check alone looks at all
 * devices unfiltered.
 */
#include "settings/SettingsListing.h"

#include "settings/RPCFavorites.h"
#include "settings/RpcSettingTerms.h"

#include <QSet>

namespace SettingsListing {

QString query(const QString& searchText) {
    return searchText.trimmed().toLower();
}

namespace {

// Fields are joined with single spaces, so a query can span the end of one field and the start of
// the next, e.g. "gain /amp" matches name "gain" followed by route "/amp".
QString searchTextOf(const RpcInfo& rpc, const DeviceInfo& device) {
    return QStringList{rpc.name,    rpc.route,        rpc.permissions,
                       rpc.argType, device.meta.name, device.meta.serialNumber}
        .join(QLatin1Char(' '))
        .toLower();
}

} // namespace

std::vector<DeviceInfo> visibleDevices(const std::vector<DeviceInfo>& devices,
                                       const QString& searchText, const QStringList& favorites) {
    const QString q = query(searchText);
    std::vector<DeviceInfo> out;
    for (const DeviceInfo& device : devices) {
        std::vector<const RpcInfo*> filtered;
        for (const RpcInfo& rpc : device.rpcs) {
            if (!RpcSettingTerms::isListed(rpc))
                continue;
            // An empty query keeps every listed setting.
            if (!q.isEmpty() && !searchTextOf(rpc, device).contains(q))
                continue;
            filtered.push_back(&rpc);
        }
        std::vector<RpcInfo> shown;
        QSet<QString> favoriteIds;
        // Looping over the favourite ids on the outside puts favourites in favourite-list order;
        // one id may match several settings and several ids one setting, and favoriteIds keeps
        // each setting to a single copy.
        for (const QString& id : favorites) {
            for (const RpcInfo* rpc : filtered) {
                if (!RPCFavorites::matches(id, rpc->route, rpc->name))
                    continue;
                const QString settingId = rpc->id();
                if (favoriteIds.contains(settingId))
                    continue;
                favoriteIds.insert(settingId);
                shown.push_back(*rpc);
            }
        }
        for (const RpcInfo* rpc : filtered) {
            if (!favoriteIds.contains(rpc->id()))
                shown.push_back(*rpc);
        }
        // A device whose settings were all filtered out is not listed at all, so it gets no
        // heading.
        if (shown.empty())
            continue;
        DeviceInfo copy = device;
        copy.rpcs = std::move(shown);
        out.push_back(std::move(copy));
    }
    return out;
}

bool shouldShowSettingsSection(const std::vector<DeviceInfo>& visible, const QString& searchText) {
    // With no query the section always shows, even with nothing to list, so its empty state can
    // appear; with a query it hides unless some device kept a setting.
    if (query(searchText).isEmpty())
        return true;
    for (const DeviceInfo& device : visible) {
        if (!device.rpcs.empty())
            return true;
    }
    return false;
}

QStringList editableRPCIDs(const std::vector<DeviceInfo>& visible) {
    QStringList ids;
    for (const DeviceInfo& device : visible) {
        for (const RpcInfo& rpc : device.rpcs) {
            if (RpcSettingTerms::isEditable(rpc))
                ids.push_back(rpc.id());
        }
    }
    return ids;
}

QStringList tabStopRPCIDs(const std::vector<DeviceInfo>& visible) {
    QStringList ids;
    for (const DeviceInfo& device : visible) {
        for (const RpcInfo& rpc : device.rpcs) {
            if (RpcSettingTerms::isTabStop(rpc))
                ids.push_back(rpc.id());
        }
    }
    return ids;
}

bool canReloadRPCs(const std::vector<DeviceInfo>& devices, bool isInspectionMode) {
    // Inspection mode never reloads; otherwise one readable setting with metadata that is not a
    // capture is enough.
    if (isInspectionMode)
        return false;
    for (const DeviceInfo& device : devices) {
        for (const RpcInfo& rpc : device.rpcs) {
            if (rpc.readable && rpc.hasMetadata() && !RpcSettingTerms::isCapture(rpc))
                return true;
        }
    }
    return false;
}

QStringList toggledFavorites(const RpcInfo& rpc, const QStringList& favorites) {
    if (RPCFavorites::contains(rpc, favorites))
        return RPCFavorites::removing(rpc, favorites);
    QStringList next = favorites;
    next.push_back(rpc.name);
    return next;
}

} // namespace SettingsListing
