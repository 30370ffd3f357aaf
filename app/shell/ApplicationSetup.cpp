#include "app/shell/ApplicationSetup.h"

#include "app/appearance/Theme.h"
#include "app/document/CorvaneCommands.h"
#include "app/document/DocumentController.h"
#include "app/shell/TerminationRequests.h"
#include "app/window/DocumentWindow.h"
#include "app/window/WindowParts.h"
#include "plot/PlotDragFiles.h"
#include "plot/PlotRasterPool.h"
#include "session/BridgeClient.h"

#include <QCoreApplication>

void setUpDocumentWindows(DocumentController& documents) {
    Theme::shared().install();
    installWindowParts();
    PlotRasterPool::limitThreads();
    PlotDragFiles::sweepLeftoversInBackground();
    documents.setWindowFactory([&documents](CorvaneDocument* document) -> QWidget* {
        DocumentWindow::Options options;
        options.controller = &documents;
        return new DocumentWindow(document, std::move(options));
    });
    CorvaneCommands::shared().setTargetWindowProvider(
        [&documents] { return documents.commandTargetWindow(); });
}

void quitOnTerminationRequests(DocumentController& documents) {
    auto* requests = new TerminationRequests(&documents);
    QObject::connect(requests, &TerminationRequests::requested, &documents,
                     [&documents] { documents.closeAllWindowsKeepingRecordings(); });
    // Once every window has closed: a window whose question's or panel's loop was still running
    // closes only after it has returned, which an end of every loop at once would not let happen.
    QObject::connect(&documents, &DocumentController::runEnded, &documents,
                     [] { QCoreApplication::quit(); });
}

void tearDownDocumentWindows() {
    CorvaneCommands::shared().setTargetWindowProvider({});
}
