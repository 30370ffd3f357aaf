/*
 * Keeps the picker's state (the selection, the add or edit editor, the held-open flag) over a
 * BridgeClient and the window's hooks, and emits changed after each change so the view redraws.
 * The bridge's device-list and progress signals come in here: a list change keeps the selection
 * while its url is still listed, and the move into streaming closes the card 800 ms later unless
 * the user held it open. The view's actions go out through the bridge (listing, connecting,
 * editing remembered URLs) or through the hooks (logging, dismissal). appear must run before a
 * streaming start can close the card, since progressChanged checks appeared_.
 */
#include "sidebar/DevicePickerController.h"

#include "core/CorvaneConsole.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"

#include <QFileInfo>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <chrono>

using Phase = ConnectionProgress::Phase;

namespace {
// Both keys are shared with other windows: a change to either one, from anywhere, emits changed.
const QString showAllSerialPortsKey = QStringLiteral("view.showAllSerialPorts");
const QString logOnStartupKey = QStringLiteral("view.logOnStartup");

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

DevicePickerController::DevicePickerController(BridgeClient& bridge,
                                               std::optional<QString> documentPath,
                                               QString temporaryLogPath, WindowHooks hooks,
                                               QObject* parent)
    : QObject(parent), bridge_(bridge), documentPath_(std::move(documentPath)),
      temporaryLogPath_(std::move(temporaryLogPath)), hooks_(std::move(hooks)) {
    connect(&bridge_, &BridgeClient::availableDevicesChanged, this,
            &DevicePickerController::availableDevicesChanged);
    connect(&bridge_, &BridgeClient::connectionProgressChanged, this,
            &DevicePickerController::progressChanged);
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == showAllSerialPortsKey || key == logOnStartupKey)
            emit changed();
    });
    // A session that is already streaming when the controller is made does not count as a start
    // later.
    wasStreaming_ = isStreaming();
}

void DevicePickerController::debug(const QString& part) const {
    logDeviceDiscovery(QStringLiteral("DevicePicker ") + part);
}

void DevicePickerController::appear() {
    const auto& devices = bridge_.availableDevices();
    debug(QStringLiteral("onAppear showAllSerialPorts=") + boolText(showAllSerialPorts()) +
          QStringLiteral(" available=") + QString::number(devices.size()) +
          QStringLiteral(" summary=") + bridge_.deviceDiscoverySummary());
    // Each appearance selects the first device again, or nothing when the list is empty.
    selection_ = devices.empty() ? std::nullopt : std::optional<QString>(devices.front().url);
    appeared_ = true;
    // Read again here so that a connection already streaming when the card appears does not close
    // it.
    wasStreaming_ = isStreaming();
    refreshDevices();
    emit changed();
}

bool DevicePickerController::showAllSerialPorts() const {
    // Defaults to true while the key has never been stored.
    return UserDefaults::shared().boolValue(showAllSerialPortsKey, true);
}

bool DevicePickerController::isLoggingEnabled() const {
    // False when the window gave no hook.
    return hooks_.isLoggingEnabled && hooks_.isLoggingEnabled();
}

bool DevicePickerController::isAttemptRunning() const {
    const Phase phase = bridge_.connectionProgress().phase;
    // Only these four phases count as a running attempt; idle, streaming and any other phase do
    // not.
    return phase == Phase::connecting || phase == Phase::connected || phase == Phase::discovering ||
           phase == Phase::metadata;
}

bool DevicePickerController::isStreaming() const {
    return bridge_.connectionProgress().phase == Phase::streaming;
}

bool DevicePickerController::isIdle() const {
    return bridge_.connectionProgress().phase == Phase::idle;
}

QString DevicePickerController::cancelTitle() const {
    return isAttemptRunning() ? QStringLiteral("Cancel Connection") : QStringLiteral("Cancel");
}

QString DevicePickerController::connectTitle() const {
    return isStreaming() ? QStringLiteral("Connected") : QStringLiteral("Connect");
}

bool DevicePickerController::isConnectEnabled() const {
    // Connect needs at least one listed device and neither a running attempt nor a stream.
    return !bridge_.availableDevices().empty() && !isAttemptRunning() && !isStreaming();
}

bool DevicePickerController::isAddEnabled() const {
    return !isAttemptRunning() && !isAddingURL_;
}

