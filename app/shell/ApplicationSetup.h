#pragma once

class DocumentController;

// What the corvane program sets up before its first window: the theme, the window's parts,
// the plot's drawing threads, the clearing of dragged-out plot files that earlier runs left,
// document windows for the controller's documents, and menu commands aimed at the front
// document window. Tools and tests that drive the real application call it too.
void setUpDocumentWindows(DocumentController& documents);

// A request to end the process (SIGTERM at logout, SIGINT, SIGHUP) closes every window as Quit
// would, without questions, keeps the unsaved recordings for the next start, and quits.
void quitOnTerminationRequests(DocumentController& documents);

// Undoes the command routing of setUpDocumentWindows, for a controller that goes away before
// the process ends.
void tearDownDocumentWindows();
