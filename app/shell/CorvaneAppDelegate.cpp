/*
 * Decides the first documents of a run: at launch it opens the recordings earlier runs left
 * unsaved, then schedules one check that opens an untitled document 600 ms later if none is open
 * by then.
 */
#include "app/shell/CorvaneAppDelegate.h"

#include "app/document/DocumentController.h"
#include "app/document/LogStorage.h"
#include "core/DeferredScheduler.h"

#include <QPointer>

#include <chrono>

CorvaneAppDelegate::CorvaneAppDelegate(DocumentController& documents, DeferredScheduler& scheduler,
                                       QObject* parent)
    : QObject(parent), documents_(documents), scheduler_(scheduler) {}

void CorvaneAppDelegate::applicationDidFinishLaunching() {
    offerLeftRecordings();
    scheduleUntitledDocumentFallback();
}

void CorvaneAppDelegate::offerLeftRecordings() {
    for (const QString& path : LogStorage::takeOverLeftRecordings())
        documents_.openRecoveredRecording(path);
}

void CorvaneAppDelegate::scheduleUntitledDocumentFallback() {
    if (didScheduleStartupDocument_)
        return;
    // Later calls, such as a request on reactivation, leave the single scheduled check as it is.
    didScheduleStartupDocument_ = true;
    // If the delegate is destroyed before the delay ends, the callback does nothing.
    QPointer<CorvaneAppDelegate> self(this);
    scheduler_.schedule(std::chrono::milliseconds(600), [self]() {
        if (!self || self->didRequestStartupDocument_)
            return;
        // Recovered recordings and documents opened meanwhile count, so the untitled one is not
        // opened.
        if (!self->documents_.documents().empty())
            return;
        self->didRequestStartupDocument_ = true;
        self->documents_.newDocument();
    });
}
