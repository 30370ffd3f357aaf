/*
 * Both writes call a bridge member by name through Qt's meta-object system, synchronously, and
 * return false when the call cannot be made.
 */
#include "settings/SessionActions.h"

#include "session/BridgeClient.h"

namespace SessionActions {

bool clearLogMessages(BridgeClient& bridge) {
    return QMetaObject::invokeMethod(&bridge, "clearLogMessages", Qt::DirectConnection);
}

bool dismissReloadOffer(BridgeClient& bridge) {
    return QMetaObject::invokeMethod(&bridge, "setRpcCacheNeedsReload", Qt::DirectConnection,
                                     Q_ARG(bool, false));
}

} // namespace SessionActions
