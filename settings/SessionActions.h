#pragma once

class BridgeClient;

// Two session writes the settings views make: the log pane's Clear and the dismissal of the
// reload offer.
namespace SessionActions {
bool clearLogMessages(BridgeClient& bridge);
bool dismissReloadOffer(BridgeClient& bridge);
} // namespace SessionActions
