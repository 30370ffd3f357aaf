#pragma once

#include <QStringList>

class BridgeClient;
class QWidget;

// Closing a window (Ctrl+W, its close button, Quit) ends its session, which stops the exports
// of its log that are still running; a stopped export writes no file. So the window asks
// first: "Stop Export" closes it, Cancel keeps it open and the exports running.
namespace ExportsOnClose {

// The names of the files still being exported, sorted.
QStringList runningFiles(const BridgeClient& bridge);
// True when the user chose to stop the exports of `files`.
bool askToStop(QWidget* window, const QStringList& files, bool quitting);

} // namespace ExportsOnClose
