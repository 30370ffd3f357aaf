/*
 * Fills the shared WindowParts with a factory for the device picker region. For each window it
 * builds a DevicePickerController, wires it to that window through hooks, and returns it inside a
 * DevicePicker card.
 */
#include "app/CorvaneDocument.h"
#include "app/DocumentWindow.h"
#include "app/WindowParts.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerController.h"

#include <optional>

// The application's widgets for the regions of a document window. Parts not listed here
// show the window's placeholder.
void installWindowParts() {
    WindowParts& parts = WindowParts::shared();
    parts.devicePicker = [](DocumentWindow& window) -> QWidget* {
        // The hooks capture the window by raw pointer, so they must not run once the window is
        // gone.
        DocumentWindow* w = &window;
        DevicePickerController::WindowHooks hooks;
        hooks.isLoggingEnabled = [w] { return w->isDataLoggingEnabled(); };
        hooks.setLoggingEnabled = [w](bool on) { w->setLogFromStart(on); };
        hooks.dismiss = [w] { w->setShowingDevicePicker(false); };
        const QString path = window.filePath();
        // An unsaved window (empty path) passes std::nullopt. document().value() requires the
        // window to hold a document.
        auto* controller = new DevicePickerController(
            window.bridge(), path.isEmpty() ? std::nullopt : std::optional<QString>(path),
            window.document().value().backing->temporaryPath(), hooks);
        auto* card = new DevicePicker(controller);
        // With the card as its parent, the controller is destroyed along with the card.
        controller->setParent(card);
        return card;
    };
}
