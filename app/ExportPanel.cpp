/*
 * A file panel that refuses to accept a name holding a quotation mark and stays open instead.
 */
#include "app/ExportPanel.h"

#include <QLineEdit>
#include <QMessageBox>

ExportPanel::ExportPanel(QWidget* parent, const QString& caption, const QString& path)
    : QFileDialog(parent, caption, path) {}

void ExportPanel::accept() {
    // The check runs only when a child line edit named "fileNameEdit" is found. Without it, the
    // name is accepted unchecked.
    const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name && name->text().contains(QLatin1Char('"'))) {
        refuseQuotationMark();
        return;
    }
    QFileDialog::accept();
}

void ExportPanel::refuseQuotationMark() {
    // Opened without blocking and deleted on close. accept has already returned, so the panel is
    // still there for another name.
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("An export name cannot contain a quotation mark (\")."));
    box->setInformativeText(QStringLiteral("Choose a name without one."));
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}
