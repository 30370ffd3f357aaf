#pragma once

class CorvaneCommands;
class DocumentController;
class DocumentWindow;
class QWidget;

// The menu bar of a document window: File (New, Open..., Save, Save As..., Close,
// Export..., Quit), Device, View and Plot. Menu items post the window commands or switch
// the shared user defaults; none is ever disabled. Their keys win over a focused widget's.
namespace WindowMenus {
void install(DocumentWindow& window, DocumentController* controller, CorvaneCommands& commands);

// Which of a document window's menu keys another window of its own answers.
enum class LentKeys {
    // A pop-out: every key but Close (it closes the pop-out itself), each acting as if pressed
    // in the document window, so window commands reach that document window.
    allButClose,
    // A sheet: only the application's own keys (New, Open..., Quit, Settings...).
    applicationWide,
    // A panel that blocks the window while it works (a save's): the application's own keys,
    // Close, which closes the document window, and Export, whose panel follows the save.
    applicationWideAndClose,
};
// Gives `window` (a window without a menu bar) the keys of `owner`'s menu items; they win over
// its focused widget as they do in the document window.
void lendKeys(DocumentWindow& owner, QWidget& window, LentKeys keys);
} // namespace WindowMenus
