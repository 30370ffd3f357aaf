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
// field takes it back. A hidden field (itself or what holds it: a hidden sidebar, another
// arrangement of the window, a removed row) never takes the focus; when it is hidden, its
// owner drops what it holds and a focus it had goes, writing nothing. Lives as a child of the
// field it watches.
class FocusValueClaim final : public QObject {
    Q_OBJECT
public:
    FocusValueClaim(QWidget* field, RpcFocusBinding* focus, std::optional<RpcFocusField> tag,
                    DeferredScheduler& scheduler);
    ~FocusValueClaim() override;

    void setTag(const RpcFocusField& tag);
    // One turn later, when the value (still) names the tag and the field lacks the focus, the
    // field takes it if it is shown; a Tab reason selects the field's text.
    void follow(Qt::FocusReason reason);

    // Called when a focus loss ends editing, before the tag is let go; never for a field that
    // has been hidden.
    std::function<void()> onEditingEnded;
    // Called when the field is hidden (not when its window is minimised), before a focus value
    // naming it is let go.
    std::function<void()> onHidden;
    // Called when the field is hidden with the keyboard focus while a shown twin carries its
    // tag (the same field in the window's other arrangement): the twin takes over what the
    // field holds and then the focus.
    std::function<void(QWidget* twin)> onHandOver;

    // The shown field that carries the tag for this focus value, if any.
    static QWidget* shownField(const RpcFocusBinding* focus, const RpcFocusField& tag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool namesField() const;
    bool holdsWindowFocus() const;
    void fieldHidden();
    void letGoNextTurn();
    void takeFocusBackNextTurn();

    QWidget* field_;
    QPointer<RpcFocusBinding> focus_;
    std::optional<RpcFocusField> tag_;
    DeferredScheduler& scheduler_;
};

// Scrolls every scroll area that holds the widget so that the widget is in view.
void revealInScrollAreas(QWidget* widget);
