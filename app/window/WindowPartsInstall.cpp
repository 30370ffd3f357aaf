/*
 * Fills the shared WindowParts factories with the application's widgets and gives each document
 * window one keyboard-focus value with its Tab round. focusFor builds, per window, a focus binding
 * and a TabFocusMonitor, and keeps them in a static map until that window is destroyed. The stream
 * sidebar, the slider tray and the first-stop factory all share that binding. updateChain rebuilds
 * the chain of stops whenever the sidebar reports its tabbable setting IDs or the window's sliders
 * change. The other factories wire their widgets to the window's or bridge's callbacks and
 * signals.
 */
#include "app/document/CorvaneDocument.h"
#include "app/window/DocumentWindow.h"
#include "app/window/PlotPaneView.h"
#include "app/window/RecordingGuard.h"
#include "app/window/WindowParts.h"
#include "app/window/WindowToolbar.h"
#include "session/BridgeClient.h"
#include "settings/CaptureResultPane.h"
#include "settings/FocusValueClaim.h"
#include "settings/LogSidebar.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RPCSliderTray.h"
#include "settings/RpcFocusField.h"
#include "settings/RpcRow.h"
#include "settings/SettingsSidebarSections.h"
#include "settings/SettingsWidgets.h"
#include "settings/TabFocusMonitor.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerController.h"
#include "sidebar/PlotSettingsWindow.h"
#include "sidebar/StreamSidebar.h"

#include <QLineEdit>
#include <QListView>
#include <QToolButton>

#include <optional>

