#pragma once

class QLineEdit;

// A number wider than its field shows its start while the user is not in the field. Qt keeps a
// field's text scrolled to its caret, which a text set from elsewhere, or typed and left, has
// at its end: 18446744073709549568 read as 6744073709549568. The caret goes to the start when
// the text changes while the field is not its window's focus, and when a focus loss ends the
// field's editing (Tab, a click elsewhere in the window); not when the window goes to the back
// or a menu opens, since the user comes back to the caret where it was.
namespace FieldTextStart {

void keep(QLineEdit* field);

// The width the field's text has before it scrolls.
int room(const QLineEdit& field);

} // namespace FieldTextStart
