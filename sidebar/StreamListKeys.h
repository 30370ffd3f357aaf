#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QScrollArea;
class QWidget;

// The keyboard's way through the stream list, as through a list of the platform's: Down in the
// search field goes to the first row; Up and Down (Home, End) move between the stream and
// column rows; Left and Right close and open a stream (Left on a column goes to its stream);
// Space and Return do what a click does; the Menu key and Shift+F10 open the row's plot menu
// (KeyboardContextMenu).
// Tab from a row goes on as Tab from the search field does, Shift-Tab goes back to the field.
class StreamListKeys final : public QObject {
public:
    // rows gives the stream and column rows shown, in display order.
    StreamListKeys(QLineEdit* search, QScrollArea* scroll,
                   std::function<std::vector<QWidget*>()> rows, QObject* parent);

    // A row the keys serve (a new row is watched from its creation on).
    void watch(QWidget* row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool searchKey(QKeyEvent& event);
    bool rowKey(QWidget* row, QKeyEvent& event);
    void focusRow(QWidget* row, bool forward);
    void leaveForSearch(bool forward);

    QLineEdit* search_;
    QScrollArea* scroll_;
    std::function<std::vector<QWidget*>()> rows_;
};
