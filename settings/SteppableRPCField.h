#pragma once

#include "core/DeferredScheduler.h"
#include "settings/RpcFocusField.h"

#include <QLineEdit>

#include <functional>
#include <optional>

class FocusValueClaim;
class ReturnCaret;
class SettingFieldText;

// The one-line value field of a setting row. Up and Down step the number under the caret and
// report the new text at once; Return commits and keeps editing; Escape ends the editing without
// writing; the Menu key and Shift+F10 ask for the row's menu; the field and the window's focus
// value follow each other (the field takes the keyboard focus one turn after the value names it,
// and clears the value one turn after editing ends if it still names the field).
class SteppableRPCField : public QLineEdit {
    Q_OBJECT
public:
    SteppableRPCField(RpcFocusBinding* focus, RpcFocusField focusTag,
                      DeferredScheduler& scheduler = DeferredScheduler::main(),
                      QWidget* parent = nullptr);

    // What the field shows of the setting's value and what it writes.
    SettingFieldText& fieldText() const { return *fieldText_; }
    // The row's update: the field takes the keyboard focus one turn later if the window's focus
    // value names it.
    void followFocusValue();
    // Selects the whole text while the field has the window's focus, so typing replaces it.
    void selectAllWhileFocused();
    void setFixedFractionDigits(std::optional<int> digits) { fixedFractionDigits_ = digits; }
    void setFocusTag(const RpcFocusField& tag);
    const RpcFocusField& focusTag() const { return focusTag_; }

    std::function<void(const QString&)> onStep;   // after each arrow-key step
    std::function<void()> onCommit;               // Return
    std::function<void()> onEscape;               // Escape: the edit is given up
    std::function<void(const QPoint&)> onMenuKey; // the row's menu, at a global position
    std::function<void()> onHidden;               // the field (or what holds it) was hidden

    // One arrow-key step (+1 Up, -1 Down); true when a number was stepped.
    bool step(int direction);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void openRowMenu();

    bool focusedInWindow() const;

    FocusValueClaim* claim_;
    ReturnCaret* returnCaret_;
    SettingFieldText* fieldText_;
    RpcFocusField focusTag_;
    std::optional<int> fixedFractionDigits_;
};

// Character (grapheme cluster) positions and UTF-16 positions of a text, both ways; none when
// a UTF-16 position is not a character boundary.
namespace TextPositions {
std::optional<int> characterIndex(const QString& text, int utf16Position);
int utf16Position(const QString& text, int characterIndex);
} // namespace TextPositions