namespace {

// One keyboard-focus value per window, with the Tab cycling that moves it: the search field,
// then the setting rows' names and controls (fields, switches and buttons), then the sliders'
// bounds and value fields, then the plot panes, the capture pane, the log pane and the toolbar.
struct WindowFocus {
    // A direct child of the window named "windowFocus", so focusFor can tell whether this stored
    // entry still belongs to the live window.
    RpcFocusBinding* binding = nullptr;
    TabFocusMonitor* monitor = nullptr;
    // Setting IDs the settings sections last reported as Tab stops, in their order; updateChain
    // places them after the search field.
    QStringList settingIDs;
};

// Returns the window's focus entry, building it on first use or when the window's "windowFocus"
// child no longer matches the stored binding. Rebuilding resets the whole entry, settingIDs
// included, and makes a fresh binding and monitor parented to the window.
WindowFocus& focusFor(DocumentWindow& window) {
    auto* binding = window.findChild<RpcFocusBinding*>(QStringLiteral("windowFocus"),
                                                       Qt::FindDirectChildrenOnly);
    // Keyed by window address; an entry lasts until that window's destroyed signal erases it, so a
    // later window at the same address starts anew.
    static std::map<const DocumentWindow*, WindowFocus> focuses;
    WindowFocus& focus = focuses[&window];
    // Both conditions must hold: no child (the first call) or a different child means the stored
    // pointers cannot be reused.
    if (binding && focus.binding == binding)
        return focus;
    focus = {};
    focus.binding = new RpcFocusBinding(&window);
    focus.binding->setObjectName(QStringLiteral("windowFocus"));
    focus.monitor = new TabFocusMonitor(&window, focus.binding, &window);
    // The monitor finds the widget for a chain entry through the field currently shown for it on
    // this binding.
    focus.monitor->setFieldOf([value = focus.binding](const RpcFocusField& tag) {
        return FocusValueClaim::shownField(value, tag);
    });
    // The plot panes (one stop each, their rails), the capture pane's buttons and the log pane's
    // controls close the round, so the keyboard reaches them from the fields.
    DocumentWindow* w = &window;
    // Evaluated whenever the monitor needs the round, so panes added, hidden or popped out since
    // then count as they are now.
    focus.monitor->setTrailingStops([w]() -> QList<QWidget*> {
        QList<QWidget*> stops;
        // Plot panes follow the session's pane order, not the widgets' child order. A view counts
        // only if it sits in this window rather than a pop-out and is visible.
        for (const PlotPaneSelection& pane : w->bridge().plotPanes())
            for (PlotPaneView* view : w->findChildren<PlotPaneView*>())
                if (view->paneId() == pane.id && view->window() == w && view->isVisible())
                    stops << view->railStop();
        // Five stops for each capture pane in this window, from trigger to close, in that order.
        for (CaptureResultPane* capture : w->findChildren<CaptureResultPane*>())
            if (capture->window() == w)
                stops << capture->triggerButton() << capture->autoButton()
                      << capture->windowButton() << capture->gripButton() << capture->closeButton();
        if (auto* log = w->findChild<LogSidebar*>())
            stops << log->clearButton() << log->list();
        // The toolbar last: where nothing else of the round shows (a window with no device and
        // no plot), the keyboard still has a named place to rest.
        if (auto* toolbar = w->findChild<WindowToolbar*>())
            stops << toolbar->tabStop();
        // Drops any control an accessor returned as null, so the round holds only real widgets.
        stops.removeAll(nullptr);
        return stops;
    });
    // A setting's name (which adds its slider) before its control; a slider's Min before its
    // value field, its Max and remove button after it, as they stand on the screen.
    focus.monitor->setEntryStops([value = focus.binding](const RpcFocusField& entry) {
        TabFocusMonitor::EntryStops stops;
        // With no shown field the walk below does not run and the entry gets no extra stops.
        QWidget* field = FocusValueClaim::shownField(value, entry);
        // Walks up to the nearest enclosing row; a field inside neither kind of row gets no extra
        // stops.
        for (QWidget* up = field; up; up = up->parentWidget()) {
            if (auto* row = qobject_cast<RpcRow*>(up)) {
                stops.before << row->nameLabel();
                break;
            }
            if (auto* slider = qobject_cast<RPCSliderControlRow*>(up)) {
                stops.before << slider->minimumField();
                stops.after << slider->maximumField() << slider->removeButton();
                break;
            }
        }
        return stops;
    });
    const DocumentWindow* key = &window;
    // Erases by address alone, so a window destroyed without another focusFor call leaves no entry
    // behind.
    QObject::connect(&window, &QObject::destroyed, [key] { focuses.erase(key); });
    return focus;
}

// Rebuilds the Tab chain: the search field, then each reported setting, then each of the window's
// sliders. For example, settingIDs ["gain", "rate"] and one slider "s1" give search, rpc(gain),
// rpc(rate), slider(s1).
void updateChain(DocumentWindow& window) {
    WindowFocus& focus = focusFor(window);
    QList<RpcFocusField> chain{RpcFocusField::search()};
    for (const QString& id : focus.settingIDs)
        chain << RpcFocusField::rpc(id);
    for (const auto& slider : window.rpcSliders())
        chain << RpcFocusField::slider(slider.id());
    focus.monitor->setChain(chain);
}

// Duplicate IDs in activeSliderIDs collapse to one entry.
QSet<QString> sliderIDs(const DocumentWindow& window) {
    QSet<QString> ids;
    for (const QString& id : window.activeSliderIDs())
        ids.insert(id);
    return ids;
}

// The sidebar and its settings sections share the window's focus binding. The sections' reported
// stops and the window's slider changes keep the Tab chain current.
QWidget* makeStreamSidebar(DocumentWindow& window) {
    DocumentWindow* w = &window;
    WindowFocus& focus = focusFor(window);
    auto* sidebar = new StreamSidebar(window.bridge());
    // The sidebar's plot request opens a new plot pop-out showing the chosen columns.
    sidebar->setOpenPlotWindow([w](const std::vector<ColumnKey>& keys) { w->popOutNewPlot(keys); });

    // The sections use the window's focus binding, so their rows join the same Tab round.
    auto* sections =
        new SettingsSidebarSections(window.bridge(), focus.binding, window.scheduler());
    // Row buttons route back to this window: the slider toggle, the capture view and the two
    // pop-outs.
    RpcRowActions actions;
    actions.onToggleSlider = [w](const RpcInfo& rpc) { w->toggleRPCSlider(rpc); };
    actions.onCaptureRPC = [w](const RpcInfo& rpc) { w->openCaptureView(rpc); };
    actions.onOpenSliderWindow = [w](const RpcInfo& rpc) { w->popOutSlider(rpc); };
    actions.onOpenCaptureWindow = [w](const RpcInfo& rpc) { w->popOutCapture(rpc); };
    sections->setActions(actions);
    sections->setActiveSliderIDs(sliderIDs(window));
    // A slider change both marks the matching rows and extends the Tab chain with the current
    // sliders; the sections are the context, so this stops when they go.
    QObject::connect(w, &DocumentWindow::rpcSlidersChanged, sections, [w, sections] {
        sections->setActiveSliderIDs(sliderIDs(*w));
        updateChain(*w);
    });
    QObject::connect(sidebar, &StreamSidebar::searchTextChanged, sections,
                     &SettingsSidebarSections::setSearchText);
    // The IDs are stored before rebuilding, because updateChain reads them from the focus entry.
    QObject::connect(sections, &SettingsSidebarSections::tabStopSettingIDsChanged, sidebar,
                     [w](const QStringList& ids) {
                         focusFor(*w).settingIDs = ids;
                         updateChain(*w);
                     });
    sidebar->setSettingsSections(sections);

    // The search field takes part in the window's focus value.
    RpcFocusBinding* binding = focus.binding;
    QLineEdit* search = sidebar->searchField();
    // Moves the keyboard into the search field when the focus value becomes the search entry while
    // the field is visible and not yet focused; any other change is ignored.
    QObject::connect(binding, &RpcFocusBinding::changed, search,
                     [binding, search](const auto&, const auto& current) {
                         if (current && *current == RpcFocusField::search() &&
                             !search->hasFocus() && search->isVisible())
                             search->setFocus(Qt::TabFocusReason);
                         Q_UNUSED(binding);
                     });
    // Registers the field under the search entry of this binding, where the monitor's shownField
    // lookup can find it.
    new FocusValueClaim(search, binding, RpcFocusField::search(), window.scheduler());
    // Picks up the window's current search-focus request; the two connections below then follow
    // later ones.
    sidebar->adoptFocusRequest(window.rpcSearchFocusRequest());
    QObject::connect(w, &DocumentWindow::rpcSearchFocusAsked, sidebar,
                     &StreamSidebar::noteFocusRequestComing);
    QObject::connect(w, &DocumentWindow::rpcSearchFocusRequested, sidebar,
                     [sidebar](int request) { sidebar->setFocusRequest(request); });
    // Sets a first chain before any section reports its IDs, so the search field and existing
    // sliders are in the round at once.
    updateChain(window);
    return sidebar;
}

} // namespace

