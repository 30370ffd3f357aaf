#pragma once

#include "core/DeviceModel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class BridgeClient;

// The device picker's behaviour without its widgets: the selected row, the add/edit
// editors, what is enabled, the button titles, and the automatic close 0.8 s after an
// attempt starts streaming. The card widget is a thin view over it.
class DevicePickerController final : public QObject {
    Q_OBJECT
public:
    struct WindowHooks {
        std::function<bool()> isLoggingEnabled;      // the window's logging switch
        std::function<void(bool)> setLoggingEnabled; // switches it
        std::function<void()> dismiss;               // hides the picker
        // Asked before a connection logs into the document's log, which starts it afresh;
        // false keeps what it holds, and the connection is not started.
        std::function<bool()> mayStartNewLog;
    };

    DevicePickerController(BridgeClient& bridge, std::optional<QString> documentPath,
                           QString temporaryLogPath, WindowHooks hooks, QObject* parent = nullptr);

    BridgeClient& bridge() const { return bridge_; }

    // Selects the first row and asks for discovery; the card calls it when it is shown.
    void appear();

    std::optional<QString> selection() const { return selection_; }
    bool isAddingURL() const { return isAddingURL_; }
    std::optional<QString> editingRememberedURL() const { return editingRememberedURL_; }
    bool showAllSerialPorts() const;
    bool isLoggingEnabled() const;
    QString temporaryLogPath() const { return temporaryLogPath_; }

    bool isAttemptRunning() const;
    bool isStreaming() const;
    bool isIdle() const;
    int cardHeight() const { return isIdle() ? 420 : 565; }
    static constexpr int cardWidth = 520;
    QString cancelTitle() const;
    QString connectTitle() const;
    bool isConnectEnabled() const;
    bool isAddEnabled() const;
    bool isRefreshEnabled() const { return !isAttemptRunning(); }
    bool isListEnabled() const { return !isAttemptRunning(); }
    bool areTogglesEnabled() const { return !isAttemptRunning(); }
    QString loggingStatusText() const;

    void select(const QString& url);
    // The list's own selection handling: one row up (negative step) or down, staying within
    // the list; without a selection the first row is selected.
    void moveSelection(int step);
    void connectSelected();
    void connectDevice(const AvailableDevice& device);
    void cancelOrDismiss();
    // The user asked for the picker again while it is shown: it is theirs now. It no longer
    // closes itself for the attempt under way; once that attempt streams it offers the devices
    // again. Connecting from it ends the hold.
    void holdOpen();
    bool isHeldOpen() const { return heldOpen_; }
    // The picker has closed and its card fades out: the card keeps showing what it showed
    // (the "Connected" of the attempt it closes for, its height) until it is gone.
    bool isLeaving() const { return leaving_; }
    void refreshDevices();
    void setShowAllSerialPorts(bool on);
    void setLoggingEnabled(bool on);

    void beginAdd();
    void commitAdd(const QString& text);
    void beginEdit(const AvailableDevice& device);
    void commitEdit(const AvailableDevice& device, const QString& text);
    void cancelEditor();
    void forget(const AvailableDevice& device);

    static bool isRemembered(const AvailableDevice& device);

signals:
    void changed();

private:
    void availableDevicesChanged();
    void progressChanged();
    void debug(const QString& part) const;
    // Returns the progress to rest and hides the picker.
    void close();

    BridgeClient& bridge_;
    std::optional<QString> documentPath_;
    QString temporaryLogPath_;
    WindowHooks hooks_;
    std::optional<QString> selection_;
    bool isAddingURL_ = false;
    std::optional<QString> editingRememberedURL_;
    bool appeared_ = false;
    bool wasStreaming_ = false;
    bool heldOpen_ = false;
    bool leaving_ = false;
};
