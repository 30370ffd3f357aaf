#include "app/window/DocumentWindow.h"

#include "app/appearance/Theme.h"
#include "app/appearance/WindowPreferences.h"
#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/document/DocumentPrompts.h"
#include "app/document/ExportsOnClose.h"
#include "app/document/LogCopyJob.h"
#include "app/window/BoardLayoutSync.h"
#include "app/window/CloseShortcut.h"
#include "app/window/DocumentContentView.h"
#include "app/window/ExportFlow.h"
#include "app/window/LogCopyProgress.h"
#include "app/window/MenuBarFocusReturn.h"
#include "app/window/PopoutWindows.h"
#include "app/window/RecordingGuard.h"
#include "app/window/SavedLogTiming.h"
#include "app/window/SheetActivation.h"
#include "app/window/WindowCascade.h"
#include "app/window/WindowMenus.h"
#include "app/window/WindowParts.h"
#include "app/window/WindowToolbar.h"
#include "core/DeferredScheduler.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "widgets/ButtonKeyActivation.h"
#include "widgets/CoveredControls.h"
#include "widgets/FocusAfterHide.h"
#include "widgets/ScrolledPageWheel.h"
#include "widgets/ToolTipDescriptions.h"
#include "widgets/WindowHold.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace WP = WindowPreferences;

namespace {
UserDefaults& defaults() {
    return UserDefaults::shared();
}
} // namespace

DocumentWindow::DocumentWindow(CorvaneDocument* document, Options options, QWidget* parent)
    : QMainWindow(parent), document_(document), controller_(options.controller),
      commands_(options.commands ? *options.commands : CorvaneCommands::shared()),
      scheduler_(options.scheduler ? *options.scheduler : DeferredScheduler::main()),
      bridge_(options.bridge ? std::move(options.bridge)
                             : std::make_unique<BridgeClient>(scheduler_)) {
    setAttribute(Qt::WA_DeleteOnClose);
    ButtonKeyActivation::install();
    ScrolledPageWheel::install();
    ToolTipDescriptions::install();
    bridge_->setClipboardSink([](const QString& text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    });

    // init: a saved log with bytes is inspected; anything else shows the picker and may log
    // from the start.
    const VyrLogDocument value = document_->value();
    showingDevicePicker_ = !value.holdsSavedLog();
    isDataLoggingEnabled_ = showingDevicePicker_ && defaults().boolValue(WP::logOnStartup, false);
    distractionFreeSeen_ = WP::boolValue(defaults(), WP::distractionFree);

    connect(&paneChoices_, &PaneAxisChoices::changed, this, &DocumentWindow::paneChoicesChanged);
    popouts_ = new PopoutWindows(*this);
    exportFlow_ = new ExportFlow(*this);
    savedLogTiming_ = new SavedLogTiming(*this);
    recordingGuard_ = std::make_unique<RecordingGuard>(*this);
    toolbar_ = new WindowToolbar(*this);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    content_ = new DocumentContentView(*this);
    setCentralWidget(content_);
    // Menus, toolbar and content together; the content's parts give way down to it.
    setMinimumSize(DocumentContentView::contentMinimumWidth,
                   DocumentContentView::contentMinimumHeight);
    WindowMenus::install(*this, controller_, commands_);
    MenuBarFocusReturn::install(*this, [this] { content_->restFocus(); });

    connectSession();
    // After connectSession(): board layouts are restored once the window has pruned its
    // sliders and captures for the new device set.
    new BoardLayoutSync(*this);
    connectCommands();
    connectDefaults();
    connect(document_, &CorvaneDocument::filePathChanged, this, [this] {
        applyTitle();
        applyLogFileAlias();
        emit windowStateChanged();
    });
    connect(document_, &CorvaneDocument::modifiedChanged, this,
            [this](bool modified) { setWindowModified(modified); });
    applyTitle();
    applyLogFileAlias();
    applyToolbarVisibility();
    restoreFrameOnce();
    confirmDiscardLoggedData = [this] {
        return DocumentPrompts::askDiscardLoggedData(dialogParent(), documentTitle());
    };
}