// The application's widgets for the regions of a document window.
void installWindowParts() {
    WindowParts& parts = WindowParts::shared();
    // Builds the device picker card and its controller, with hooks that read and change this
    // window's logging, dismiss the card and ask the recording guard.
    parts.devicePicker = [](DocumentWindow& window) -> QWidget* {
        DocumentWindow* w = &window;
        DevicePickerController::WindowHooks hooks;
        hooks.isLoggingEnabled = [w] { return w->isDataLoggingEnabled(); };
        hooks.setLoggingEnabled = [w](bool on) { w->setDataLoggingEnabled(on); };
        hooks.dismiss = [w] { w->setShowingDevicePicker(false); };
        hooks.mayStartNewLog = [w] { return w->recordingGuard().mayStartNewLog(); };
        // An unsaved document, shown by an empty path, passes no path; the document's temporary
        // backing path is passed either way.
        const QString path = window.filePath();
        auto* controller = new DevicePickerController(
            window.bridge(), path.isEmpty() ? std::nullopt : std::optional<QString>(path),
            window.document().value().backing->temporaryPath(), hooks);
        auto* card = new DevicePicker(controller);
        // The card owns the controller, so both go together when the card is destroyed.
        controller->setParent(card);
        QObject::connect(w, &DocumentWindow::devicePickerAskedForAgain, controller,
                         &DevicePickerController::holdOpen);
        // "Log data from start" shows the window's switch whatever moves it while the card is
        // up (the toolbar, Toggle Log Data and its question, the core ending or refusing a log),
        // so a box shown ticked is a connection that logs.
        QObject::connect(w, &DocumentWindow::dataLoggingChanged, controller,
                         &DevicePickerController::changed);
        return card;
    };
    parts.streamSidebar = makeStreamSidebar;
    // Builds the focus entry if needed, so a first stop can be asked for even before the sidebar
    // exists.
    parts.firstStop = [](DocumentWindow& window) { return focusFor(window).monitor->firstStop(); };
    parts.logPane = [](DocumentWindow& window) -> QWidget* {
        return new LogSidebar(window.bridge());
    };
    parts.sliderTray = [](DocumentWindow& window) -> QWidget* {
        DocumentWindow* w = &window;
        // Shares the window's binding, so the sliders' bound and value fields join its Tab round.
        auto* tray =
            new RPCSliderTray(window.bridge(), focusFor(window).binding, window.scheduler());
        // Two-way binding: the window's slider list feeds the tray, and the tray's edits are
        // written back with setRpcSliders.
        tray->setSliders(window.rpcSliders());
        tray->setOnOpenSliderWindow(
            [w](const RPCSliderConfiguration& slider) { w->popOutSliderConfiguration(slider); });
        QObject::connect(w, &DocumentWindow::rpcSlidersChanged, tray,
                         [w, tray] { tray->setSliders(w->rpcSliders()); });
        QObject::connect(
            tray, &RPCSliderTray::slidersChanged, w,
            [w](const std::vector<RPCSliderConfiguration>& sliders) { w->setRpcSliders(sliders); });
        return tray;
    };
    parts.capturePane = [](BridgeClient& bridge, const CapturePaneSpec& spec) -> QWidget* {
        CaptureResultPane::Options options;
        options.alwaysShowsRail = spec.alwaysShowsRail;
        // An unset height leaves the pane uncapped at infinity; a maximum of 240, for example,
        // becomes 240.0.
        options.maximumHeight = spec.maximumHeight ? double(*spec.maximumHeight)
                                                   : std::numeric_limits<double>::infinity();
        options.onTrigger = spec.onTrigger;
        options.onPopOut = spec.onPopOut;
        options.onClose = spec.onClose;
        auto* pane = new CaptureResultPane(bridge, spec.rpcID, options, bridge.scheduler());
        // Each optional callback is wired only when given; the auto state is read once, when the
        // pane is built.
        if (spec.setAutoEnabled)
            QObject::connect(pane, &CaptureResultPane::autoEnabledToggled, pane,
                             spec.setAutoEnabled);
        if (spec.isAutoEnabled)
            pane->setAutoEnabled(spec.isAutoEnabled());
        return pane;
    };
    parts.sliderPopoutRow = [](BridgeClient& bridge,
                               const RPCSliderConfiguration& slider) -> QWidget* {
        // Only a BridgeClient is given, so the row takes that bridge's scheduler and null for its
        // third argument.
        return new RPCSliderControlRow(bridge, slider, nullptr, bridge.scheduler());
    };
    parts.preferences = [](DocumentWindow& window) -> QWidget* {
        return new PlotSettingsWindow(window.bridge());
    };
}
