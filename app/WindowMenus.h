#pragma once

class CorvaneCommands;
class DocumentController;
class DocumentWindow;

// The menu bar of a document window: File (New, Open..., Save, Save As..., Close,
// Export..., Quit), Device, View and Plot. Menu items post the window commands or switch
// the shared user defaults; none is ever disabled. Their keys win over a focused widget's.
namespace WindowMenus {
void install(DocumentWindow& window, DocumentController* controller, CorvaneCommands& commands);
} // namespace WindowMenus
