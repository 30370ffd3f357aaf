#pragma once

#include "app/document/CorvaneCommands.h"
#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentController.h"
#include "app/plotarea/PaneAxisChoices.h"
#include "core/PlotModel.h"
#include "settings/RPCSliderConfiguration.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class BridgeClient;
class CorvaneDocument;
class DeferredScheduler;
class DocumentContentView;
class PopoutWindows;
class RecordingGuard;
class SavedLogTiming;
class ExportFlow;
class LogCopyProgress;
class WindowToolbar;
struct RpcInfo;

// One document's window. It owns the window's session (BridgeClient, never shared), the
// state its parts share (logging switch, sliders, capture state, axis choices, pop-outs),
// starts the session when first shown, carries out the menu commands and marks the
// document edited while logging. Layout, plots, toolbar, status bar, export and pop-outs
// are small parts of their own that it composes.
class DocumentWindow final : public QMainWindow, public QuitQuestion, public BlockingPanelKeys {
    Q_OBJECT
public:
    struct Options {
        DocumentController* controller = nullptr; // may be null in tests
        CorvaneCommands* commands = nullptr;      // default: CorvaneCommands::shared()
        DeferredScheduler* scheduler = nullptr;   // default: DeferredScheduler::main()
        std::unique_ptr<BridgeClient> bridge;     // default: a new BridgeClient
    };

    DocumentWindow(CorvaneDocument* document, Options options, QWidget* parent = nullptr);
    ~DocumentWindow() override;

    BridgeClient& bridge() const { return *bridge_; }
    // The document system the window belongs to; null in tests that have none.
    DocumentController* controller() const { return controller_; }
    CorvaneDocument& document() const { return *document_; }
    // Whether the document the window shows is this one (false once the window let it go).
    bool shows(const CorvaneDocument* document) const { return document_ && document_ == document; }
    DeferredScheduler& scheduler() const { return scheduler_; }
    // The document's file, empty when never saved.
    QString filePath() const;
    // The document's name in titles; the window may outlive its document while it closes.
    QString documentTitle() const;

    // ---- Start and logging ----
    bool didStartDocument() const { return didStartDocument_; }
    bool isDataLoggingEnabled() const { return isDataLoggingEnabled_; }
    bool canControlDataLogging() const;
    void setDataLoggingEnabled(bool enabled);
    int clearDocumentEditedRequest() const { return clearDocumentEditedRequest_; }
    // The size of the log the document holds, as the status bar shows it: while logging, as
    // far as the core wrote it; after logging stopped in a saved document, the saved log's.
    std::uint64_t documentLogBytes() const;
    // The logged time and its time reference of the log the document holds, likewise (the
    // saved log's once logging stopped in a saved document).
    const SavedLogTiming& documentLogTiming() const { return *savedLogTiming_; }
    // Asked before switching logging off would throw away logged data that is not saved;
    // true lets it go. Tests replace it.
    std::function<bool()> confirmDiscardLoggedData;
    // Asked by everything that starts a new log in the document's temporary log file.
    RecordingGuard& recordingGuard() const { return *recordingGuard_; }
    // Shown while a large saved log is still being copied for this window; null otherwise.
    LogCopyProgress* copyProgress() const;

    // ---- Sheets and overlays ----
    bool isShowingDevicePicker() const { return showingDevicePicker_; }
    void setShowingDevicePicker(bool shown);
    bool isShowingPlotSettings() const { return showingPlotSettings_; }
    void setShowingPlotSettings(bool shown);
    bool isDark() const;
    // From the accepted close on: the window is going away and disconnects its session.
    bool isClosing() const { return closing_; }
    // Closing ends the session and with it the exports still running, which then write no
    // file (ExportsOnClose): true when none runs or the user chose to stop them.
    bool confirmStoppingExports(bool quitting);
    bool confirmQuit() override;
    void quitCancelled() override { exportsStopSettled_ = false; }
    void lendKeysTo(QWidget& panel) override;

    // ---- Commands ----
    WindowIdentity windowObjectID() const { return windowObjectID_; }
    bool receivesWindowCommand(WindowIdentity target) const {
        return CorvaneCommands::receivesWindowCommand(target, windowObjectID_);
    }
    // This window, or one of its own windows (a pop-out), became active: the commands that go
    // to one window go to this one.
    void noteOwnWindowActivated();
    // The window a question or note raised by a command of this document goes over: the
    // pop-out of this window the command came from (the active one), so the answer hands the
    // keyboard back there; else this window.
    QWidget* dialogParent();
    // Toolbar's Connect button.
    void activateConnectionButton();
    int rpcSearchFocusRequest() const { return rpcSearchFocusRequest_; }