DocumentWindow::~DocumentWindow() {
    // Everything that observes the session goes before the session does, pop-outs closed
    // earlier and still waiting to be deleted included.
    popouts_->destroyAll();
    delete preferencesSheet_; // its close handler touches this window
    delete content_;
    content_ = nullptr;
    delete toolbar_;
    toolbar_ = nullptr;
}

QString DocumentWindow::filePath() const {
    return document_ ? document_->filePath() : QString();
}

QString DocumentWindow::documentTitle() const {
    return document_ ? document_->displayName() : QStringLiteral("Untitled");
}

bool DocumentWindow::isDark() const {
    return Theme::shared().isDark();
}

void DocumentWindow::applyTitle() {
    setWindowTitle(documentTitle() + QStringLiteral("[*]"));
    setWindowFilePath(filePath());
}

// ---- Start ----

void DocumentWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    QPointer<DocumentWindow> self(this);
    // The identity is known once the window is on screen (one turn later, as the commands
    // expect); the start task runs once per window.
    scheduler_.post([self] {
        if (!self)
            return;
        self->windowObjectID_ = DocumentController::identityOf(self);
    });
    if (!didMigrateLegacyRightSidebarMode_) {
        didMigrateLegacyRightSidebarMode_ = true;
        WP::migrateLegacyRightSidebarMode(defaults());
    }
    WP::normalizePersistedSidebarWidths(defaults());
    content_->applyStreamSplitVisibilityFromPreferences();
    content_->holdFocusUntilFirstStop();
    if (!didStartDocument_)
        scheduler_.post([self] {
            if (self)
                self->startDocument();
        });
    // One turn after the start, once what the start shows is laid out.
    scheduler_.post([self] {
        if (self)
            self->scheduler_.post([self] {
                if (self)
                    self->content_->focusFirstStopIfNone();
            });
    });
}

void DocumentWindow::startDocument() {
    if (didStartDocument_)
        return;
    didStartDocument_ = true;
    bridge_->startIfNeeded();
    const VyrLogDocument value = document_->value();
    if (value.holdsSavedLog()) {
        isDataLoggingEnabled_ = false;
        emit dataLoggingChanged(false);
        // The window inspects from its start: while a large log is still being copied, it
        // offers no connecting or live plotting either.
        bridge_->beginInspection();
        // A large log is still being copied: the window is up and shows how far it is.
        LogCopyJob* job = value.backing->copyJob();
        if (job && job->isRunning()) {
            copyProgress_ = new LogCopyProgress(*this, *job, [this] {
                copyProgress_->deleteLater();
                inspectSavedLog();
            });
            return;
        }
        inspectSavedLog();
        return;
    }
    isDataLoggingEnabled_ = defaults().boolValue(WP::logOnStartup, false);
    emit dataLoggingChanged(isDataLoggingEnabled_);
    if (isDataLoggingEnabled_) {
        value.backing->ensureLogFile();
    } else {
        value.backing->removeLogFile();
        requestClearEdited();
    }
    bridge_->listDevices(WP::boolValue(defaults(), WP::showAllSerialPorts));
}

void DocumentWindow::inspectSavedLog() {
    const VyrLogDocument value = document_->value();
    const QString failure = value.backing->copyFailureReason();
    if (!failure.isEmpty()) {
        // The core would only find no file; the reason is the copy's.
        bridge_->showWindowFailure(QStringLiteral("Could not open log ") +
                                   document_->displayName() + QStringLiteral(": ") + failure);
        return;
    }
    bridge_->openLogFile(value.backing->temporaryPath());
}

LogCopyProgress* DocumentWindow::copyProgress() const {
    return copyProgress_;
}

// The core names the file it was given, the temporary log, which the user never saw: its
// texts name the document instead (its file, else its title, "Untitled").
void DocumentWindow::applyLogFileAlias() {
    if (document_)
        bridge_->setLogFileAlias(document_->value().backing->temporaryPath(),
                                 document_->displayName());
}

// ---- Logging and the edited mark ----

bool DocumentWindow::canControlDataLogging() const {
    if (document_ && document_->value().holdsSavedLog())
        return false;
    return !bridge_->isInspectionMode();
}

