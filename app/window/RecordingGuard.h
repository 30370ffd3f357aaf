#pragma once

#include <functional>

class DocumentWindow;

// The one question before a new log replaces the document's recording. Every log the core
// starts in the document's temporary log file starts the file afresh, so every way of starting
// one asks here first: logging switched on (the Log toggle, "Toggle Log Data", the picker's
// "Log data from start") and a connection that logs from its start (the picker's Connect, a
// double click on a row, Return in the picker), to the same device or another, after a
// Disconnect or after a device stopped sending. The recording is at stake while the file holds
// data that is not saved.
class RecordingGuard {
public:
    explicit RecordingGuard(DocumentWindow& window);

    // True when a new log may start: nothing unsaved is in the file, or the user chose to
    // discard it. False leaves everything as it is.
    bool mayStartNewLog() const;

    // Puts the question; true discards the recording. Tests replace it.
    std::function<bool()> confirmReplace;

private:
    DocumentWindow& window_;
};
