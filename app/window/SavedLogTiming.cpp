/*
 * Reports the logged time a document window shows, taken live from the bridge, or, while the
 * document holds its file's log again, taken from the two values the bridge reported when a save
 * of this window's document last succeeded.
 */
#include "app/window/SavedLogTiming.h"

#include "app/document/DocumentController.h"
#include "app/window/DocumentWindow.h"
#include "session/BridgeClient.h"

SavedLogTiming::SavedLogTiming(DocumentWindow& window) : QObject(&window), window_(window) {
    // A window without a controller never hears of saves, so both saved values stay empty and a
    // held file log shows no time.
    if (DocumentController* controller = window.controller())
        connect(controller, &DocumentController::saveEnded, this,
                [this](const CorvaneDocument* document, bool saved) {
                    // Failed saves and saves of documents other than the one this window shows
                    // leave the saved values untouched.
                    if (saved && window_.shows(document))
                        noteSaved();
                });
}

void SavedLogTiming::noteSaved() {
    // A Save As of the file's log held again writes that log: its time stays.
    if (holdsFileLog_)
        return;
    savedElapsed_ = window_.bridge().logElapsedSeconds();
    savedReference_ = window_.bridge().logTimeReferenceStartSeconds();
}

std::optional<double> SavedLogTiming::elapsedSeconds() const {
    return holdsFileLog_ ? savedElapsed_ : window_.bridge().logElapsedSeconds();
}

std::optional<double> SavedLogTiming::timeReferenceStartSeconds() const {
    return holdsFileLog_ ? savedReference_ : window_.bridge().logTimeReferenceStartSeconds();
}
