/*
 * Builds a save panel that starts at a placed suggested path, records the folder of each selected
 * file for later panels, and intercepts accept to refuse names holding a quotation mark with a
 * window-modal warning, leaving the panel open.
 */
#include "app/document/SavePanel.h"

#include "app/document/PanelFolder.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

namespace {

// A bare suggested name goes into the panels' start folder, not the current directory.
QString placed(const QString& path) {
    // For example, a suggested run.vyr becomes run.vyr inside the start folder, while an absolute
    // path is kept as given.
    return QFileInfo(path).isRelative() ? PanelFolder::startPath(path) : path;
}

} // namespace

SavePanel::SavePanel(QWidget* parent, const QString& caption, const QString& path, QString refusal)
    : FilePanel(parent, caption, placed(path)), refusal_(std::move(refusal)) {
    setAcceptMode(QFileDialog::AcceptSave);
    connect(this, &QFileDialog::fileSelected, this, &PanelFolder::remember);
    // A suggestion the panel would refuse is offered without its quotation marks.
    if (const QString suggested = QFileInfo(path).fileName(); suggested.contains(QLatin1Char('"')))
        selectFile(QString(suggested).remove(QLatin1Char('"')));
}

void SavePanel::accept() {
    // The name field is found by its object name; if it is absent, the check is skipped and accept
    // goes ahead.
    const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name && name->text().contains(QLatin1Char('"'))) {
        refuseQuotationMark();
        return;
    }
    QFileDialog::accept();
}

void SavePanel::refuseQuotationMark() {
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(refusal_);
    box->setInformativeText(QStringLiteral("Choose a name without one."));
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}
