#pragma once

#include <QString>

#include <functional>
#include <optional>

class BridgeClient;
class DocumentWindow;
class QWidget;
struct RpcInfo;
struct RPCSliderConfiguration;

// What a capture pane is built with (the window's pane, and the capture pop-out).
struct CapturePaneSpec {
    QString rpcID;
    std::function<bool()> isAutoEnabled;
    std::function<void(bool)> setAutoEnabled;
    bool alwaysShowsRail = false;
    std::optional<int> maximumHeight;
    std::function<void(const RpcInfo&)> onTrigger;
    std::function<void()> onPopOut; // empty: no "Window" button
    std::function<void()> onClose;  // empty: no close button
};

// The regions of a document window that other parts of the application fill. The window
// asks these factories for its widgets and shows a quiet placeholder for any that is not
// set. Factories receive the window (its BridgeClient, its slider list and capture state,
// its pop-out openers and signals are public) and return a widget the window then owns.
//
// installWindowParts() (WindowPartsInstall.cpp) fills them at program start.
struct WindowParts {
    // The device picker card shown over the dimmed window.
    std::function<QWidget*(DocumentWindow&)> devicePicker;
    // The stream column (stream sidebar with the settings sections).
    std::function<QWidget*(DocumentWindow&)> streamSidebar;
    // The log view inside the log slide-over.
    std::function<QWidget*(DocumentWindow&)> logPane;
    // The slider tray bound to DocumentWindow::rpcSliders() / setRpcSliders().
    std::function<QWidget*(DocumentWindow&)> sliderTray;
    // The capture pane (the window's, and the capture pop-out's content).
    std::function<QWidget*(BridgeClient&, const CapturePaneSpec&)> capturePane;
    // One slider row working on its own copy of the configuration (the slider pop-out).
    std::function<QWidget*(BridgeClient&, const RPCSliderConfiguration&)> sliderPopoutRow;
    // The preferences sheet; the window shows it window-modal.
    std::function<QWidget*(DocumentWindow&)> preferences;
    // The control of the first stop of the window's Tab round that can take the focus now.
    std::function<QWidget*(DocumentWindow&)> firstStop;

    static WindowParts& shared();
};

// Fills WindowParts::shared() with the application's widgets.
void installWindowParts();
