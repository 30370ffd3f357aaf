#include "settings/LogSidebar.h"

#include "session/BridgeClient.h"
#include "settings/CNumberText.h"
#include "settings/LogMessageTime.h"
#include "widgets/AimHold.h"
#include "widgets/FocusRing.h"
#include "widgets/KeyboardContextMenu.h"
#include "widgets/PaletteFollower.h"
#include "widgets/SymbolIcons.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

// ---- LogMessageListModel -----------------------------------------------------------------

LogMessageListModel::LogMessageListModel(BridgeClient& bridge, QObject* parent)
    : QAbstractListModel(parent), bridge_(bridge) {
    connect(&bridge_, &BridgeClient::logMessagesChanged, this, &LogMessageListModel::sync);
    sync();
}

int LogMessageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ids_.size());
}

const LogMessage* LogMessageListModel::messageAt(int row) const {
    // Rows map through the known ids, so the model answers for its own state even while the
    // session's list has already moved on (between its change and our begin/end signals).
    if (row < 0 || std::size_t(row) >= ids_.size())
        return nullptr;
    const std::size_t dequeIndex = ids_.size() - 1 - std::size_t(row);
    if (dequeIndex < offset_)
        return nullptr;
    const auto& messages = bridge_.logMessages();
    const std::size_t index = dequeIndex - offset_;
    if (index >= messages.size() || messages[index].id != ids_[dequeIndex])
        return nullptr;
    return &messages[index];
}

QString LogMessageListModel::copyText(int row) const {
    const LogMessage* message = messageAt(row);
    if (!message)
        return {};
    return logMessageTime(message->timestampSeconds) + u' ' + message->route + u' ' +
           message->message;
}

QVariant LogMessageListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const LogMessage* message = messageAt(index.row());
    if (!message)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case messageRole:
        return message->message;
    case routeRole:
        return message->route;
    case timeTextRole:
        return logMessageTime(message->timestampSeconds);
    case idRole:
        return message->id;
    case Qt::ToolTipRole:
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags LogMessageListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

void LogMessageListModel::sync() {
    const auto& messages = bridge_.logMessages();
    if (messages.empty()) {
        if (!ids_.empty()) {
            beginResetModel();
            ids_.clear();
            endResetModel();
        }
        return;
    }
    // How many of the oldest known messages were trimmed: the first still held starts the list.
    std::size_t trimmed = 0;
    while (trimmed < ids_.size() && ids_[trimmed] != messages.front().id)
        ++trimmed;
    const std::size_t kept = ids_.size() - trimmed;
    const bool consistent =
        trimmed < ids_.size() && kept <= messages.size() && ids_.back() == messages[kept - 1].id;
    if (!consistent) {
        beginResetModel();
        ids_.clear();
        for (const LogMessage& message : messages)
            ids_.push_back(message.id);
        endResetModel();
        return;
    }
    if (trimmed > 0) {
        // The oldest rows are at the bottom.
        offset_ = trimmed;
        const int last = int(ids_.size()) - 1;
        beginRemoveRows({}, last - int(trimmed) + 1, last);
        ids_.erase(ids_.begin(), ids_.begin() + std::ptrdiff_t(trimmed));
        offset_ = 0;
        endRemoveRows();
    }
    const std::size_t added = messages.size() - kept;
    if (added > 0) {
        beginInsertRows({}, 0, int(added) - 1);
        for (std::size_t i = kept; i < messages.size(); ++i)
            ids_.push_back(messages[i].id);
        endInsertRows();
    }
}

// ---- LogMessageDelegate ------------------------------------------------------------------

namespace {

constexpr int kTimeWidth = 82;
constexpr int kRouteWidth = 52;
constexpr int kSpacing = 6;

QFont smallFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.8);
    return font;
}

QFont smallFixedFont(const QFont& base) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(base.pointSizeF() * 0.8);
    return font;
}

constexpr int kMessageLines = 3;

// A selected row: the accent mixed into the list's background, light enough in either theme
// for the message to read on it.
QColor selectionFill(const QPalette& palette) {
    const QColor back = palette.color(QPalette::Base);
    const QColor accent = palette.color(QPalette::Highlight);
    const auto mix = [](int a, int b) { return a + (b - a) * 3 / 10; };
    return QColor(mix(back.red(), accent.red()), mix(back.green(), accent.green()),
                  mix(back.blue(), accent.blue()));
}

qreal messageLeftOffset() {
    return 8 + kTimeWidth + kSpacing + kRouteWidth + kSpacing;
}

qreal messageWidthFor(int rowWidth) {
    return std::max<qreal>(rowWidth - 8 - messageLeftOffset(), 20);
}

} // namespace

