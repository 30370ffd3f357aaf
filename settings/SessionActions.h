#pragma once

class BridgeClient;

// Two session writes that views may make but that the session object does not offer as
// plain public calls yet: they are reached through Qt's meta-object system by name
// (clearLogMessages(), setRpcCacheNeedsReload(bool)) and do nothing when absent.
namespace SessionActions {
bool clearLogMessages(BridgeClient& bridge);
bool dismissReloadOffer(BridgeClient& bridge);
} // namespace SessionActions
