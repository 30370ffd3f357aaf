/*
 * Decides whether a new log may replace the document's recording: only a modified document whose
 * backing holds data puts the question, through confirmReplace, which the constructor points at
 * the window's replace prompt.
 */
#include "app/window/RecordingGuard.h"

#include "app/document/CorvaneDocument.h"
#include "app/document/DocumentPrompts.h"
#include "app/window/DocumentWindow.h"

RecordingGuard::RecordingGuard(DocumentWindow& window) : window_(window) {
    confirmReplace = [this] {
        return DocumentPrompts::askReplaceLoggedData(window_.dialogParent(),
                                                     window_.document().displayName());
    };
}

bool RecordingGuard::mayStartNewLog() const {
    const CorvaneDocument& document = window_.document();
    const bool unsaved = document.isModified() && document.value().backing->holdsData();
    // An empty confirmReplace lets the new log start without asking, as an unsaved recording would
    // otherwise need.
    return !unsaved || !confirmReplace || confirmReplace();
}