QStringList LogMessageDelegate::displayLines(const QString& message, const QFont& font,
                                             qreal width) {
    QString text = message;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(textOption);
    // One line more than shown tells whether the text goes on past the last shown line.
    layout.beginLayout();
    for (int i = 0; i <= kMessageLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
    }
    layout.endLayout();
    auto lineText = [&text](const QTextLine& line) {
        QString part = text.mid(line.textStart(), line.textLength());
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back().isSpace()))
            part.chop(1);
        return part;
    };
    QStringList lines;
    for (int i = 0; i < std::min(layout.lineCount(), kMessageLines); ++i)
        lines << lineText(layout.lineAt(i));
    if (layout.lineCount() > kMessageLines) {
        // The last shown line carries on into the rest and ends with an ellipsis.
        QString rest = text.mid(layout.lineAt(kMessageLines - 1).textStart());
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        rest += QChar(0x2026); // always cut, even when the rest fits on the line
        lines.back() = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    }
    return lines;
}

void LogMessageDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    painter->save();
    const QColor selected = selectionFill(option.palette);
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, selected);
    const QRect area = option.rect.adjusted(8, 1, -8, -1);
    const QFont small = smallFont(option.font);
    const QFont fixed = smallFixedFont(option.font);
    QColor secondary = option.palette.color(QPalette::WindowText);
    secondary.setAlphaF(0.6);

    const QStringList lines = displayLines(index.data(LogMessageListModel::messageRole).toString(),
                                           small, messageWidthFor(option.rect.width()));
    const QFontMetricsF smallMetrics(small);
    const QFontMetricsF fixedMetrics(fixed);
    const qreal baseline = area.top() + smallMetrics.ascent();
    painter->setPen(secondary);
    painter->setFont(small);
    painter->drawText(QPointF(area.left(), baseline),
                      index.data(LogMessageListModel::timeTextRole).toString());
    painter->setFont(fixed);
    const QString route = fixedMetrics.elidedText(
        index.data(LogMessageListModel::routeRole).toString(), Qt::ElideMiddle, kRouteWidth);
    painter->drawText(QPointF(area.left() + kTimeWidth + kSpacing, baseline), route);
    painter->setPen(option.palette.color(QPalette::WindowText));
    painter->setFont(small);
    const qreal messageLeft = option.rect.left() + messageLeftOffset();
    for (int i = 0; i < lines.size(); ++i)
        painter->drawText(QPointF(messageLeft, baseline + i * smallMetrics.height()), lines[i]);
    // The list's current row while the list has the keyboard focus: where the arrow keys and
    // Copy act.
    if (option.state & QStyle::State_HasFocus)
        FocusRing::paint(*painter, option.palette, QRectF(option.rect).adjusted(2, 0, -2, 0),
                         (option.state & QStyle::State_Selected) ? selected : QColor());
    painter->restore();
}

QSize LogMessageDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    // Rows are as wide as the list shows them (without a scroll bar's width), so messages wrap
    // inside the pane instead of running past its edge.
    const auto* view = qobject_cast<const QAbstractItemView*>(parent());
    int rowWidth = view ? view->viewport()->width() : option.rect.width();
    if (rowWidth <= 0)
        rowWidth = 320;
    if (rowWidth != heightsWidth_) {
        heights_.clear();
        heightsWidth_ = rowWidth;
    }
    const QUuid id = index.data(LogMessageListModel::idRole).toUuid();
    if (const auto it = heights_.constFind(id); it != heights_.constEnd())
        return {rowWidth, *it};
    if (heights_.size() > 200'000)
        heights_.clear(); // messages long gone
    const QFont small = smallFont(option.font);
    const auto lineCount =
        std::max<qsizetype>(1, displayLines(index.data(LogMessageListModel::messageRole).toString(),
                                            small, messageWidthFor(rowWidth))
                                   .size());
    const qreal height = qreal(lineCount) * QFontMetricsF(small).height();
    const int rowHeight = std::max(24, int(std::ceil(height)) + 2);
    heights_.insert(id, rowHeight);
    return {rowWidth, rowHeight};
}

QWidget* LogMessageDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const {
    // The whole message as read-only text whose parts can be selected and copied.
    auto* editor = new QPlainTextEdit(parent);
    editor->setObjectName(QStringLiteral("logMessageText"));
    editor->setReadOnly(true);
    editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setFont(smallFont(option.font));
    editor->document()->setDocumentMargin(0);
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor->setAccessibleName(QStringLiteral("Log message"));
    return editor;
}

void LogMessageDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor))
        text->setPlainText(index.data(LogMessageListModel::messageRole).toString());
}

void LogMessageDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {
    // Messages are read-only: nothing goes back to the model.
}

void LogMessageDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const {
    const QRect row = option.rect.adjusted(8, 1, -8, -1);
    editor->setGeometry(QRect(int(option.rect.left() + messageLeftOffset()), row.top(),
                              int(messageWidthFor(option.rect.width())), row.height()));
}