void DocumentWindow::setDataLoggingEnabled(bool enabled) {
    if (!canControlDataLogging()) {
        if (isDataLoggingEnabled_) {
            isDataLoggingEnabled_ = false;
            emit dataLoggingChanged(false);
        }
        return;
    }
    if (enabled == isDataLoggingEnabled_)
        return;
    // Logged data that is not saved goes only once the user said so.
    if (!enabled && document_ && document_->isModified() && confirmDiscardLoggedData &&
        !confirmDiscardLoggedData()) {
        emit dataLoggingChanged(true); // switches that moved go back on
        return;
    }
    // Logging on starts a new log over what the file holds.
    if (enabled && !recordingGuard_->mayStartNewLog()) {
        emit dataLoggingChanged(false); // switches that moved go back off
        return;
    }
    const VyrLogDocument value = document_->value();
    isDataLoggingEnabled_ = enabled;
    if (!enabled) {
        bridge_->setLogging(false, std::nullopt);
        // What was logged since the last save goes: a document with a file holds that file's
        // log again (to export, save elsewhere and show its size), one without holds nothing.
        if (document_->filePath().isEmpty()) {
            value.backing->removeLogFile();
        } else {
            value.backing->revertTo(document_->filePath());
            savedLogTiming_->setHoldsFileLog(true);
        }
        requestClearEdited();
    } else {
        value.backing->ensureLogFile();
        savedLogTiming_->setHoldsFileLog(false);
        bridge_->setLogging(true, value.backing->temporaryPath());
        // Logging on reads every readable setting, which answers the reload offer.
        bridge_->setRpcCacheNeedsReload(false);
        bridge_->loadReadableRPCs();
    }
    emit dataLoggingChanged(enabled);
    emit windowStateChanged();
}

std::uint64_t DocumentWindow::documentLogBytes() const {
    // The core tells how far it logged or what it inspects. Once logging stopped in a saved
    // document, the document holds its file's log again, which the core knows nothing of.
    if (isDataLoggingEnabled_ || bridge_->isInspectionMode() || !document_ ||
        document_->filePath().isEmpty())
        return bridge_->logBytes();
    return std::uint64_t(std::max<std::int64_t>(0, document_->value().backing->byteCount()));
}

void DocumentWindow::onLogRevisionChanged() {
    if (!isDataLoggingEnabled_ || !document_)
        return;
    VyrLogDocument value = document_->value();
    // Live frames come before any device is connected: the document is edited only once the
    // core logged something into it.
    if (!document_->isModified() && bridge_->logBytes() == 0 && !value.backing->holdsData())
        return;
    value.changeRevision += 1; // wraps
    document_->setValue(value);
}

// The core could not go on writing (a full disk): the switch shows that logging stopped. The
// log file keeps what was written and the document stays edited, so it can still be saved.
void DocumentWindow::onLoggingEndedByCore() {
    if (!isDataLoggingEnabled_)
        return;
    isDataLoggingEnabled_ = false;
    emit dataLoggingChanged(false);
    emit windowStateChanged();
}

void DocumentWindow::requestClearEdited() {
    ++clearDocumentEditedRequest_;
    QPointer<CorvaneDocument> document = document_;
    scheduler_.post([document] {
        if (document)
            document->clearChanges();
    });
}

// ---- Session and change handlers ----

void DocumentWindow::connectSession() {
    BridgeClient* b = bridge_.get();
    connect(b, &BridgeClient::logRevisionChanged, this, &DocumentWindow::onLogRevisionChanged);
    connect(b, &BridgeClient::loggingEndedByCore, this, &DocumentWindow::onLoggingEndedByCore);
    connect(b, &BridgeClient::devicesChanged, this, &DocumentWindow::onDevicesChanged);
    connect(b, &BridgeClient::plotPanesChanged, this, &DocumentWindow::onPlotPanesChanged);
    connect(b, &BridgeClient::stateChanged, this, &DocumentWindow::windowStateChanged);
    // A connect or disconnect drops every pane of the previous connection and starts the ids
    // afresh: their pop-outs go with them, so none is taken for a pane of the next device.
    connect(b, &BridgeClient::connectionReset, this, [this] { popouts_->closeAllPlotPopouts(); });
}

