/*
 * Switches a line edit between editable and read-only as its device comes and goes. It uses
 * read-only rather than disabled, so the field can keep focus. It greys the text with the parent's
 * disabled text colour and sets a tooltip saying why.
 */
#include "settings/UnreachableField.h"

#include "widgets/PlainToolTip.h"

#include <QLineEdit>
#include <QPalette>

namespace UnreachableField {

void apply(QLineEdit& field, bool reachable) {
    // Returns early when the field is already in the requested state, so repeated calls leave the
    // caret, palette and tooltip untouched.
    if (field.isReadOnly() == !reachable)
        return;
    field.setReadOnly(!reachable);
    // A selection would look like text ready to be replaced; the caret stays where it was.
    if (!reachable && field.hasSelectedText()) {
        const int caret = field.cursorPosition();
        field.deselect();
        field.setCursorPosition(caret);
    }
    QPalette palette = field.palette();
    // Colours come from the parent's palette (or a default palette when there is no parent), so
    // the greyed text matches the surrounding disabled text rather than this field's own, already
    // altered, palette.
    const QPalette standard = field.parentWidget() ? field.parentWidget()->palette() : QPalette();
    // Both the Active and Inactive text roles are set, so the greyed look holds whether or not the
    // window has focus.
    palette.setColor(
        QPalette::Active, QPalette::Text,
        standard.color(reachable ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    palette.setColor(
        QPalette::Inactive, QPalette::Text,
        standard.color(reachable ? QPalette::Inactive : QPalette::Disabled, QPalette::Text));
    field.setPalette(palette);
    field.setToolTip(reachable ? QString()
                               : plainToolTip(QStringLiteral("The device is not connected")));
}

} // namespace UnreachableField
