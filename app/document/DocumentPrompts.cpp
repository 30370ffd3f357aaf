/*
 * Builds the message boxes a document window shows about its logged data. Both discard questions
 * go through one helper, which adds the destructive button and lets each caller add its own
 * keeping button. That keeping button is the default and the Escape answer. Every box is
 * window-modal and is run through WindowHold::exec.
 */
#include "app/document/DocumentPrompts.h"

#include "widgets/WindowHold.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// A warning whose destructive answer is "Discard Logged Data"; `keep` (the default) leaves
// the data alone. True when the user chose to discard.
bool askDiscard(QWidget* window, const QString& question, const QString& explanation,
                QPushButton* (*addKeepButton)(QMessageBox&)) {
    QMessageBox box(window);
    box.setIcon(QMessageBox::Warning);
    // Plain text, so a document name containing markup-like characters is shown literally.
    box.setTextFormat(Qt::PlainText);
    box.setText(question);
    box.setInformativeText(explanation);
    QPushButton* discard =
        box.addButton(QStringLiteral("Discard Logged Data"), QMessageBox::DestructiveRole);
    QPushButton* keep = addKeepButton(box);
    // Enter and Escape both land on keep, so only an explicit click on discard changes anything.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.setWindowModality(Qt::WindowModal);
    WindowHold::exec(box);
    // Any outcome other than the discard button, including Escape, reads as false.
    return box.clickedButton() == discard;
}

} // namespace

bool DocumentPrompts::askDiscardLoggedData(QWidget* window, const QString& documentName) {
    // The capture-less lambda converts to the function pointer askDiscard takes.
    return askDiscard(
        window,
        QStringLiteral("Stop logging and discard the data logged in \"%1\"?").arg(documentName),
        QStringLiteral("Switching logging off deletes the data logged since the document was "
                       "last saved. Save the document first to keep it."),
        [](QMessageBox& box) {
            return box.addButton(QStringLiteral("Keep Logging"), QMessageBox::RejectRole);
        });
}

bool DocumentPrompts::askReplaceLoggedData(QWidget* window, const QString& documentName) {
    // Here the keeping answer is the standard Cancel button rather than a named one.
    return askDiscard(
        window,
        QStringLiteral("Log again and discard the data logged in \"%1\"?").arg(documentName),
        QStringLiteral("A new log starts in place of the data logged since the document was "
                       "last saved. Save the document first to keep it."),
        [](QMessageBox& box) { return box.addButton(QMessageBox::Cancel); });
}

void DocumentPrompts::tellNothingToExport(QWidget* window) {
    QMessageBox box(window);
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::PlainText);
    box.setText(QStringLiteral("There is nothing to export."));
    box.setInformativeText(QStringLiteral("This document holds no logged data yet. Switch on "
                                          "Log Data while a device streams, or open a saved "
                                          "log."));
    // Only Ok is offered and nothing is returned, since there is no choice to report.
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::WindowModal);
    WindowHold::exec(box);
}
