#pragma once

#include <QObject>

#include <optional>

class DocumentWindow;

// The logged time of what a document holds, as its status bar shows it. While the window logs
// or inspects, the core tells it. Once logging is switched off in a saved document, the document
// holds its file's log again, which the core knows nothing of: its time is the one the core told
// as that log was saved (none when no save of this window's recording is known).
class SavedLogTiming final : public QObject {
    Q_OBJECT
public:
    explicit SavedLogTiming(DocumentWindow& window);

    // The document holds its file's log again (logging switched off), or a log of the core's.
    void setHoldsFileLog(bool holds) { holdsFileLog_ = holds; }

    std::optional<double> elapsedSeconds() const;
    std::optional<double> timeReferenceStartSeconds() const;

private:
    // A save of the document ended: what it wrote is the core's log as far as told now.
    void noteSaved();

    DocumentWindow& window_;
    bool holdsFileLog_ = false;
    std::optional<double> savedElapsed_;
    std::optional<double> savedReference_;
};
