#pragma once

#include "core/DeviceModel.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// Commit rules of the URL editor row.
namespace DevicePickerURLRules {
// The text handed on: trimmed of white space and line breaks.
QString committedText(const QString& draft);
// Return in the field commits any non-empty trimmed text...
bool canSubmit(const QString& draft);
// ...the commit button only a non-empty one that differs from the URL being edited.
bool isCommitButtonEnabled(const QString& draft, const QString& initialURL);
// Placeholder of the URL field: a TCP device URL on the local host.
QString placeholder();
} // namespace DevicePickerURLRules

// The routes of the devices reachable through one connectable device.
class DeviceRouteList final : public QWidget {
    Q_OBJECT
public:
    explicit DeviceRouteList(QWidget* parent = nullptr);
    void setRoutes(const std::vector<AvailableDeviceRoute>& routes);
    static QString routeText(const AvailableDeviceRoute& route);
    static QString nameText(const AvailableDeviceRoute& route);
    static int indent(const AvailableDeviceRoute& route) { return 12 * int(route.depth()); }

private:
    QVBoxLayout* lines_ = nullptr;
};

// One connectable device in the picker's list.
class DevicePickerRow final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onSelect;
        std::function<void()> onConnect;
        std::function<void()> onEdit; // remembered devices only
        std::function<void()> onForget;
    };

    explicit DevicePickerRow(QWidget* parent = nullptr);
    void setDevice(const AvailableDevice& device, Actions actions);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    const AvailableDevice& device() const { return device_; }
    QToolButton* editButton() const { return edit_; }
    QToolButton* forgetButton() const { return forget_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AvailableDevice device_;
    Actions actions_;
    bool selected_ = false;
    QLabel* label_ = nullptr;
    QLabel* url_ = nullptr;
    QLabel* detail_ = nullptr;
    DeviceRouteList* routes_ = nullptr;
    QToolButton* edit_ = nullptr;
    QToolButton* forget_ = nullptr;
};

// The one-line editor for a device URL ("New Device URL" / "Edit Device URL").
class DevicePickerURLInlineRow final : public QWidget {
    Q_OBJECT
public:
    DevicePickerURLInlineRow(QString title, QString initialURL, QString commitTitle,
                             std::function<void(const QString&)> onCommit,
                             std::function<void()> onCancel, QWidget* parent = nullptr);
    // A new URL to edit discards what was typed.
    void setInitialURL(const QString& url);
    QLineEdit* field() const { return field_; }
    QToolButton* commitButton() const { return commit_; }
    QToolButton* cancelButton() const { return cancel_; }
    void commit();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateButtons();

    QString initialURL_;
    std::function<void(const QString&)> onCommit_;
    std::function<void()> onCancel_;
    QLineEdit* field_ = nullptr;
    QToolButton* commit_ = nullptr;
    QToolButton* cancel_ = nullptr;
};
