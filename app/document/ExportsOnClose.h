#pragma once

#include <QStringList>

class BridgeClient;
class QWidget;

// Closing a window (Ctrl+W, its close button, Quit) ends its session, which stops the exports
// of its log that are still running; a stopped export writes no file. So the window asks
// first: "Stop Export" closes it, Cancel keeps it open and the exports running. The question
// follows the exports while it is up: it names those still running, and goes once none runs,
// the window then closing with nothing to stop.
namespace ExportsOnClose {

// The names of the files still being exported, sorted.
QStringList runningFiles(const BridgeClient& bridge);
// True when none of `bridge`'s exports runs any more, or the user chose to stop them.
bool askToStop(QWidget* window, const BridgeClient& bridge, bool quitting);

} // namespace ExportsOnClose
