#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The identity of a document window that a window-directed command carries; 0 means the
// command carries none (it then reaches every document window).
using WindowIdentity = quintptr;

// The seven menu commands that act on document windows, one signal each. Menus post them;
// every document window listens. "Export..." and "Toggle Log Data" carry the identity of
// the target window; the other five reach every window.
class CorvaneCommands final : public QObject {
    Q_OBJECT
public:
    static CorvaneCommands& shared();

    // The notification names, for logs and tests.
    static const QString showDevicePickerName;
    static const QString showExportPanelName;
    static const QString showPlotSettingsName;
    static const QString togglePlotPauseName;
    static const QString toggleDataLoggingName;
    static const QString refreshDeviceListName;
    static const QString focusRPCSearchName;

    // Where window-directed commands go: set by the document controller.
    void setTargetWindowProvider(std::function<WindowIdentity()> provider);
    WindowIdentity targetWindow() const;

    void postShowDevicePicker() { emit showDevicePicker(); }
    void postShowExportPanel() { emit showExportPanel(targetWindow()); }
    void postShowPlotSettings() { emit showPlotSettings(); }
    void postTogglePlotPause() { emit togglePlotPause(); }
    void postToggleDataLogging() { emit toggleDataLogging(targetWindow()); }
    void postRefreshDeviceList() { emit refreshDeviceList(); }
    void postFocusRPCSearch() { emit focusRPCSearch(); }

    // A window with identity own (0 when not reported yet) acts on a command carrying target.
    static bool receivesWindowCommand(WindowIdentity target, WindowIdentity own) {
        return target == 0 || (own != 0 && own == target);
    }

signals:
    void showDevicePicker();
    void showExportPanel(WindowIdentity target);
    void showPlotSettings();
    void togglePlotPause();
    void toggleDataLogging(WindowIdentity target);
    void refreshDeviceList();
    void focusRPCSearch();

private:
    std::function<WindowIdentity()> provider_;
};
