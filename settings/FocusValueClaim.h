#pragma once

#include "core/DeferredScheduler.h"
#include "settings/RpcFocusField.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QFocusEvent;
class QWidget;

// Whether a field's loss of keyboard focus ends its editing. Return, Tab and a left click
// elsewhere in the window do; a switch to another window, an opening popup, the menu bar and a
// right-click (the press that opens a context menu) do not: the focus comes back to the field
// with its draft untouched.
bool focusLossEndsEditing(const QFocusEvent& event);

// Keeps a window's focus value and one field's keyboard focus in step, both ways: focusing the
// field claims its tag; a focus loss that ends editing lets the tag go one turn later unless
// another field has claimed the value meanwhile, so a Tab pressed outside the window's chain is
// passed on. When the value comes to name the tag (Tab along the window's chain) the field takes
// the keyboard focus one turn later, its whole text selected, as any field reached by Tab, and
// scrolled into view. After a right-click took the focus elsewhere without ending editing, the
// field takes it back. Lives as a child of the field it watches.
class FocusValueClaim final : public QObject {
    Q_OBJECT
public:
    FocusValueClaim(QWidget* field, RpcFocusBinding* focus, std::optional<RpcFocusField> tag,
                    DeferredScheduler& scheduler);

    void setTag(const RpcFocusField& tag);
    // One turn later, when the value (still) names the tag and the field lacks the focus, the
    // field takes it; a Tab reason selects the field's text.
    void follow(Qt::FocusReason reason);

    // Called when a focus loss ends editing, before the tag is let go.
    std::function<void()> onEditingEnded;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool namesField() const;
    void letGoNextTurn();
    void takeFocusBackNextTurn();

    QWidget* field_;
    QPointer<RpcFocusBinding> focus_;
    std::optional<RpcFocusField> tag_;
    DeferredScheduler& scheduler_;
};

// Scrolls every scroll area that holds the widget so that the widget is in view.
void revealInScrollAreas(QWidget* widget);
