#include "settings/SettingFieldText.h"

#include "settings/ReturnCaret.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace {

// Keys that only qualify another key: holding them does nothing in the field.
bool isModifierKey(int key) {
    return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr ||
           key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L ||
           key == Qt::Key_Hyper_R;
}

} // namespace

SettingFieldText::SettingFieldText(QLineEdit* field, ReturnCaret* returnCaret)
    : QObject(field), field_(field), returnCaret_(returnCaret) {
    field->installEventFilter(this);
    // Typing, pasting, deleting, cutting: the user's own edit of the text.
    connect(field, &QLineEdit::textEdited, this, [this] {
        kind_ = Kind::draft;
        touched_ = true;
    });
}

bool SettingFieldText::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        // Also the keys that only move the caret or select; a step or Return that the key
        // turns out to be starts afresh from it.
        if (!isModifierKey(static_cast<QKeyEvent*>(event)->key()))
            touched_ = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Drop:
        touched_ = true;
        break;
    case QEvent::InputMethod:
        if (!static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
            touched_ = true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool SettingFieldText::focusedInWindow() const {
    // Also while another window is in front: the field gets the focus back with it.
    return field_->hasFocus() || (field_->window() && field_->window()->focusWidget() == field_);
}

void SettingFieldText::offer(const QString& shown, const std::optional<QString>& exact) {
    picture_ = shown;
    exact_ = exact;
    if (kind_ == Kind::draft)
        return; // what the user typed is never overwritten
    if (lastWrite_ != LastWrite::none && touched_)
        return; // nor what the user did since the field's write
    switch (lastWrite_) {
    case LastWrite::stepped:
        // A step the device took keeps its form ("1e3"); one it refused shows the device's
        // value again, the caret kept on the stepped digit.
        if (refused_)
            place(Selection::caret);
        return;
    case LastWrite::returned:
        place(Selection::answer);
        return;
    case LastWrite::none:
        place(Selection::all);
        return;
    }
}

void SettingFieldText::refused() {
    if (lastWrite_ == LastWrite::stepped && !touched_)
        refused_ = true;
}

std::optional<QString> SettingFieldText::commit() {
    std::optional<QString> text;
    if (kind_ == Kind::picture) {
        text = shownExact_;
    } else {
        text = field_->text();
        kind_ = Kind::sent;
    }
    lastWrite_ = LastWrite::returned;
    touched_ = false;
    refused_ = false;
    // Typing straight after Return replaces the text: at once, not only when an answer or the
    // value shown early rewrites it (none does when Return sends the value the device holds).
    if (focusedInWindow())
        returnCaret_->selectAnswer();
    return text;
}

void SettingFieldText::stepped() {
    kind_ = Kind::stepped;
    lastWrite_ = LastWrite::stepped;
    touched_ = false;
    refused_ = false;
}

std::optional<QString> SettingFieldText::endEditing() {
    lastWrite_ = LastWrite::none;
    touched_ = false;
    refused_ = false;
    if (kind_ == Kind::draft && field_->text() != picture_) {
        kind_ = Kind::sent; // its answer brings the picture
        return field_->text();
    }
    place(Selection::all);
    return std::nullopt;
}

void SettingFieldText::discard() {
    lastWrite_ = LastWrite::none;
    touched_ = false;
    refused_ = false;
    place(Selection::all);
}

void SettingFieldText::takeOver(const SettingFieldText& twin) {
    if (field_->text() != twin.field_->text()) {
        field_->setText(twin.field_->text());
        field_->setCursorPosition(twin.field_->cursorPosition());
    }
    picture_ = twin.picture_;
    exact_ = twin.exact_;
    shownExact_ = twin.shownExact_;
    kind_ = twin.kind_;
    lastWrite_ = twin.lastWrite_;
    touched_ = twin.touched_;
    refused_ = twin.refused_;
}

void SettingFieldText::place(Selection selection) {
    kind_ = Kind::picture;
    shownExact_ = exact_;
    const bool focused = focusedInWindow();
    if (field_->text() != picture_) {
        const int caret = field_->cursorPosition();
        field_->setText(picture_);
        if (selection == Selection::caret)
            field_->setCursorPosition(std::min(caret, int(picture_.size())));
        else if (focused && selection == Selection::answer)
            returnCaret_->selectAnswer();
        else if (focused)
            field_->selectAll(); // typing replaces the value shown
        return;
    }
    // The answer to Return leaves the text selected also when it reads as what was typed.
    if (focused && selection == Selection::answer)
        returnCaret_->selectAnswer();
}