// ---- LogMessageListView ------------------------------------------------------------------

namespace {

// Messages come in at the top. While the user reads further down, points at a row, or reads one
// with the keyboard, the rows in view stay where they are: the list scrolls by the height of the
// rows that came in above them, so a click lands on the row aimed at and the focused message
// stays in sight where it was. A list resting at the newest row follows the new messages again
// once the pointer and the keyboard leave it.
class LogMessageListView final : public QListView {
public:
    explicit LogMessageListView(QWidget* parent) : QListView(parent) {
        viewport()->installEventFilter(this);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            if (!adjusting_)
                restsAtNewest_ = value == 0;
        });
    }

protected:
    void rowsInserted(const QModelIndex& parent, int start, int end) override {
        QListView::rowsInserted(parent, start, end);
        if (parent.isValid() || start != 0)
            return;
        if (restsAtNewest_ && !AimHold::pointerOver(*viewport()) && !readByKeyboard())
            return;
        // The same heights the layout will give the new rows (the delegate keeps them).
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        for (int row = start; row <= end; ++row)
            heldOffset_ += itemDelegateForIndex(model()->index(row, 0))
                               ->sizeHint(option, model()->index(row, 0))
                               .height() +
                           spacing();
    }

    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override {
        // The current message trimmed away while the keyboard is elsewhere leaves the list
        // without one (the keyboard's return picks one in view, LogSidebar::showCurrentRow).
        // Moved on to the oldest row left instead, as the selection model would, it would
        // move again with every line from then on, and each move tells a screen reader that
        // the list took the focus.
        const QModelIndex current = currentIndex();
        if (!hasFocus() && current.isValid() && current.parent() == parent &&
            current.row() >= start && current.row() <= end)
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        QListView::rowsAboutToBeRemoved(parent, start, end);
    }

public:
    void doItemsLayout() override {
        QListView::doItemsLayout();
        if (heldOffset_ == 0)
            return;
        // Laid out with the new rows: the range now reaches the rows that were in view.
        scrollBy(std::exchange(heldOffset_, 0));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == viewport() && event->type() == QEvent::Leave && !readByKeyboard())
            followNewest();
        return QListView::eventFilter(watched, event);
    }

    void focusOutEvent(QFocusEvent* event) override {
        QListView::focusOutEvent(event);
        if (!readByKeyboard() && !AimHold::pointerOver(*viewport()))
            followNewest();
    }

private:
    // A message has the keyboard: the list's current row, or the row's open text.
    bool readByKeyboard() const {
        const QWidget* focus = QApplication::focusWidget();
        return currentIndex().isValid() && focus && (focus == this || isAncestorOf(focus));
    }
    void followNewest() {
        if (restsAtNewest_ && verticalScrollBar()->value() != 0)
            scrollBy(-verticalScrollBar()->value());
    }

    void scrollBy(int offset) {
        adjusting_ = true;
        verticalScrollBar()->setValue(verticalScrollBar()->value() + offset);
        adjusting_ = false;
    }

    bool restsAtNewest_ = true; // the user left the list at its top
    bool adjusting_ = false;
    int heldOffset_ = 0;
};

} // namespace

// ---- LogSidebar --------------------------------------------------------------------------

