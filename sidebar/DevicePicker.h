#pragma once

#include <QFrame>
#include <QString>

#include <map>
#include <memory>
#include <optional>

class BridgeClient;
class ConnectionProgressPanel;
class DevicePickerController;
class DevicePickerRow;
class DevicePickerURLInlineRow;
class AskingCheckBox;
class QCheckBox;
class QKeyEvent;
class LineLimitedLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
struct AvailableDevice;

// The "Connect Device" card: a thin view over DevicePickerController. The window shows it
// over its content on a dimmed backdrop and hides it when the controller dismisses it.
class DevicePicker final : public QFrame {
    Q_OBJECT
public:
    DevicePicker(DevicePickerController* controller, QWidget* parent = nullptr);

    DevicePickerController& controller() const { return *controller_; }
    // Rows are kept by url, so a row survives list refreshes.
    DevicePickerRow* rowFor(const QString& url) const;
    DevicePickerURLInlineRow* editorRow() const { return editor_; }
    QPushButton* connectButton() const { return connect_; }
    QPushButton* cancelButton() const { return cancel_; }
    QToolButton* addButton() const { return add_; }
    QToolButton* refreshButton() const { return refresh_; }
    QCheckBox* logToggle() const;
    QCheckBox* serialToggle() const { return serialToggle_; }
    ConnectionProgressPanel* progressPanel() const { return progress_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void rebuildList();
    // Up, Down, Page Up, Page Down, Home and End move the list's selection; true when the key
    // was one of them.
    bool moveSelection(const QKeyEvent& event);
    int rowsPerPage() const;
    // Gives the keyboard back to the list after the editor row or a row went away.
    void focusList();
    // The selected remembered row's Edit URL and Forget URL, for the keyboard.
    void showRowMenu(const QPoint& globalPosition);

    DevicePickerController* controller_;
    QToolButton* add_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* listBody_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    std::map<QString, DevicePickerRow*> rows_;
    DevicePickerURLInlineRow* editor_ = nullptr;
    std::optional<QString> editorFor_; // url being edited, or empty for "add"
    QWidget* progressBox_ = nullptr;
    ConnectionProgressPanel* progress_ = nullptr;
    AskingCheckBox* logToggle_ = nullptr;
    QCheckBox* serialToggle_ = nullptr;
    LineLimitedLabel* loggingLabel_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* connect_ = nullptr;
    bool appeared_ = false;
};
