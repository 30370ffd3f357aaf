#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Where the documents' log files live. Every run of the application keeps its files in
// folders of its own ("Corvane-run-<UUID>"), each holding a lock that the run holds for as
// long as it lives, so a folder whose lock nobody holds was left by a run that ended without
// closing its windows (killed, crashed, the power gone):
// - recordings, the files new documents log into, live under "Recordings" in the user's data
//   folder, which outlasts a reboot (the temporary folder may be emptied at boot);
// - copies of saved logs, which the windows inspect, live in the temporary folder.
namespace LogStorage {

// A new file name for a recording of this run, or for a copy of a saved log; this run's
// folder is made (and locked) on first use. Thread-safe.
QString newRecordingPath();
QString newCopyPath();

// Takes over what runs that are gone left behind, never touching a live run's files: their
// recordings holding data move into this run's folder and are returned, oldest first; empty
// recordings and copies of saved logs are removed.
QStringList takeOverLeftRecordings();

// A log file's state as a short text: which file it is, its size and its last change. Any write
// to the file changes it. Empty when there is no file.
QByteArray stamp(const QString& path);
QByteArray stamp(int fd);

// A recording whose bytes a document file holds as they are (saved into it, or copied back from
// it) is no unsaved recording: marked with its stamp then, a run that is gone leaves nothing
// to offer back as long as the file was not changed since. The mark goes with clearSaved() (on
// a thread of its own, after `first`: see FileRelease::remove), and is outdated by any write
// (more logged, a new log started over it).
void markSaved(const QString& path, const QByteArray& stampOfSavedBytes);
void clearSaved(const QString& path, std::function<void()> first = {});

// The folders the two kinds of file live in (one folder per run inside each).
QString recordingsRoot();
QString copiesRoot();

} // namespace LogStorage
