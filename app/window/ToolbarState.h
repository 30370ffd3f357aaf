#pragma once

#include <QString>

// What the window toolbar shows, computed afresh from the session and the window.
struct ToolbarInputs {
    int plotPaneCount = 0;
    bool isPlotPaused = false;
    bool isInspectionMode = false;
    QString statusState;
    bool isDataLoggingEnabled = false;
    bool canControlDataLogging = true;
    bool distractionFree = false;
    bool showLogPanel = false;
};

struct ToolbarControlState {
    QString title;
    QString icon;
    bool enabled = true;
    QString help;
    bool checked = false; // toggles only
};

struct ToolbarState {
    static constexpr int maximumPlotPanes = 5;

    ToolbarControlState addGraph;
    ToolbarControlState pause;
    ToolbarControlState logData;
    ToolbarControlState connect;
    ToolbarControlState settings;
    ToolbarControlState log;
    QString logAccessibilityValue;
    bool connectDisconnects = false;

    static ToolbarState compute(const ToolbarInputs& in);
    // Disconnect mode: not inspecting and the state is one of the six connected words.
    static bool shouldConnectButtonDisconnect(bool isInspectionMode, const QString& statusState);
    // The Log toggle's value: off while distraction-free.
    static bool logInspectorSelection(bool distractionFree, bool showLogPanel) {
        return !distractionFree && showLogPanel;
    }
};
