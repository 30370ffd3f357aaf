#include "widgets/SubmittingField.h"

#include <QKeyEvent>

void SubmittingField::keyPressEvent(QKeyEvent* event) {
    QLineEdit::keyPressEvent(event);
    // The line edit submits and then leaves Return to its parents, where a dialog presses its
    // default button; the key was the field's.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}
