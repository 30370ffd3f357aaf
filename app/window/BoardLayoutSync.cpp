#include "app/window/BoardLayoutSync.h"

#include "app/window/DocumentWindow.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "sidebar/BoardViewLayouts.h"

#include <map>

namespace {

QString storedText() {
    return UserDefaults::shared().stringValue(BoardViewLayouts::storageKey, QString());
}

} // namespace

BoardLayoutSync::BoardLayoutSync(DocumentWindow& window) : QObject(&window), window_(window) {
    BridgeClient& bridge = window.bridge();
    // Connected after the window's own handlers, so sliders and captures are pruned first.
    connect(&bridge, &BridgeClient::devicesChanged, this,
            &BoardLayoutSync::restoreForCurrentDevices);
    // The panes a connect or disconnect resets to are no layout of the devices still listed:
    // nothing is saved until the next device list restores the boards. Pane ids start afresh,
    // so the axis choices of the previous connection's panes go too.
    connect(&bridge, &BridgeClient::connectionReset, this, [this] {
        restoredSignature_.clear();
        endedConnectionListed_ = !window_.bridge().devices().empty();
        window_.replacePaneChoices({}, {});
    });
    connect(&bridge, &BridgeClient::plotPanesChanged, this,
            &BoardLayoutSync::saveForCurrentDevices);
    connect(&window, &DocumentWindow::rpcSlidersChanged, this,
            &BoardLayoutSync::saveForCurrentDevices);
    connect(&window, &DocumentWindow::paneChoicesChanged, this,
            &BoardLayoutSync::saveForCurrentDevices);
}

void BoardLayoutSync::restoreForCurrentDevices() {
    BridgeClient& bridge = window_.bridge();
    // A disconnect keeps the ended connection's devices listed (their rows show what they last
    // sent), and their read-outs change the list once more: that is no new device set to
    // restore, and restoring it would let the reset panes be saved over its boards. The next
    // connect or opened log empties the list first.
    if (endedConnectionListed_) {
        if (!bridge.devices().empty())
            return;
        endedConnectionListed_ = false;
    }
    const auto lookup = [&bridge](const QString& route, const QString& name) {
        return bridge.rpc(route, name);
    };
    const auto plan = BoardViewLayouts::planRestore(
        BoardViewLayoutStore::fromRawValue(storedText()), bridge.devices(), bridge.viewConfig(),
        lookup, bridge.isInspectionMode(), restoredSignature_);
    using Outcome = BoardViewLayouts::RestorePlan::Outcome;
    if (plan.outcome == Outcome::unchanged)
        return;
    if (plan.outcome == Outcome::recordOnly) {
        restoredSignature_ = plan.signature;
        return;
    }
    applying_ = true;
    restoredSignature_ = plan.signature;
    if (plan.replacesPanes) {
        std::vector<PlotPaneRestoreRequest> requests;
        for (const auto& pane : plan.panes)
            requests.push_back(pane.request);
        const auto ids = bridge.replacePlotPanes(requests);
        // Pane ids restart with every connection: choices of earlier panes must not pass to the
        // new panes that reuse their ids.
        std::map<std::int64_t, VerticalAxisMode> axisModes;
        std::map<std::int64_t, bool> axisLabels;
        for (std::size_t i = 0; i < ids.size() && i < plan.panes.size(); ++i) {
            axisModes[ids[i]] = plan.panes[i].axisMode;
            axisLabels[ids[i]] = plan.panes[i].showsIndependentAxisLabels;
        }
        window_.replacePaneChoices(std::move(axisModes), std::move(axisLabels));
    }
    window_.setRpcSliders(plan.sliders);
    window_.pruneRPCSliders();
    applying_ = false;
    // The changes above were made while applying; write the restored layout back once.
    saveForCurrentDevices();
}

void BoardLayoutSync::saveForCurrentDevices() {
    BridgeClient& bridge = window_.bridge();
    // The disconnect of a closing window empties its panes; that is no layout to keep.
    if (applying_ || window_.isClosing() || bridge.isInspectionMode())
        return;
    const QString signature = BoardViewLayouts::signature(bridge.devices());
    if (signature.isEmpty() || signature != restoredSignature_)
        return;
    BoardViewLayouts::WindowState state;
    state.sliders = window_.rpcSliders();
    for (const auto& pane : bridge.plotPanes()) {
        state.verticalAxisModes[pane.id] = window_.effectiveVerticalAxisMode(pane.id);
        state.independentAxisLabelVisibility[pane.id] = window_.independentAxisLabels(pane.id);
    }
    auto& defaults = UserDefaults::shared();
    const QString current = storedText();
    // A text that cannot be read is kept aside rather than lost to this save.
    if (!current.isEmpty() && !BoardViewLayoutStore::decodes(current))
        defaults.setValue(BoardViewLayouts::backupKey, current);
    const auto store = BoardViewLayouts::saved(BoardViewLayoutStore::fromRawValue(current),
                                               bridge.devices(), bridge.plotPanes(), state);
    if (const auto text = store.rawValue())
        defaults.setValue(BoardViewLayouts::storageKey, *text);
}
