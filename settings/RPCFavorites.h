#pragma once

#include <QString>
#include <QStringList>

struct RpcInfo;

// The favourite settings list, stored as one id per line in "view.favoriteRPCs". An id with
// "#" names one setting by its setting id; a bare id names a setting by name on every
// device. Every reader and writer of the list goes through here.
namespace RPCFavorites {

inline constexpr const char* defaultsKey = "view.favoriteRPCs";

QStringList ids(const QString& rawText);
QString rawValue(const QStringList& ids);
bool matches(const QString& id, const QString& route, const QString& name);
bool contains(const RpcInfo& rpc, const QStringList& ids);
QStringList removing(const RpcInfo& rpc, const QStringList& ids);

// The list as stored now, and storing a new one (cleaned) into the shared user defaults.
QStringList storedIds();
void store(const QStringList& ids);

} // namespace RPCFavorites