void DocumentWindow::onDevicesChanged() {
    // A connect empties the list until its metadata comes: the sliders, the capture and their
    // pop-outs stay until the new connection's devices show whether they offer their settings.
    if (bridge_->isAwaitingDevices())
        return;
    pruneRPCSliders();
    pruneCaptureView();
    std::set<QString> ids;
    for (const DeviceInfo& device : bridge_->devices())
        for (const RpcInfo& rpc : device.rpcs)
            ids.insert(rpc.id());
    popouts_->closeCapturePopouts(ids);
    popouts_->closeSliderPopouts(ids);
}

void DocumentWindow::onPlotPanesChanged() {
    std::set<std::int64_t> ids;
    for (const PlotPaneSelection& pane : bridge_->plotPanes())
        ids.insert(pane.id);
    popouts_->closePlotPopouts(ids);
}

// ---- Commands ----

void DocumentWindow::connectCommands() {
    CorvaneCommands* c = &commands_;
    connect(c, &CorvaneCommands::showDevicePicker, this, [this] {
        if (bridge_->isInspectionMode())
            return;
        comeForwardFromOwnPopout();
        bridge_->listDevices(WP::boolValue(defaults(), WP::showAllSerialPorts));
        // Asked for while shown (it would close itself 0.8 s after connecting): it stays, the
        // user's now, and offers the devices again, so the keys that follow are its.
        const bool again = showingDevicePicker_;
        if (again)
            bridge_->clearConnectionProgress();
        setShowingDevicePicker(true);
        if (again)
            emit devicePickerAskedForAgain();
    });
    connect(c, &CorvaneCommands::showExportPanel, this, [this](WindowIdentity target) {
        if (receivesWindowCommand(target))
            showExportPanel();
    });
    connect(c, &CorvaneCommands::showPlotSettings, this, [this] {
        // Every window shows the sheet; the one the user was in keeps the keyboard.
        QWidget* active = QApplication::activeWindow();
        preferencesTakeKeyboard_ = active && (active == this || popouts_->owns(active) ||
                                              (preferencesSheet_ && active == preferencesSheet_));
        comeForwardFromOwnPopout();
        setShowingPlotSettings(true);
    });
    connect(c, &CorvaneCommands::togglePlotPause, this,
            [this] { bridge_->setPlotPaused(!bridge_->isPlotPaused()); });
    connect(c, &CorvaneCommands::toggleDataLogging, this, [this](WindowIdentity target) {
        if (receivesWindowCommand(target))
            setDataLoggingEnabled(!isDataLoggingEnabled_);
    });
    connect(c, &CorvaneCommands::refreshDeviceList, this, [this] {
        if (!bridge_->isInspectionMode())
            bridge_->listDevices(WP::boolValue(defaults(), WP::showAllSerialPorts));
    });
    connect(c, &CorvaneCommands::focusRPCSearch, this, [this] {
        comeForwardFromOwnPopout();
        emit rpcSearchFocusAsked();
        defaults().setValue(WP::distractionFree, false);
        defaults().setValue(WP::showStreamSidebar, true);
        QPointer<DocumentWindow> self(this);
        scheduler_.post([self] {
            if (!self)
                return;
            ++self->rpcSearchFocusRequest_;
            emit self->rpcSearchFocusRequested(self->rpcSearchFocusRequest_);
        });
    });
}

void DocumentWindow::activateConnectionButton() {
    if (ToolbarState::shouldConnectButtonDisconnect(bridge_->isInspectionMode(),
                                                    bridge_->linkStatusState())) {
        bridge_->disconnectDevice();
        return;
    }
    bridge_->listDevices(WP::boolValue(defaults(), WP::showAllSerialPorts));
    setShowingDevicePicker(true);
}

void DocumentWindow::setShowingDevicePicker(bool shown) {
    if (shown == showingDevicePicker_)
        return;
    showingDevicePicker_ = shown;
    emit devicePickerShownChanged(shown);
}

