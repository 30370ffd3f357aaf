#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

// What a screen reader reads of a control beyond its name and role: whether a disclosure is
// expanded, a row plotted (checked) or chosen (selected). A control marked here is read through
// one interface of this file; a button keeps its Press action. Each change is announced.
namespace AccessibleStates {

// The control reads with this role (a row of a list: ListItem).
void setRole(QWidget* control, QAccessible::Role role);
// The control, keeping its role, reads as focused only while it holds the keyboard itself, not
// while its focus proxy does (every marked control reads so).
void setFocusedOnlyAsItself(QWidget* control);
// The control's name; a reader hears of a rename only when the name changes (Qt tells of every
// setting, the same name again included, and rows set theirs on every refresh).
void setName(QWidget* control, const QString& name);
// Expandable, and expanded or collapsed.
void setExpanded(QWidget* control, bool expanded);
// Checkable, and checked or not.
void setChecked(QWidget* control, bool checked);
// Selectable, and selected or not; a row that becomes selected while its list has the keyboard
// takes the screen reader's focus, so moving the selection is heard.
void setSelected(QWidget* control, bool selected, bool listHasFocus);

} // namespace AccessibleStates
