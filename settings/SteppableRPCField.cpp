/*
 * A one-line setting field whose Up and Down keys step the number at the caret through
 * RPCNumericStepper. TextPositions converts the field's UTF-16 cursor positions to and from the
 * grapheme indices the stepper works in. Return, Escape and the menu keys go to the callbacks the
 * row sets. Helpers created in the constructor handle focus-value following, the caret remembered
 * on Return and the shown text. returnCaret_ is declared, and so built, before fieldText_, which
 * receives it.
 */
#include "settings/SteppableRPCField.h"

#include "settings/FieldTextStart.h"
#include "settings/FocusValueClaim.h"
#include "settings/RPCNumericStepper.h"
#include "settings/ReturnCaret.h"
#include "settings/SettingFieldText.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTextBoundaryFinder>

namespace TextPositions {

std::optional<int> characterIndex(const QString& text, int utf16Position) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int index = 0;
    // Position 0 is index 0 even for empty text.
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

// An index past the last character gives the text's length, the last boundary reached.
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
    : QLineEdit(parent), claim_(new FocusValueClaim(this, focus, focusTag, scheduler)),
      returnCaret_(new ReturnCaret(this)), fieldText_(new SettingFieldText(this, returnCaret_)),
      focusTag_(std::move(focusTag)) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFixedWidth(128);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    FieldTextStart::keep(this);
    // The callback is read when the claim fires, so onHidden may be set after construction.
    claim_->onHidden = [this] {
        if (onHidden)
            onHidden();
    };
    // The other field's text state takes over this one's. Other widget types, and this field
    // itself, are ignored.
    claim_->onHandOver = [this](QWidget* twin) {
        if (auto* other = qobject_cast<SteppableRPCField*>(twin); other && other != this)
            other->fieldText_->takeOver(*fieldText_);
    };
}

void SteppableRPCField::setFocusTag(const RpcFocusField& tag) {
    focusTag_ = tag;
    claim_->setTag(tag);
}

void SteppableRPCField::followFocusValue() {
    claim_->follow(Qt::OtherFocusReason);
}

bool SteppableRPCField::focusedInWindow() const {
    // Also while another window is in front: the field gets the focus back with it.
    return hasFocus() || (window() && window()->focusWidget() == this);
}

void SteppableRPCField::selectAllWhileFocused() {
    if (focusedInWindow())
        selectAll();
}

bool SteppableRPCField::step(int direction) {
    // Returning false lets the key fall through to QLineEdit.
    if (!isEnabled() || isReadOnly())
        return false;
    const QString current = text();
    // A caret inside a grapheme cluster has no character index, so nothing is stepped.
    const auto caret = TextPositions::characterIndex(current, returnCaret_->stepPosition());
    if (!caret)
        return false;
    // The caret becomes an empty selection at its character index.
    const auto result = RPCNumericStepper::step(current, RPCTextSelection{RPCTextRange{*caret, 0}},
                                                direction, fixedFractionDigits_);
    if (!result)
        return false;
    setText(result->text);
    setCursorPosition(TextPositions::utf16Position(result->text, result->caretOffset));
    if (onStep)
        onStep(result->text);
    return true;
}

void SteppableRPCField::keyPressEvent(QKeyEvent* event) {
    // Only these four modifiers count, so keypad arrows, which carry the keypad modifier, still
    // step.
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                 Qt::AltModifier | Qt::MetaModifier);
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && modifiers == 0) {
        // When no number steps, the arrow goes on to QLineEdit's own handling.
        if (step(event->key() == Qt::Key_Up ? +1 : -1)) {
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The caret is remembered before onCommit runs, and editing continues.
        returnCaret_->remember();
        if (isEnabled() && !isReadOnly() && onCommit)
            onCommit();
        // Return is accepted even when nothing is committed, so QLineEdit's own Return handling
        // never runs.
        event->accept();
        return;
    }
    // Without onEscape, Escape goes on to QLineEdit.
    if (event->key() == Qt::Key_Escape && modifiers == 0 && onEscape) {
        onEscape();
        event->accept();
        return;
    }
    // The keyboard's way to the menu a right-click on the row's name opens.
    if (onMenuKey && ((event->key() == Qt::Key_Menu && modifiers == 0) ||
                      (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier))) {
        openRowMenu();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SteppableRPCField::contextMenuEvent(QContextMenuEvent* event) {
    // Some platforms send the menu key as a context menu request of the keyboard.
    if (event->reason() == QContextMenuEvent::Keyboard && onMenuKey) {
        openRowMenu();
        event->accept();
        return;
    }
    QLineEdit::contextMenuEvent(event);
}

void SteppableRPCField::openRowMenu() {
    // The menu is placed at the field's bottom-left corner in global coordinates.
    onMenuKey(mapToGlobal(QPoint(0, height())));
}