void DocumentWindow::setShowingPlotSettings(bool shown) {
    // A save's panel holds the window: the sheet would cover it and what it tells of the save.
    // It opens once the save has ended (not if the window closed meanwhile), as Export does, and
    // the save's panel says so meanwhile.
    if (shown && controller_ && document_ && controller_->isSaving(document_)) {
        if (!settingsWaitForSave_)
            settingsWaitForSave_ = controller_->runOnceSaved(
                document_, QStringLiteral("Settings opens once the save has ended."),
                [self = QPointer<DocumentWindow>(this)] {
                    if (!self)
                        return;
                    self->settingsWaitForSave_ = false;
                    if (!self->closing_)
                        self->setShowingPlotSettings(true);
                });
        if (settingsWaitForSave_)
            return;
    }
    showingPlotSettings_ = shown;
    if (shown)
        showPreferencesSheet();
    else if (preferencesSheet_)
        preferencesSheet_->close();
}

void DocumentWindow::showPreferencesSheet() {
    if (preferencesSheet_) {
        SheetActivation::show(*preferencesSheet_, *this,
                              std::exchange(preferencesTakeKeyboard_, true), scheduler_);
        return;
    }
    const auto& factory = WindowParts::shared().preferences;
    if (!factory)
        return;
    QWidget* sheet = factory(*this);
    if (!sheet)
        return;
    // A window-modal dialog is what a sheet is here (Qt::Sheet | Qt::Dialog would be a drawer).
    sheet->setParent(this, Qt::Dialog);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    CloseShortcut::install(*sheet);
    WindowMenus::lendKeys(*this, *sheet, WindowMenus::LentKeys::applicationWide);
    preferencesSheet_ = sheet;
    connect(sheet, &QObject::destroyed, this, [this] { showingPlotSettings_ = false; });
    // Its page scrolls: on a low screen it shrinks to stay on it whole.
    WindowCascade::centreOver(*sheet, *this);
    SheetActivation::show(*sheet, *this, std::exchange(preferencesTakeKeyboard_, true), scheduler_);
}

// ---- User defaults ----

void DocumentWindow::connectDefaults() {
    connect(&defaults(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == WP::distractionFree) {
            const bool now = WP::boolValue(defaults(), WP::distractionFree);
            const bool was = distractionFreeSeen_;
            distractionFreeSeen_ = now;
            WP::applyDistractionFreeChange(defaults(), was, now);
            content_->applyStreamSplitVisibilityFromPreferences();
            applyToolbarVisibility();
            emit windowStateChanged();
        } else if (key == WP::showStreamSidebar) {
            content_->applyStreamSplitVisibilityFromPreferences();
        } else if (key == WP::showToolbar) {
            applyToolbarVisibility();
        } else if (key == WP::showLogPanel || key == WP::showStatusBar ||
                   key == WP::rpcPanelWidth || key == WP::showPlotKey) {
            emit windowStateChanged();
        }
    });
}

void DocumentWindow::applyToolbarVisibility() {
    toolbar_->setVisible(WP::interfaceVisibility(defaults(), WP::showToolbar));
}

void DocumentWindow::closePlotPane(std::int64_t paneId) {
    popouts_->closePlotPopout(paneId);
    forgetPaneChoices(paneId);
    bridge_->removePlotPane(paneId);
}

// ---- Sliders and capture ----

void DocumentWindow::setRpcSliders(std::vector<RPCSliderConfiguration> sliders) {
    if (sliders == rpcSliders_)
        return;
    rpcSliders_ = std::move(sliders);
    emit rpcSlidersChanged();
}

std::set<QString> DocumentWindow::activeSliderIDs() const {
    std::set<QString> ids;
    for (const auto& slider : rpcSliders_)
        ids.insert(slider.id());
    return ids;
}

void DocumentWindow::toggleRPCSlider(const RpcInfo& rpc) {
    const QString id = rpc.id();
    if (std::any_of(rpcSliders_.begin(), rpcSliders_.end(),
                    [&](const auto& s) { return s.id() == id; })) {
        auto sliders = rpcSliders_;
        sliders.erase(std::remove_if(sliders.begin(), sliders.end(),
                                     [&](const auto& s) { return s.id() == id; }),
                      sliders.end());
        setRpcSliders(std::move(sliders));
        return;
    }
    addRPCSlider(rpc);
}

