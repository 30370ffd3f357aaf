#include "app/window/StatusBarVisibility.h"

#include "app/appearance/WindowPreferences.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"

namespace WP = WindowPreferences;

namespace {

UserDefaults& defaults() {
    return UserDefaults::shared();
}

bool wantedByDefaults() {
    return WP::interfaceVisibility(defaults(), WP::showStatusBar);
}

} // namespace

StatusBarVisibility::StatusBarVisibility(BridgeClient& bridge, QObject* parent)
    : QObject(parent), bridge_(bridge) {
    failureShows_ = bridge_.statusState() == u"error";
    lastShown_ = shown();
    // A new failure (entering the error state, or another message while in it) brings the
    // bar up again; any other state lets it go.
    connect(&bridge_, &BridgeClient::statusStateChanged, this, &StatusBarVisibility::onStatus);
    connect(&bridge_, &BridgeClient::statusChanged, this, &StatusBarVisibility::onStatus);
    connect(&defaults(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key != WP::showStatusBar && key != WP::distractionFree)
            return;
        // The bar turned off, here or in another window, or distraction-free: hidden.
        if (!wantedByDefaults())
            failureShows_ = false;
        notifyIfChanged(false);
    });
}

bool StatusBarVisibility::shown() const {
    return failureShows_ || wantedByDefaults();
}

void StatusBarVisibility::setWanted(bool wanted) {
    if (wanted) {
        WP::setInterfaceVisibility(defaults(), WP::showStatusBar, true);
    } else {
        failureShows_ = false;
        // Only a stored wish is withdrawn: hiding a failure's bar leaves distraction-free on.
        if (wantedByDefaults())
            WP::setInterfaceVisibility(defaults(), WP::showStatusBar, false);
    }
    notifyIfChanged(false);
}

void StatusBarVisibility::onStatus() {
    failureShows_ = bridge_.statusState() == u"error";
    notifyIfChanged(true);
}

void StatusBarVisibility::notifyIfChanged(bool byFailure) {
    const bool now = shown();
    if (now == lastShown_)
        return;
    lastShown_ = now;
    emit shownChanged(now, byFailure);
}
