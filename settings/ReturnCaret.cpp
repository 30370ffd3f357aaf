#include "settings/ReturnCaret.h"

#include <QLineEdit>

#include <algorithm>

ReturnCaret::ReturnCaret(QLineEdit* field) : QObject(field), field_(field) {
    // Any change of the selection or the text made after the answer's selection (a click, an
    // arrow that moves the caret, typing) ends what Return remembered.
    const auto touched = [this] {
        if (!selecting_ && standing_)
            forget();
    };
    connect(field, &QLineEdit::selectionChanged, this, touched);
    connect(field, &QLineEdit::cursorPositionChanged, this, touched);
    connect(field, &QLineEdit::textChanged, this, touched);
    connect(field, &QLineEdit::textEdited, this, [this] { forget(); });
}

void ReturnCaret::remember() {
    caret_ = field_->hasSelectedText() ? field_->selectionStart() : field_->cursorPosition();
    standing_ = false;
}

void ReturnCaret::selectAnswer() {
    selecting_ = true;
    field_->selectAll();
    selecting_ = false;
    standing_ = caret_.has_value();
}

int ReturnCaret::stepPosition() const {
    const int length = int(field_->text().size());
    if (standing_ && caret_ && field_->selectedText() == field_->text())
        return std::clamp(*caret_, 0, length);
    return std::clamp(
        field_->hasSelectedText() ? field_->selectionStart() : field_->cursorPosition(), 0, length);
}

void ReturnCaret::forget() {
    caret_.reset();
    standing_ = false;
}