void DocumentWindow::addRPCSlider(const RpcInfo& rpc) {
    const auto companion = bridge_->rpc(rpc.route, rpc.name + QStringLiteral(".max"));
    // The configuration takes the companion's value cached before the fresh read answers.
    RPCSliderConfiguration configuration = sliderConfiguration(rpc, companion);
    if (companion && companion->readable)
        bridge_->callRpc(*companion, std::nullopt, true);
    auto sliders = rpcSliders_;
    sliders.push_back(configuration);
    setRpcSliders(std::move(sliders));
}

RPCSliderConfiguration
DocumentWindow::sliderConfiguration(const RpcInfo& rpc,
                                    const std::optional<RpcInfo>& maximumRPC) const {
    std::optional<RpcInfo> companion = maximumRPC;
    if (!companion)
        companion = bridge_->rpc(rpc.route, rpc.name + QStringLiteral(".max"));
    return RPCSliderConfiguration::make(rpc, companion ? &*companion : nullptr);
}

std::vector<RPCSliderConfiguration>
DocumentWindow::uniqueSliders(const std::vector<RPCSliderConfiguration>& sliders) {
    std::vector<RPCSliderConfiguration> result;
    std::set<QString> seen;
    for (const auto& slider : sliders)
        if (seen.insert(slider.id()).second)
            result.push_back(slider);
    return result;
}

void DocumentWindow::pruneRPCSliders() {
    auto sliders = rpcSliders_;
    sliders.erase(std::remove_if(sliders.begin(), sliders.end(),
                                 [&](const auto& s) { return !bridge_->rpc(s.id()); }),
                  sliders.end());
    setRpcSliders(std::move(sliders));
}

std::optional<RpcInfo> DocumentWindow::activeCaptureRPC() const {
    if (!activeCaptureRPCID_)
        return std::nullopt;
    return bridge_->rpc(*activeCaptureRPCID_);
}

void DocumentWindow::setCaptureAutoEnabled(bool on) {
    if (on == captureAutoEnabled_)
        return;
    captureAutoEnabled_ = on;
    emit captureStateChanged();
}

void DocumentWindow::openCaptureView(const RpcInfo& rpc) {
    const bool same = activeCaptureRPCID_ && *activeCaptureRPCID_ == rpc.id();
    activeCaptureRPCID_ = rpc.id();
    if (!same)
        captureAutoEnabled_ = false;
    if (!same)
        emit captureStateChanged();
    bridge_->callRpc(rpc, std::nullopt, false);
}

void DocumentWindow::closeCaptureView() {
    if (!activeCaptureRPCID_ && !captureAutoEnabled_)
        return;
    activeCaptureRPCID_.reset();
    captureAutoEnabled_ = false;
    emit captureStateChanged();
}

void DocumentWindow::pruneCaptureView() {
    if (activeCaptureRPCID_ && !bridge_->rpc(*activeCaptureRPCID_))
        closeCaptureView();
}

// ---- Pop-outs and export ----

void DocumentWindow::popOutPlot(std::int64_t paneId) {
    popouts_->popOutPlot(paneId);
}

void DocumentWindow::popOutNewPlot(const std::vector<ColumnKey>& columns) {
    if (auto id = bridge_->addPlotPane(columns))
        popouts_->popOutPlot(*id);
}

void DocumentWindow::popOutSlider(const RpcInfo& rpc) {
    for (const auto& slider : rpcSliders_) {
        if (slider.route == rpc.route && slider.name == rpc.name) {
            popouts_->popOutSlider(slider);
            return;
        }
    }
    const auto companion = bridge_->rpc(rpc.route, rpc.name + QStringLiteral(".max"));
    if (companion && companion->readable)
        bridge_->callRpc(*companion, std::nullopt, true);
    popouts_->popOutSlider(sliderConfiguration(rpc, companion));
}

