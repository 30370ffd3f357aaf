/*
 * Defines the seven notification names and the one shared command hub. targetWindow asks the
 * provider set by setTargetWindowProvider and returns 0 until one is set, which means the command
 * reaches every window.
 */
#include "app/document/CorvaneCommands.h"

const QString CorvaneCommands::showDevicePickerName = QStringLiteral("CorvaneShowDevicePicker");
const QString CorvaneCommands::showExportPanelName = QStringLiteral("CorvaneShowExportPanel");
const QString CorvaneCommands::showPlotSettingsName = QStringLiteral("CorvaneShowPlotSettings");
const QString CorvaneCommands::togglePlotPauseName = QStringLiteral("CorvaneTogglePlotPause");
const QString CorvaneCommands::toggleDataLoggingName = QStringLiteral("CorvaneToggleDataLogging");
const QString CorvaneCommands::refreshDeviceListName = QStringLiteral("CorvaneRefreshDeviceList");
const QString CorvaneCommands::focusRPCSearchName = QStringLiteral("CorvaneFocusRPCSearch");

// A function-local static, built on first use and shared for the rest of the run.
CorvaneCommands& CorvaneCommands::shared() {
    static CorvaneCommands commands;
    return commands;
}

void CorvaneCommands::setTargetWindowProvider(std::function<WindowIdentity()> provider) {
    provider_ = std::move(provider);
}

WindowIdentity CorvaneCommands::targetWindow() const {
    return provider_ ? provider_() : 0;
}