LogSidebar::LogSidebar(BridgeClient& bridge, QWidget* parent) : QWidget(parent), bridge_(bridge) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(14, 10, 14, 10);
    headerLayout->setSpacing(8);
    auto* icon = new QLabel(header);
    followPalette(icon, [icon] {
        icon->setPixmap(SymbolIcons::icon("text.alignleft"_symbol).pixmap(16, 16));
    });
    auto* title = new QLabel(QStringLiteral("Log"), header);
    title->setTextFormat(Qt::PlainText);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    count_ = new QLabel(header);
    count_->setTextFormat(Qt::PlainText);
    QFont countFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    countFont.setPointSizeF(title->font().pointSizeF() * 0.85);
    count_->setFont(countFont);
    count_->setForegroundRole(QPalette::PlaceholderText);
    clear_ = new QToolButton(header);
    clear_->setAutoRaise(true);
    clear_->setIcon(SymbolIcons::icon("trash"_symbol));
    clear_->setToolTip(QStringLiteral("Clear log messages"));
    clear_->setAccessibleName(QStringLiteral("Clear log messages"));
    connect(clear_, &QToolButton::clicked, this, [this] { bridge_.clearLogMessages(); });
    headerLayout->addWidget(icon);
    headerLayout->addWidget(title);
    headerLayout->addStretch(1);
    headerLayout->addWidget(count_);
    headerLayout->addWidget(clear_);
    outer->addWidget(header);

    auto* body = new QWidget(this);
    stack_ = new QStackedLayout(body);
    model_ = new LogMessageListModel(bridge_, this);
    list_ = new LogMessageListView(body);
    list_->setAccessibleName(QStringLiteral("Log messages"));
    list_->setModel(model_);
    list_->setItemDelegate(new LogMessageDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(false);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setResizeMode(QListView::Adjust);
    list_->setLayoutMode(QListView::Batched);
    list_->setBatchSize(2000);
    list_->viewport()->setAutoFillBackground(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->installEventFilter(this);
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showCopyMenu(list_->viewport()->mapToGlobal(at)); });
    KeyboardContextMenu::install(list_, [this](const QPoint& at) { showCopyMenu(at); });
    empty_ = new QWidget(body);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch(1);
    auto* emptyIcon = new QLabel(empty_);
    followPalette(emptyIcon, [emptyIcon] {
        emptyIcon->setPixmap(SymbolIcons::icon("text.alignleft"_symbol).pixmap(32, 32));
    });
    emptyIcon->setAlignment(Qt::AlignCenter);
    auto* emptyTitle = new QLabel(QStringLiteral("No Log Messages"), empty_);
    emptyTitle->setTextFormat(Qt::PlainText);
    emptyTitle->setAlignment(Qt::AlignCenter);
    QFont emptyFont = emptyTitle->font();
    emptyFont.setBold(true);
    emptyFont.setPointSizeF(emptyFont.pointSizeF() * 1.15);
    emptyTitle->setFont(emptyFont);
    auto* emptyDescription =
        new QLabel(QStringLiteral("VYR stream log messages will appear here."), empty_);
    emptyDescription->setTextFormat(Qt::PlainText);
    emptyDescription->setAlignment(Qt::AlignCenter);
    emptyDescription->setWordWrap(true);
    emptyDescription->setForegroundRole(QPalette::PlaceholderText);
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addWidget(emptyDescription);
    emptyLayout->addStretch(1);
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    outer->addWidget(body, 1);

    connect(&bridge_, &BridgeClient::logMessagesChanged, this, &LogSidebar::refresh);
    // Also when the keyboard leaves from a row's open text, which the list never sees.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { leaveCurrentRow(now); });
    refresh();
}

LogSidebar::~LogSidebar() {
    // The focus moves on while the children are destroyed, when this is no longer a sidebar.
    disconnect(focusWatch_);
}

QString LogSidebar::countText() const {
    return count_->text();
}

bool LogSidebar::showsEmptyState() const {
    return stack_->currentWidget() == empty_;
}

void LogSidebar::refresh() {
    const auto count = bridge_.logMessages().size();
    count_->setText(CNumberText::integer((long long)count));
    clear_->setEnabled(count > 0);
    stack_->setCurrentWidget(count > 0 ? static_cast<QWidget*>(list_) : empty_);
}

void LogSidebar::copySelection() const {
    QModelIndexList rows = list_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : rows)
        lines << model_->copyText(index.row());
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

bool LogSidebar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copySelection();
        return true;
    }
    if (watched == list_ && event->type() == QEvent::FocusIn) {
        returnToCurrentRow();
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            showCurrentRow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LogSidebar::leaveCurrentRow(QWidget* now) {
    // A list's current row reads as focused to a screen reader whether or not the list has the
    // keyboard: while the keyboard is elsewhere (or the window is not active) the list keeps
    // no current row, only the one to come back to. A row's open text keeps it.
    if (now && list_->isAncestorOf(now))
        return;
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid())
        return;
    leftRow_ = current;
    list_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void LogSidebar::returnToCurrentRow() {
    const QModelIndex row = std::exchange(leftRow_, QPersistentModelIndex());
    if (!row.isValid() || list_->currentIndex().isValid())
        return;
    // Back where it was, without scrolling: a click lands on the row under the pointer.
    const bool autoScroll = list_->hasAutoScroll();
    list_->setAutoScroll(false);
    list_->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    list_->setAutoScroll(autoScroll);
}

void LogSidebar::showCurrentRow() {
    // Messages come in at the top and the oldest leave at the bottom: the row that was current
    // may have gone, or moved out of sight.
    const QModelIndex current = list_->currentIndex();
    if (current.isValid() && list_->viewport()->rect().intersects(list_->visualRect(current)))
        return;
    const QModelIndex top = list_->indexAt(QPoint(1, 1));
    if (top.isValid())
        list_->selectionModel()->setCurrentIndex(top, QItemSelectionModel::NoUpdate);
}

void LogSidebar::showCopyMenu(const QPoint& globalPosition) {
    if (list_->selectionModel()->selectedRows().isEmpty())
        return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Copy"), this, [this] { copySelection(); });
    menu->popup(globalPosition);
}
