#include "settings/SteppableRPCField.h"

#include "settings/RPCNumericStepper.h"

#include <QKeyEvent>
#include <QTextBoundaryFinder>

namespace TextPositions {

std::optional<int> characterIndex(const QString& text, int utf16Position) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int index = 0;
    if (utf16Position == 0)
        return 0;
    while (finder.toNextBoundary() != -1) {
        ++index;
        if (finder.position() == utf16Position)
            return index;
        if (finder.position() > utf16Position)
            return std::nullopt;
    }
    return std::nullopt;
}

int utf16Position(const QString& text, int characterIndex) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int index = 0;
    int position = 0;
    while (index < characterIndex && finder.toNextBoundary() != -1) {
        position = int(finder.position());
        ++index;
    }
    return position;
}

} // namespace TextPositions

SteppableRPCField::SteppableRPCField(RpcFocusBinding* focus, RpcFocusField focusTag,
                                     DeferredScheduler& scheduler, QWidget* parent)
    : QLineEdit(parent), focus_(focus), focusTag_(std::move(focusTag)), scheduler_(scheduler) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFixedWidth(128);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onTextEdited)
            onTextEdited(text);
    });
    if (focus_) {
        connect(focus_, &RpcFocusBinding::changed, this, [this] { followFocusValue(); });
    }
}

void SteppableRPCField::setBoundText(const QString& text) {
    if (!hasFocus() && this->text() != text)
        setText(text);
    followFocusValue();
}

void SteppableRPCField::followFocusValue() {
    if (!focus_ || !focus_->holds(focusTag_) || hasFocus())
        return;
    QPointer<SteppableRPCField> self(this);
    scheduler_.post([self] {
        if (!self || self->hasFocus() || !self->focus_ || !self->focus_->holds(self->focusTag_))
            return;
        if (self->window() && self->isEnabled())
            self->setFocus(Qt::OtherFocusReason);
    });
}

void SteppableRPCField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (focus_ && !focus_->holds(focusTag_))
        focus_->setValue(focusTag_);
}

void SteppableRPCField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!focusLossEndsEditing(event->reason()))
        return; // the window keeps its focus value; nothing is written
    QPointer<RpcFocusBinding> focus = focus_;
    const RpcFocusField tag = focusTag_;
    scheduler_.post([focus, tag] {
        if (focus && focus->holds(tag))
            focus->setValue(std::nullopt);
    });
}

bool SteppableRPCField::step(int direction) {
    if (!isEnabled() || isReadOnly())
        return false;
    const QString current = text();
    const int start =
        std::clamp(hasSelectedText() ? selectionStart() : cursorPosition(), 0, int(current.size()));
    const auto caret = TextPositions::characterIndex(current, start);
    if (!caret)
        return false;
    const auto result = RPCNumericStepper::step(current, RPCTextSelection{RPCTextRange{*caret, 0}},
                                                direction, fixedFractionDigits_);
    if (!result)
        return false;
    setText(result->text);
    setCursorPosition(TextPositions::utf16Position(result->text, result->caretOffset));
    if (onTextEdited)
        onTextEdited(result->text);
    if (onStep)
        onStep(result->text);
    return true;
}

void SteppableRPCField::keyPressEvent(QKeyEvent* event) {
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                 Qt::AltModifier | Qt::MetaModifier);
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && modifiers == 0) {
        if (step(event->key() == Qt::Key_Up ? +1 : -1)) {
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (isEnabled() && onCommit)
            onCommit();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
