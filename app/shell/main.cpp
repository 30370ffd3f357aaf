#include "app/document/DocumentController.h"
#include "app/shell/ApplicationSetup.h"
#include "app/shell/CorvaneAppDelegate.h"
#include "core/BackgroundWork.h"
#include "core/DeferredScheduler.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setDesktopFileName(QStringLiteral("com.corvane.Corvane"));

    DocumentController documents;
    setUpDocumentWindows(documents);
    quitOnTerminationRequests(documents);

    CorvaneAppDelegate delegate(documents, DeferredScheduler::main());
    // The desktop passes the log documents to open (Exec=corvane %F).
    const QStringList arguments = QApplication::arguments().mid(1);
    for (const QString& path : arguments)
        if (QFileInfo(path).suffix().compare(QStringLiteral("vyr"), Qt::CaseInsensitive) == 0)
            documents.openDocument(path);
    delegate.applicationDidFinishLaunching();
    const int status = QApplication::exec();
    // The windows are gone by now; what they left to end in the background (their core
    // runtimes' release, stopped copies, removed logs) ends before the application does.
    BackgroundWork::waitForAll();
    return status;
}
