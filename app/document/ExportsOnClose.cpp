/*
 * Asks, before a window closes or the app quits, whether to stop the exports still running, naming
 * their files. runningFiles gathers the sorted file names from the bridge, and question and
 * consequence phrase the box's text from them. askToStop shows a window-modal box that rewrites
 * its text whenever the running exports change and closes itself once none remains.
 */
#include "app/document/ExportsOnClose.h"

#include "session/BridgeClient.h"
#include "widgets/WindowHold.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSize>

#include <algorithm>

namespace {

QString question(const QStringList& files) {
    QStringList quoted;
    for (const QString& file : files)
        quoted.append(QStringLiteral("\"") + file + QStringLiteral("\""));
    if (quoted.size() == 1)
        return QStringLiteral("The export to %1 is not finished.").arg(quoted.constFirst());
    // For the files a, b and c this reads "a", "b" and "c": all but the last joined by commas,
    // then "and" before the last.
    return QStringLiteral("The exports to %1 are not finished.")
        .arg(quoted.mid(0, quoted.size() - 1).join(QStringLiteral(", ")) +
             QStringLiteral(" and ") + quoted.constLast());
}

QString consequence(const QStringList& files, bool quitting) {
    const bool one = files.size() == 1;
    return QStringLiteral("%1 stops %2, and %3 not written.")
        .arg(quitting ? QStringLiteral("Quitting now") : QStringLiteral("Closing the window now"),
             one ? QStringLiteral("it") : QStringLiteral("them"),
             one ? QStringLiteral("the file is") : QStringLiteral("the files are"));
}

} // namespace

QStringList ExportsOnClose::runningFiles(const BridgeClient& bridge) {
    QStringList files;
    for (const auto& [requestId, destination] : bridge.runningExports())
        files.append(QFileInfo(destination).fileName());
    std::sort(files.begin(), files.end());
    return files;
}

bool ExportsOnClose::askToStop(QWidget* window, const BridgeClient& bridge, bool quitting) {
    QStringList files = runningFiles(bridge);
    if (files.isEmpty())
        return true;
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(question(files));
    box.setInformativeText(consequence(files, quitting));
    QPushButton* stop = box.addButton(QStringLiteral("Stop Export"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.setWindowModality(Qt::WindowModal);
    bool noneLeft = false;
    // Capturing by reference is sound because box is the connection's context: the connection ends
    // when box is destroyed at return.
    QObject::connect(&bridge, &BridgeClient::runningExportsChanged, &box, [&] {
        files = runningFiles(bridge);
        if (files.isEmpty()) {
            noneLeft = true;
            box.done(QMessageBox::Ok);
            return;
        }
        // The buttons stay where the pointer may be aiming: the box keeps its size as its text
        // shortens.
        const QSize before = box.size();
        box.setText(question(files));
        WindowHold::showNotesAgain();
        box.setFixedSize(box.sizeHint().expandedTo(before));
    });
    // The lambda reads files by reference, so the text it returns follows the list as the handler
    // above shrinks it.
    WindowHold::exec(box, [&files, quitting] { return consequence(files, quitting); });
    // If the exports all finished while the box was up, that counts as yes, since nothing is left
    // to stop.
    return noneLeft || box.clickedButton() == stop;
}
