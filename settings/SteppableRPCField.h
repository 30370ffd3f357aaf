#pragma once

#include "core/DeferredScheduler.h"
#include "settings/RpcFocusField.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <optional>

// The one-line value field of a setting row. Up and Down step the number under the caret and
// report the new text at once; Return commits and keeps editing; the field and the window's
// focus value follow each other (the field takes the keyboard focus one turn after the value
// names it, and clears the value one turn after editing ends if it still names the field).
class SteppableRPCField : public QLineEdit {
    Q_OBJECT
public:
    SteppableRPCField(RpcFocusBinding* focus, RpcFocusField focusTag,
                      DeferredScheduler& scheduler = DeferredScheduler::main(),
                      QWidget* parent = nullptr);

    // Update from the row: the shown text is replaced only while the field is not edited.
    void setBoundText(const QString& text);
    void setFixedFractionDigits(std::optional<int> digits) { fixedFractionDigits_ = digits; }
    void setFocusTag(const RpcFocusField& tag) { focusTag_ = tag; }
    const RpcFocusField& focusTag() const { return focusTag_; }

    std::function<void(const QString&)> onTextEdited; // every keystroke
    std::function<void(const QString&)> onStep;       // after each arrow-key step
    std::function<void()> onCommit;                   // Return

    // One arrow-key step (+1 Up, -1 Down); true when a number was stepped.
    bool step(int direction);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void followFocusValue();

    QPointer<RpcFocusBinding> focus_;
    RpcFocusField focusTag_;
    DeferredScheduler& scheduler_;
    std::optional<int> fixedFractionDigits_;
};

// Character (grapheme cluster) positions and UTF-16 positions of a text, both ways; none when
// a UTF-16 position is not a character boundary.
namespace TextPositions {
std::optional<int> characterIndex(const QString& text, int utf16Position);
int utf16Position(const QString& text, int characterIndex);
} // namespace TextPositions