QString DevicePickerController::loggingStatusText() const {
    if (!documentPath_)
        return QStringLiteral("Logging to a temporary .vyr");
    return QStringLiteral("Logging through temporary buffer for ") +
           QFileInfo(*documentPath_).fileName();
}

void DevicePickerController::select(const QString& url) {
    if (selection_ == url)
        return;
    selection_ = url;
    emit changed();
}

void DevicePickerController::moveSelection(int step) {
    const auto& devices = bridge_.availableDevices();
    if (devices.empty())
        return;
    // No selection, or a selection that is no longer listed, finds no current row.
    const auto current =
        std::find_if(devices.begin(), devices.end(),
                     [&](const AvailableDevice& d) { return selection_ && d.url == *selection_; });
    // In that case the step is ignored and the first device is selected.
    if (current == devices.end()) {
        select(devices.front().url);
        return;
    }
    // The index is clamped, not wrapped: with 5 devices, index 3 and step +4 gives clamp(7, 0, 4)
    // = 4, the last row; index 1 and step -10 gives 0.
    const auto index = std::clamp<std::ptrdiff_t>((current - devices.begin()) + step, 0,
                                                  std::ptrdiff_t(devices.size()) - 1);
    select(devices[std::size_t(index)].url);
}

void DevicePickerController::connectSelected() {
    const auto& devices = bridge_.availableDevices();
    if (devices.empty())
        return;
    // Falls back to the first device when nothing is selected or the selection is not listed.
    const AvailableDevice* chosen = &devices.front();
    if (selection_) {
        for (const auto& device : devices)
            if (device.url == *selection_) {
                chosen = &device;
                break;
            }
    }
    connectDevice(AvailableDevice(*chosen));
}

void DevicePickerController::connectDevice(const AvailableDevice& chosen) {
    const AvailableDevice device = chosen; // its row may go while the user is asked
    debug(QStringLiteral("connect url=") + device.url + QStringLiteral(" kind=") + device.kind);
    // The hook returns false to stop the connection, and the controller may be gone once it
    // returns, which self detects.
    if (isLoggingEnabled() && hooks_.mayStartNewLog) {
        const QPointer<DevicePickerController> self(this);
        if (!hooks_.mayStartNewLog() || !self)
            return;
    }
    std::optional<QString> logPath;
    if (isLoggingEnabled())
        logPath = temporaryLogPath_;
    // A new attempt drops the earlier hold, so its own start of streaming may close the card
    // again.
    heldOpen_ = false;
    bridge_.connectTo(device, logPath);
    emit changed();
}

void DevicePickerController::cancelOrDismiss() {
    // Only a running attempt is cancelled, and the card stays; otherwise the button closes it.
    if (isAttemptRunning()) {
        bridge_.cancelConnection();
        emit changed();
        return;
    }
    close();
}

void DevicePickerController::close() {
    // Set before the progress is cleared, so a changed signal caused by the clearing finds the
    // card already leaving.
    leaving_ = true;
    bridge_.clearConnectionProgress();
    if (hooks_.dismiss)
        hooks_.dismiss();
}

void DevicePickerController::holdOpen() {
    // During an attempt the card is marked to stay when streaming starts; progressChanged then
    // clears the progress instead of closing.
    if (isAttemptRunning())
        heldOpen_ = true;
    else
        bridge_.clearConnectionProgress(); // shows how the last attempt ended: offer the devices
    emit changed();
}

void DevicePickerController::refreshDevices() {
    debug(QStringLiteral("refreshDevices showAllSerialPorts=") + boolText(showAllSerialPorts()));
    bridge_.listDevices(showAllSerialPorts());
}

void DevicePickerController::setShowAllSerialPorts(bool on) {
    // A value equal to the default is still written the first time, so the choice is stored from
    // then on.
    if (on == showAllSerialPorts() && UserDefaults::shared().contains(showAllSerialPortsKey))
        return;
    UserDefaults::shared().setValue(showAllSerialPortsKey, on);
    debug(QStringLiteral("showAllSerialPorts changed to ") + boolText(on));
    refreshDevices();
    emit changed();
}

void DevicePickerController::setLoggingEnabled(bool on) {
    // The hook may delete the controller before it returns, so self is checked before any member
    // is touched.
    const QPointer<DevicePickerController> self(this);
    if (hooks_.setLoggingEnabled)
        hooks_.setLoggingEnabled(on);
    if (!self)
        return;
    // The window may keep its switch as it was (the user kept the logged data): only a change
    // that happened is remembered for later windows.
    if (isLoggingEnabled() == on)
        UserDefaults::shared().setValue(logOnStartupKey, on);
    emit changed();
}