    // ---- Per-pane axis choices (kept by PaneAxisChoices; paneChoicesChanged follows them) ----
    VerticalAxisMode effectiveVerticalAxisMode(std::int64_t paneId) const {
        return paneChoices_.verticalAxisMode(paneId);
    }
    bool independentAxisLabels(std::int64_t paneId) const {
        return paneChoices_.independentAxisLabels(paneId);
    }
    void setVerticalAxisMode(std::int64_t paneId, VerticalAxisMode mode) {
        paneChoices_.setVerticalAxisMode(paneId, mode);
    }
    void setIndependentAxisLabels(std::int64_t paneId, bool on) {
        paneChoices_.setIndependentAxisLabels(paneId, on);
    }
    void forgetPaneChoices(std::int64_t paneId) { paneChoices_.forget(paneId); }
    // Every pane's choices at once (a restored board layout).
    void replacePaneChoices(std::map<std::int64_t, VerticalAxisMode> modes,
                            std::map<std::int64_t, bool> labels) {
        paneChoices_.replace(std::move(modes), std::move(labels));
    }
    // Window-side close of a pane: its pop-out, its axis choices, then the session's pane.
    void closePlotPane(std::int64_t paneId);

    // ---- Sliders and capture ----
    const std::vector<RPCSliderConfiguration>& rpcSliders() const { return rpcSliders_; }
    void setRpcSliders(std::vector<RPCSliderConfiguration> sliders);
    std::set<QString> activeSliderIDs() const;
    void toggleRPCSlider(const RpcInfo& rpc);
    void addRPCSlider(const RpcInfo& rpc);
    RPCSliderConfiguration sliderConfiguration(const RpcInfo& rpc,
                                               const std::optional<RpcInfo>& maximumRPC) const;
    static std::vector<RPCSliderConfiguration>
    uniqueSliders(const std::vector<RPCSliderConfiguration>& sliders);
    void pruneRPCSliders();
    std::optional<QString> activeCaptureRPCID() const { return activeCaptureRPCID_; }
    std::optional<RpcInfo> activeCaptureRPC() const;
    bool captureAutoEnabled() const { return captureAutoEnabled_; }
    void setCaptureAutoEnabled(bool on);
    void openCaptureView(const RpcInfo& rpc);
    void closeCaptureView();
    void pruneCaptureView();

    // ---- Pop-outs and export ----
    PopoutWindows& popouts() const { return *popouts_; }
    void popOutPlot(std::int64_t paneId);
    void popOutNewPlot(const std::vector<ColumnKey>& columns);
    void popOutSlider(const RpcInfo& rpc);
    void popOutSliderConfiguration(const RPCSliderConfiguration& slider);
    void popOutCapture(const RpcInfo& rpc);
    ExportFlow& exportFlow() const { return *exportFlow_; }
    void showExportPanel();

    DocumentContentView& content() const { return *content_; }
    WindowToolbar& windowToolbar() const { return *toolbar_; }

signals:
    void dataLoggingChanged(bool enabled);
    void devicePickerShownChanged(bool shown);
    // The user asked for the device picker while it was shown (it is to stay theirs).
    void devicePickerAskedForAgain();
    void rpcSlidersChanged();
    void captureStateChanged();
    void paneChoicesChanged();
    void rpcSearchFocusRequested(int request);
    // Find Setting was given; the search takes the focus a turn or two later.
    void rpcSearchFocusAsked();
    void windowStateChanged(); // anything the toolbar or status bar shows

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The platform's own Tab chain (where the window's round does not serve the key) passes
    // over what something covers.
    bool focusNextPrevChild(bool next) override;

private:
    void startDocument();
    void inspectSavedLog();
    void applyLogFileAlias();
    void connectSession();
    void connectCommands();
    void comeForwardFromOwnPopout();
    void connectDefaults();
    void applyTitle();
    void applyToolbarVisibility();
    void onLogRevisionChanged();
    void onLoggingEndedByCore();
    void onDevicesChanged();
    void onPlotPanesChanged();
    void requestClearEdited();
    void saveFrame();
    void restoreFrameOnce();
    void showPreferencesSheet();

    QPointer<CorvaneDocument> document_;
    DocumentController* controller_;
    CorvaneCommands& commands_;
    DeferredScheduler& scheduler_;
    std::unique_ptr<BridgeClient> bridge_;

    bool showingDevicePicker_ = false;
    bool showingPlotSettings_ = false;
    bool didStartDocument_ = false;
    int rpcSearchFocusRequest_ = 0;
    PaneAxisChoices paneChoices_;
    std::vector<RPCSliderConfiguration> rpcSliders_;
    std::optional<QString> activeCaptureRPCID_;
    bool captureAutoEnabled_ = false;
    bool isDataLoggingEnabled_ = false;
    SavedLogTiming* savedLogTiming_ = nullptr;
    int clearDocumentEditedRequest_ = 0;
    WindowIdentity windowObjectID_ = 0;
    bool frameRestored_ = false;
    bool didMigrateLegacyRightSidebarMode_ = false;
    bool distractionFreeSeen_ = false;
    bool closing_ = false;
    bool exportsStopSettled_ = false; // a quit asked already

    DocumentContentView* content_ = nullptr;
    WindowToolbar* toolbar_ = nullptr;
    PopoutWindows* popouts_ = nullptr;
    ExportFlow* exportFlow_ = nullptr;
    std::unique_ptr<RecordingGuard> recordingGuard_;
    QPointer<LogCopyProgress> copyProgress_;
    QPointer<QWidget> preferencesSheet_;
    // The next showing of the preferences sheet makes it the active window (a command sent to
    // every window sets it only in the window the user was in).
    bool preferencesTakeKeyboard_ = true;
    bool settingsWaitForSave_ = false; // the sheet opens once the document's save ended
};
