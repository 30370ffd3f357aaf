/*
 * Window-modal questions and notices about a document's logged data, each showing the document
 * name as plain text. Both questions make the keep or cancel button the default and the Escape
 * button. They return true only when the destructive "Discard Logged Data" button was clicked, so
 * Escape or closing the box keeps the data.
 */
#include "app/DocumentPrompts.h"

#include <QMessageBox>
#include <QPushButton>

bool DocumentPrompts::askDiscardLoggedData(QWidget* window, const QString& documentName) {
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(
        QStringLiteral("Stop logging and discard the data logged in \"%1\"?").arg(documentName));
    box.setInformativeText(QStringLiteral("Switching logging off deletes the data logged since "
                                          "the document was last saved. Save the document "
                                          "first to keep it."));
    QPushButton* discard =
        box.addButton(QStringLiteral("Discard Logged Data"), QMessageBox::DestructiveRole);
    // RejectRole together with setEscapeButton makes Escape and the title-bar close choose
    // keeping, never discarding.
    QPushButton* keep = box.addButton(QStringLiteral("Keep Logging"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    // Compares against the discard button itself rather than a role, so any other way out gives
    // false.
    return box.clickedButton() == discard;
}

bool DocumentPrompts::askReplaceLoggedData(QWidget* window, const QString& documentName) {
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(
        QStringLiteral("Log again and discard the data logged in \"%1\"?").arg(documentName));
    box.setInformativeText(QStringLiteral("Logging stopped because the log could not be "
                                          "written. Logging again starts a new log in place of "
                                          "the data logged since the document was last saved. "
                                          "Save the document first to keep it."));
    QPushButton* discard =
        box.addButton(QStringLiteral("Discard Logged Data"), QMessageBox::DestructiveRole);
    // A standard Cancel button, so the platform's own label and shortcut apply. It is also the
    // default button, so Return does not discard.
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    return box.clickedButton() == discard;
}

// A notice only: it has a single OK button and returns nothing.
void DocumentPrompts::tellNothingToExport(QWidget* window) {
    QMessageBox box(window);
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::PlainText);
    box.setText(QStringLiteral("There is nothing to export."));
    box.setInformativeText(QStringLiteral("This document holds no logged data yet. Switch on "
                                          "Log Data while a device streams, or open a saved "
                                          "log."));
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}
