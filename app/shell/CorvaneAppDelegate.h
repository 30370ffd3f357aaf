#pragma once

#include <QObject>

class DeferredScheduler;
class DocumentController;

// Starts the application's documents: it first offers back what runs that ended without
// closing their windows left unsaved (each recording in a window of its own), and opens one
// untitled document when the application was started without any: 600 ms after launch, if no
// document is open by then. Scheduled at most once per run.
class CorvaneAppDelegate final : public QObject {
    Q_OBJECT
public:
    CorvaneAppDelegate(DocumentController& documents, DeferredScheduler& scheduler,
                       QObject* parent = nullptr);

    void applicationDidFinishLaunching();
    bool applicationShouldOpenUntitledFile() const { return true; }
    // The desktop asks for an untitled document (for example on reactivation).
    bool applicationOpenUntitledFile() {
        scheduleUntitledDocumentFallback();
        return true;
    }
    void scheduleUntitledDocumentFallback();
    // Opens the recordings that runs no longer alive left unsaved; removes what else they left.
    void offerLeftRecordings();

    bool didScheduleStartupDocument() const { return didScheduleStartupDocument_; }
    bool didRequestStartupDocument() const { return didRequestStartupDocument_; }

private:
    DocumentController& documents_;
    DeferredScheduler& scheduler_;
    bool didScheduleStartupDocument_ = false;
    bool didRequestStartupDocument_ = false;
};
