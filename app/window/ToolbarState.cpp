/*
 * Builds every toolbar control's title, symbol, enabled state, help text and check from one
 * ToolbarInputs snapshot, keeping no state between calls. The Connect button's mode and the Log
 * toggle's value come from the two static helpers, so callers that use them alone get the same
 * answers.
 */
#include "app/window/ToolbarState.h"

#include "widgets/SymbolIcons.h"

#include <QStringList>

bool ToolbarState::shouldConnectButtonDisconnect(bool isInspectionMode,
                                                 const QString& statusState) {
    // Inspecting a saved log always shows Connect, whatever the status word says.
    if (isInspectionMode)
        return false;
    static const QStringList connected = {
        QStringLiteral("connecting"), QStringLiteral("connected"), QStringLiteral("discovering"),
        QStringLiteral("metadata"),   QStringLiteral("logging"),   QStringLiteral("streaming")};
    // Matching is exact and case-sensitive: "Connected", "error" or an empty status gives Connect.
    return connected.contains(statusState, Qt::CaseSensitive);
}

ToolbarState ToolbarState::compute(const ToolbarInputs& in) {
    ToolbarState s;
    s.addGraph.title = QStringLiteral("Add Graph");
    s.addGraph.icon = "plus"_symbol;
    // With maximumPlotPanes at 5, four panes leave the button enabled with "Add another graph";
    // five or more disable it, and help reads "Maximum of 5 graphs".
    s.addGraph.enabled = in.plotPaneCount < maximumPlotPanes;
    s.addGraph.help = in.plotPaneCount > maximumPlotPanes - 1
                          ? QStringLiteral("Maximum of %1 graphs").arg(maximumPlotPanes)
                          : QStringLiteral("Add another graph");

    s.pause.title = in.isPlotPaused ? QStringLiteral("Resume") : QStringLiteral("Pause");
    s.pause.icon = in.isPlotPaused ? "play.fill"_symbol : "pause.fill"_symbol;
    // Pause is disabled while inspecting, and its help names the inspection ahead of the paused
    // state.
    s.pause.enabled = !in.isInspectionMode;
    s.pause.help = in.isInspectionMode ? QStringLiteral("Inspecting a saved log")
                   : in.isPlotPaused   ? QStringLiteral("Resume live plot updates")
                                       : QStringLiteral("Pause plot updates");

    s.logData.title = QStringLiteral("Log Data");
    s.logData.icon = "circle.fill"_symbol;
    s.logData.enabled = in.canControlDataLogging;
    s.logData.checked = in.isDataLoggingEnabled;
    s.logData.help = in.isDataLoggingEnabled
                         ? QStringLiteral("Stop data logging and remove the .vyr log")
                         : QStringLiteral("Start data logging");

    s.connectDisconnects = shouldConnectButtonDisconnect(in.isInspectionMode, in.statusState);
    s.connect.title = QStringLiteral("Connect");
    s.connect.icon = "cable.connector"_symbol;
    // Connect is disabled while inspecting, where connectDisconnects is also false.
    s.connect.enabled = !in.isInspectionMode;
    s.connect.help = s.connectDisconnects ? QStringLiteral("Disconnect from the current device")
                                          : QStringLiteral("Connect to a Corvane device");

    s.settings.title = QStringLiteral("Settings");
    s.settings.icon = "gearshape"_symbol;
    // Settings keeps the default enabled state and is never checked.
    s.settings.help = QStringLiteral("Show settings");

    // Distraction-free mode forces the Log toggle off, its help to "Show", and its value to "Not
    // selected", even while showLogPanel is set.
    const bool selection = logInspectorSelection(in.distractionFree, in.showLogPanel);
    s.log.title = QStringLiteral("Log");
    s.log.icon = "text.alignleft"_symbol;
    s.log.checked = selection;
    s.log.help =
        selection ? QStringLiteral("Hide log slide-over") : QStringLiteral("Show log slide-over");
    s.logAccessibilityValue =
        selection ? QStringLiteral("Selected") : QStringLiteral("Not selected");
    return s;
}
