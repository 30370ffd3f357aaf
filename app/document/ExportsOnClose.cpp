#include "app/document/ExportsOnClose.h"

#include "session/BridgeClient.h"
#include "widgets/WindowHold.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

QStringList ExportsOnClose::runningFiles(const BridgeClient& bridge) {
    QStringList files;
    for (const auto& [requestId, destination] : bridge.runningExports())
        files.append(QFileInfo(destination).fileName());
    std::sort(files.begin(), files.end());
    return files;
}

bool ExportsOnClose::askToStop(QWidget* window, const QStringList& files, bool quitting) {
    QStringList quoted;
    for (const QString& file : files)
        quoted.append(QStringLiteral("\"") + file + QStringLiteral("\""));
    const bool one = files.size() == 1;
    const QString list = one ? quoted.constFirst()
                             : quoted.mid(0, quoted.size() - 1).join(QStringLiteral(", ")) +
                                   QStringLiteral(" and ") + quoted.constLast();
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText((one ? QStringLiteral("The export to %1 is not finished.")
                     : QStringLiteral("The exports to %1 are not finished."))
                    .arg(list));
    box.setInformativeText(
        QStringLiteral("%1 stops %2, and %3 not written.")
            .arg(quitting ? QStringLiteral("Quitting now")
                          : QStringLiteral("Closing the window now"),
                 one ? QStringLiteral("it") : QStringLiteral("them"),
                 one ? QStringLiteral("the file is") : QStringLiteral("the files are")));
    QPushButton* stop = box.addButton(QStringLiteral("Stop Export"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.setWindowModality(Qt::WindowModal);
    WindowHold::exec(box);
    return box.clickedButton() == stop;
}
