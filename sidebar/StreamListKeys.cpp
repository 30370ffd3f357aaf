/*
 * Filters key presses on the search field and on each watched row, turning them into focus moves
 * across the rows in display order. Each handler asks the rows callback for the current list, so
 * the order follows whatever the sidebar shows at that moment. A handler returns true to consume
 * the key; false lets the widget handle it normally. The constructor watches the search field, and
 * each row must be passed to watch to be served.
 */
#include "sidebar/StreamListKeys.h"

#include "sidebar/StreamRows.h"
#include "widgets/KeyboardContextMenu.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>

#include <algorithm>

namespace {

// Only these modifiers count, so keys from the keypad still act as plain arrows and Enter.
constexpr Qt::KeyboardModifiers modifierKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

StreamListKeys::StreamListKeys(QLineEdit* search, QScrollArea* scroll,
                               std::function<std::vector<QWidget*>()> rows, QObject* parent)
    : QObject(parent), search_(search), scroll_(scroll), rows_(std::move(rows)) {
    search_->installEventFilter(this);
}

void StreamListKeys::watch(QWidget* row) {
    row->installEventFilter(this);
    // Only stream header rows and column rows get a keyboard-opened plot menu. Any other widget
    // gets just the key filter.
    if (auto* stream = qobject_cast<StreamHeaderRow*>(row))
        KeyboardContextMenu::install(row,
                                     [stream](const QPoint& at) { stream->popUpPlotMenu(at); });
    else if (auto* column = qobject_cast<StreamColumnRow*>(row))
        KeyboardContextMenu::install(row,
                                     [column](const QPoint& at) { column->popUpPlotMenu(at); });
}

bool StreamListKeys::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses reach the search handler. Every other event on the field passes through.
    if (watched == search_)
        return event->type() == QEvent::KeyPress && searchKey(*static_cast<QKeyEvent*>(event));
    auto* row = qobject_cast<QWidget*>(watched);
    return row && event->type() == QEvent::KeyPress && rowKey(row, *static_cast<QKeyEvent*>(event));
}

bool StreamListKeys::searchKey(QKeyEvent& event) {
    // Shift+Down and other modified Downs stay with the field, for example to extend a selection.
    if (event.key() != Qt::Key_Down || (event.modifiers() & modifierKeys))
        return false;
    const std::vector<QWidget*> rows = rows_();
    // With no rows shown, Down is left to the field.
    if (rows.empty())
        return false;
    focusRow(rows.front(), true);
    return true;
}

bool StreamListKeys::rowKey(QWidget* row, QKeyEvent& event) {
    const std::vector<QWidget*> rows = rows_();
    const auto at = std::find(rows.begin(), rows.end(), row);
    // A watched widget that is not in the current list, such as a row that is no longer shown,
    // keeps its default key handling.
    if (at == rows.end())
        return false;
    auto* stream = qobject_cast<StreamHeaderRow*>(row);
    auto* column = qobject_cast<StreamColumnRow*>(row);
    const Qt::KeyboardModifiers modifiers = event.modifiers() & modifierKeys;
    // Tab is tested before the modifier check so Shift+Tab and Backtab are caught here. Either of
    // those goes back to the search field.
    if (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) {
        leaveForSearch(event.key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        return true;
    }
    // Any other key pressed with a modifier is left to the row.
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Up:
        // Up on the first row returns focus to the search field.
        if (at == rows.begin())
            search_->setFocus(Qt::BacktabFocusReason);
        else
            focusRow(*(at - 1), false);
        return true;
    case Qt::Key_Down:
        // Down on the last row is consumed but leaves the focus where it is.
        if (at + 1 != rows.end())
            focusRow(*(at + 1), true);
        return true;
    case Qt::Key_Home:
        focusRow(rows.front(), false);
        return true;
    case Qt::Key_End:
        focusRow(rows.back(), true);
        return true;
    case Qt::Key_Left:
        if (stream) {
            // The row only asks through onExpandedChanged. Nothing happens when no callback is
            // set.
            if (stream->isExpanded() && stream->onExpandedChanged)
                stream->onExpandedChanged(false);
        } else {
            // Walks back to the nearest stream header row above, which in display order is the
            // column's stream.
            for (auto back = at; back != rows.begin();) {
                --back;
                if (qobject_cast<StreamHeaderRow*>(*back)) {
                    focusRow(*back, false);
                    break;
                }
            }
        }
        return true;
    case Qt::Key_Right:
        // A collapsed stream opens. An expanded stream moves the focus to its first column, if the
        // next row is a column row.
        if (stream && !stream->isExpanded()) {
            if (stream->onExpandedChanged)
                stream->onExpandedChanged(true);
        } else if (stream && at + 1 != rows.end() && qobject_cast<StreamColumnRow*>(*(at + 1))) {
            focusRow(*(at + 1), true);
        }
        return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (stream)
            stream->clickName();
        else if (column)
            column->activate();
        return true;
    default:
        // Unhandled keys go on to the row itself.
        return false;
    }
}

void StreamListKeys::focusRow(QWidget* row, bool forward) {
    row->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // The 8 px vertical margin keeps the focused row clear of the viewport's top and bottom edges.
    scroll_->ensureWidgetVisible(row, 0, 8);
}

void StreamListKeys::leaveForSearch(bool forward) {
    search_->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (!forward)
        return;
    // On from the search field, by the window's Tab order, whatever that is.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // searchKey returns false for Tab, so this synthetic key reaches the field, which passes the
    // focus on.
    QCoreApplication::sendEvent(search_, &tab);
}