void DocumentWindow::popOutSliderConfiguration(const RPCSliderConfiguration& slider) {
    popouts_->popOutSlider(slider);
}

void DocumentWindow::popOutCapture(const RpcInfo& rpc) {
    popouts_->popOutCapture(rpc);
}

void DocumentWindow::showExportPanel() {
    exportFlow_->showPanel();
}

// ---- Window frame and lifecycle ----

void DocumentWindow::restoreFrameOnce() {
    if (frameRestored_)
        return;
    frameRestored_ = true;
    const QString saved = defaults().stringValue(WP::frameAutosaveName, QString());
    // Room for the plots; stepping aside fits it on the screen's free area.
    if (saved.isEmpty() || !restoreGeometry(QByteArray::fromBase64(saved.toLatin1())))
        resize(QSize(1280, 820).expandedTo(minimumSize()));
    // Every document window shares the saved frame: one opened while another shows it steps
    // aside instead of hiding that one. A frame saved on a larger screen, or a step past the
    // screen's edges, shrinks the window (down to its minimum) and moves it back on.
    WindowCascade::stepAside(
        *this, [](const QWidget& other) { return qobject_cast<const DocumentWindow*>(&other); });
}

void DocumentWindow::saveFrame() {
    if (!isVisible() || closing_)
        return;
    defaults().setValue(WP::frameAutosaveName, QString::fromLatin1(saveGeometry().toBase64()));
}

void DocumentWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    saveFrame();
}

void DocumentWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    saveFrame();
}

bool DocumentWindow::focusNextPrevChild(bool next) {
    // Qt's own hand-over from a control being hidden: the focus goes to the resting place.
    if (FocusAfterHide::holdHandOver(*this))
        return true;
    const CoveredControls::TabExclusion covered(*this);
    return QMainWindow::focusNextPrevChild(next);
}

void DocumentWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        noteOwnWindowActivated();
}

void DocumentWindow::comeForwardFromOwnPopout() {
    // What the command shows (the picker, the settings, the search) is in this window, so a
    // key pressed in one of its pop-outs brings it forward; other windows stay where they are.
    if (popouts_->owns(QApplication::activeWindow())) {
        raise();
        activateWindow();
    }
}

QWidget* DocumentWindow::dialogParent() {
    QWidget* active = QApplication::activeWindow();
    return popouts_->owns(active) ? active : this;
}

void DocumentWindow::noteOwnWindowActivated() {
    if (controller_)
        controller_->noteWindowActivated(this);
}

bool DocumentWindow::confirmStoppingExports(bool quitting) {
    if (exportsStopSettled_)
        return true;
    if (bridge_->runningExports().empty())
        return true;
    raise();
    activateWindow();
    return ExportsOnClose::askToStop(this, *bridge_, quitting);
}

void DocumentWindow::lendKeysTo(QWidget& panel) {
    WindowMenus::lendKeys(*this, panel, WindowMenus::LentKeys::applicationWideAndClose);
}

bool DocumentWindow::confirmQuit() {
    exportsStopSettled_ = confirmStoppingExports(true);
    return exportsStopSettled_;
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    // A panel or question of this window or of a pop-out of it runs its loop: the window would
    // take it along. It closes once that is closed, and the panel says so.
    if (WindowHold::closeOnceReleased(*this, *event))
        return;
    if (controller_ && document_ && !controller_->confirmClose(document_, this)) {
        event->ignore();
        return;
    }
    // A run that is asked to end (a logout) stops the exports without a question, also when
    // it was asked while the question was up.
    const auto ending = [this] { return controller_ && controller_->isEnding(); };
    if (!ending() && !confirmStoppingExports(false) && !ending()) {
        event->ignore();
        return;
    }
    saveFrame();
    closing_ = true;
    popouts_->closeAllPlotPopouts();
    popouts_->closeAllAuxiliaryPopouts();
    bridge_->disconnectDevice();
    // Saved, or the user chose not to: nothing needs the temporary log any more.
    if (document_)
        document_->value().backing->discard();
    event->accept();
    if (controller_ && document_)
        controller_->documentWindowClosed(document_);
}