void DevicePickerController::beginAdd() {
    editingRememberedURL_.reset();
    isAddingURL_ = true;
    // No row shows as selected while the new-URL editor sits on top.
    selection_.reset();
    emit changed();
}

void DevicePickerController::commitAdd(const QString& text) {
    debug(QStringLiteral("addRememberedURL ") + text);
    // The selection moves to the added device only when the bridge returns one; the editor closes
    // either way.
    if (const auto device = bridge_.addRememberedDeviceURL(text))
        selection_ = device->url;
    isAddingURL_ = false;
    editingRememberedURL_.reset();
    emit changed();
}

void DevicePickerController::beginEdit(const AvailableDevice& device) {
    isAddingURL_ = false;
    editingRememberedURL_ = device.url;
    selection_ = device.url;
    emit changed();
}

void DevicePickerController::commitEdit(const AvailableDevice& device, const QString& text) {
    // Only remembered devices can be edited; any other device is ignored, the editor staying open.
    if (!isRemembered(device))
        return;
    debug(QStringLiteral("updateRememberedURL ") + device.url + QStringLiteral(" -> ") + text);
    bridge_.updateRememberedDeviceURL(device.url, text);
    isAddingURL_ = false;
    editingRememberedURL_.reset();
    emit changed();
}

void DevicePickerController::cancelEditor() {
    isAddingURL_ = false;
    editingRememberedURL_.reset();
    emit changed();
}

void DevicePickerController::forget(const AvailableDevice& device) {
    if (!isRemembered(device))
        return;
    const QString url = device.url; // the row may go away with the list change below
    debug(QStringLiteral("removeRememberedURL ") + url);
    bridge_.removeRememberedDeviceURL(url);
    if (editingRememberedURL_ == url)
        editingRememberedURL_.reset();
    // A forgotten selection moves to the first device of the list as it stands after the removal,
    // or to none.
    if (selection_ == url) {
        const auto& devices = bridge_.availableDevices();
        selection_ = devices.empty() ? std::nullopt : std::optional<QString>(devices.front().url);
    }
    emit changed();
}

bool DevicePickerController::isRemembered(const AvailableDevice& device) {
    // A device is remembered only when its kind is exactly "remembered".
    return device.kind == QLatin1String("remembered");
}

void DevicePickerController::availableDevicesChanged() {
    const auto& devices = bridge_.availableDevices();
    QStringList rendered;
    for (const auto& device : devices)
        rendered << device.kind + u'|' + device.url;
    debug(QStringLiteral("availableDevices changed count=") + QString::number(devices.size()) +
          QStringLiteral(" rendered=[") + rendered.join(QStringLiteral(" ; ")) + u']');
    // An empty list leaves stillListed false and the selection none.
    const bool stillListed =
        selection_ && std::any_of(devices.begin(), devices.end(),
                                  [&](const AvailableDevice& d) { return d.url == *selection_; });
    if (!stillListed)
        selection_ = devices.empty() ? std::nullopt : std::optional<QString>(devices.front().url);
    emit changed();
}

void DevicePickerController::progressChanged() {
    const bool streaming = isStreaming();
    // True only on the move into streaming, and only after appear has run.
    const bool started = appeared_ && streaming && !wasStreaming_;
    wasStreaming_ = streaming;
    if (started && heldOpen_) {
        // The user took the picker during the attempt: it stays, ready for the next pick.
        bridge_.clearConnectionProgress();
        return;
    }
    if (started) {
        // The attempt id is taken now so that a later attempt's streaming is never closed by this
        // timer.
        const auto attempt = bridge_.connectionProgress().attemptID;
        // Never cancelled: the attempt id and phase checks make a stale close harmless.
        bridge_.scheduler().schedule(
            std::chrono::milliseconds(800), [this, attempt, guard = QPointer(this)] {
                // The guard covers a controller deleted within the 800 ms; heldOpen_ is read when
                // the timer fires, so holdOpen during the wait keeps the card.
                if (!guard || heldOpen_)
                    return;
                const auto& progress = bridge_.connectionProgress();
                // A cancelled, failed or newer attempt makes the scheduled close do nothing.
                if (progress.attemptID != attempt || progress.phase != Phase::streaming)
                    return;
                close();
            });
    }
    emit changed();
}
