#pragma once

#include "core/ConnectionModel.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QUuid>
#include <QWidget>

#include <deque>

class BridgeClient;
class QLabel;
class QListView;
class QStackedLayout;
class QToolButton;

// The session's log messages, newest first, followed incrementally: appended messages become
// rows at the top and trimmed old ones leave the bottom, so long logs stay smooth.
class LogMessageListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { messageRole = Qt::UserRole + 1, routeRole, timeTextRole, idRole };
    explicit LogMessageListModel(BridgeClient& bridge, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Rows open as read-only selectable text (see LogMessageDelegate); nothing is written back.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The message of a row; none for a row that is just leaving.
    const LogMessage* messageAt(int row) const;
    // "time route message" of a row, as copied.
    QString copyText(int row) const;

public slots:
    void sync();

private:
    BridgeClient& bridge_;
    std::deque<QUuid> ids_; // oldest first, as the session holds them
    // Deque index minus the session's index of the same message; non-zero only while rows of
    // trimmed messages are being removed.
    std::size_t offset_ = 0;
};

// Paints one log row: time, route (middle-elided) and up to three lines of message, the third
// ending with an ellipsis when the message goes on. Opened for editing (double click), a row
// shows its whole message as read-only text whose parts can be selected and copied. Row
// heights are remembered per message for the current width: the list lays out every row
// again whenever rows come and go, and a long log must not lay out its texts each time.
class LogMessageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // The message's shown lines at a width: at most three, the last cut with an ellipsis.
    static QStringList displayLines(const QString& message, const QFont& font, qreal width);

private:
    mutable QHash<QUuid, int> heights_;
    mutable int heightsWidth_ = -1;
};

// The log pane: a header with the message count and a clear button, then the messages
// (newest at the top) or an empty state. Selected rows copy with the platform's copy key.
class LogSidebar : public QWidget {
    Q_OBJECT
public:
    explicit LogSidebar(BridgeClient& bridge, QWidget* parent = nullptr);
    ~LogSidebar() override;

    LogMessageListModel* model() const { return model_; }
    QListView* list() const { return list_; }
    QToolButton* clearButton() const { return clear_; }
    QString countText() const;
    bool showsEmptyState() const;
    void copySelection() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMetaObject::Connection focusWatch_;
    void refresh();
    void showCopyMenu(const QPoint& globalPosition);
    // The keyboard left the list: its current row is kept aside until the keyboard returns.
    void leaveCurrentRow(QWidget* now);
    void returnToCurrentRow();
    // The keyboard arrived: a message on screen is the current one, so the focus shows.
    void showCurrentRow();

    BridgeClient& bridge_;
    LogMessageListModel* model_ = nullptr;
    QListView* list_ = nullptr;
    QWidget* empty_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* clear_ = nullptr;
    QPersistentModelIndex leftRow_; // the current row while the keyboard is elsewhere
};
