/*
 * Starts the application: names it for the desktop, installs the theme and window parts, has the
 * document controller build a DocumentWindow for each document and point the shared commands at
 * its target window, opens the ".vyr" files named on the command line, then runs the event loop.
 */
#include "app/CorvaneAppDelegate.h"
#include "app/CorvaneCommands.h"
#include "app/DocumentController.h"
#include "app/DocumentWindow.h"
#include "app/Theme.h"
#include "app/WindowParts.h"
#include "core/DeferredScheduler.h"
#include "session/BridgeClient.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setDesktopFileName(QStringLiteral("com.corvane.Corvane"));

    Theme::shared().install();
    installWindowParts();

    DocumentController documents;
    // The lambda holds documents by reference, which stays valid because documents lives in main
    // until exec() returns.
    documents.setWindowFactory([&documents](CorvaneDocument* document) -> QWidget* {
        DocumentWindow::Options options;
        options.controller = &documents;
        return new DocumentWindow(document, std::move(options));
    });
    CorvaneCommands::shared().setTargetWindowProvider(
        [&documents] { return documents.commandTargetWindow(); });

    CorvaneAppDelegate delegate(documents, DeferredScheduler::main());
    // The desktop passes the log documents to open (Exec=corvane %F).
    const QStringList arguments = QApplication::arguments().mid(1);
    // Only arguments whose suffix is "vyr" in any letter case (e.g. "Run.VYR") are opened; any
    // other argument is skipped without a message.
    for (const QString& path : arguments)
        if (QFileInfo(path).suffix().compare(QStringLiteral("vyr"), Qt::CaseInsensitive) == 0)
            documents.openDocument(path);
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
