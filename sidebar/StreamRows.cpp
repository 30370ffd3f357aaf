/*
 * Builds the sidebar's stream list widgets: device and group headers, a header row per stream, a
 * row per column with its live value, and a note for streams without metadata. Each row keeps the
 * last state given to setState. It uses that state for clicks, drags and plot menus, and sends any
 * request out through StreamRowActions callbacks. populatePlotMenu builds the plot menu shared by
 * both row kinds. startPlotColumnDrag carries a sorted, deduplicated key list. The rows get their
 * texts and menu enabled states from StreamSidebarModel.
 */
#include "sidebar/StreamRows.h"

#include "settings/SettingsWidgets.h"

#include "core/PlotColumnDragPayload.h"
#include "widgets/AccessibleStates.h"
#include "widgets/FocusRing.h"
#include "widgets/PaletteFollower.h"
#include "widgets/PlainToolTip.h"
#include "widgets/SymbolIcons.h"
#include "widgets/WindowHold.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text means names coming from streams are never read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// For example, a factor of 0.85 turns 13 pt into 11.05 pt. The weight is always replaced, so it
// defaults back to Normal.
QFont scaled(const QFont& base, double factor, int weight = QFont::Normal) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setWeight(QFont::Weight(weight));
    return font;
}

void setAccent(QWidget* label, bool accent) {
    // A palette role is used instead of a fixed colour, so the accent changes with the palette.
    label->setForegroundRole(accent ? QPalette::Highlight : QPalette::WindowText);
}

template <typename Label> void setText(Label* label, const QString& text) {
    // Setting identical text is skipped, so frequent state updates cause no relayout or repaint.
    if (label->text() != text)
        label->setText(text);
}

void setTip(QWidget* widget, const QString& text) {
    const QString tip = plainToolTip(text);
    // The tip is compared after conversion by plainToolTip, so an unchanged text sets nothing.
    if (widget->toolTip() != tip)
        widget->setToolTip(tip);
}

// A row the keyboard reached shows it with an accent ring around the row.
void paintKeyboardFocus(QWidget* row) {
    QStyleOption option;
    option.initFrom(row);
    // When the style option's state does not call for a ring, the row paints nothing of its own.
    if (!FocusRing::shows(option))
        return;
    QPainter painter(row);
    // The ring is inset 2 px on each side, with a corner radius of 4.
    FocusRing::paint(painter, row->palette(), QRectF(row->rect()).adjusted(2, 0, -2, 0), {}, 4);
}

// A menu that deletes itself once closed, shown without waiting for it.
void popUp(QWidget* owner, const std::function<void(QMenu&)>& fill, const QPoint& at) {
    auto* menu = new QMenu(owner);
    // The menu is parented to owner and freed when closed. popup returns at once, so the caller is
    // not blocked.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fill(*menu);
    menu->popup(at);
}

// These spacings are shared by the header and column rows, so their labels and value columns line
// up.
constexpr double labelMinimumWidth = 96;
constexpr double horizontalSpacing = 8;
constexpr double verticalSpacing = 3;

} // namespace

void populatePlotMenu(QMenu& menu, const std::vector<ColumnKey>& keys,
                      const StreamPlotRowState& state, const StreamPlotMenuEnabled& enabled,
                      const StreamRowActions& actions) {
    // One item per plot pane, numbered from 1. Triggering an item asks for the opposite of the
    // entry's current selection.
    if (!state.paneEntries.empty()) {
        for (const auto& entry : state.paneEntries) {
            QAction* item =
                menu.addAction(QStringLiteral("Plot ") + QString::number(entry.index + 1));
            if (entry.isSelected)
                item->setIcon(SymbolIcons::icon("checkmark"_symbol));
            item->setEnabled(StreamSidebarModel::paneEntryEnabled(enabled, entry));
            // The lambda copies actions, keys and entry so it does not depend on the caller's
            // locals. Using the menu as context drops the connection when the menu is deleted.
            QObject::connect(item, &QAction::triggered, &menu, [actions, keys, entry] {
                if (actions.setColumns)
                    actions.setColumns(keys, entry.id, !entry.isSelected);
            });
        }
        menu.addSeparator();
    }
    // New Plot is always listed and only disabled when not enabled. Its callback is checked when
    // triggered.
    QAction* newPlot = menu.addAction(SymbolIcons::icon("plus"_symbol), QStringLiteral("New Plot"));
    newPlot->setEnabled(enabled.newPlot);
    QObject::connect(newPlot, &QAction::triggered, &menu, [actions, keys] {
        if (actions.addPlotPane)
            actions.addPlotPane(keys);
    });
    // Open in Window only exists when a callback for it is set.
    if (actions.openPlotWindow) {
        menu.addSeparator();
        QAction* open = menu.addAction(SymbolIcons::icon("arrow.up.right.square"_symbol),
                                       QStringLiteral("Open in Window"));
        open->setEnabled(enabled.openInWindow);
        QObject::connect(open, &QAction::triggered, &menu,
                         [actions, keys] { actions.openPlotWindow(keys); });
    }
}

void startPlotColumnDrag(QWidget* source, const std::vector<ColumnKey>& keys) {
    if (keys.empty())
        return;
    // The payload holds each key once, in sorted order. For example, {b, a, b} becomes {a, b}.
    std::vector<ColumnKey> sorted(keys);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    auto* drag = new QDrag(source);
    drag->setMimeData(PlotColumnDragPayload{sorted, std::nullopt}.makeMimeData());
    // The drag image is a snapshot of the source widget.
    drag->setPixmap(source->grab());
    // The drag's loop runs with the window held: whatever ends it waits for the drop.
    WindowHold hold(*source);
    // exec runs a nested event loop that returns only after the drop or cancellation.
    drag->exec(Qt::CopyAction);
}

DeviceSectionHeader::DeviceSectionHeader(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 1);
    column->setSpacing(0);
    // Cut as the stream rows under it are, the whole text a hover away.
    title_ = new ElidedLabel(this, Qt::ElideMiddle);
    title_->setWholeTextTip(true);
    title_->setFont(scaled(font(), 0.95, QFont::DemiBold));
    serial_ = new ElidedLabel(this, Qt::ElideMiddle);
    serial_->setWholeTextTip(true);
    serial_->setFont(scaled(font(), 0.75));
    serial_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(title_);
    column->addWidget(serial_);
}

void DeviceSectionHeader::setDevice(const DeviceInfo& device) {
    setText(title_, StreamSidebarModel::deviceTitle(device));
    setText(serial_, device.meta.serialNumber);
    // An empty serial hides the second line, so the header shrinks to the title.
    serial_->setVisible(!device.meta.serialNumber.isEmpty());
}

SidebarGroupHeader::SidebarGroupHeader(const QString& title, const QString& symbol, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 8, 6, 4);
    row->setSpacing(6);
    auto* icon = new QLabel(this);
    // The pixmap is drawn in the label's current WindowText colour at its device pixel ratio.
    // followPalette decides when it is drawn again.
    followPalette(icon, [icon, symbol] {
        icon->setPixmap(SymbolIcons::pixmap(symbol, 16, icon->palette().color(QPalette::WindowText),
                                            icon->devicePixelRatioF()));
    });
    auto* label = plainLabel(this);
    label->setText(title);
    QFont headline = font();
    headline.setBold(true);
    label->setFont(headline);
    row->addWidget(icon);
    // The stretch factor gives the title all the width left after the icon.
    row->addWidget(label, 1);
}

StreamHeaderRow::StreamHeaderRow(StreamRowActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    // A row of the stream list, read as checked while its stream is plotted.
    AccessibleStates::setRole(this, QAccessible::ListItem);
    // The arrow keys move between the rows (the sidebar's StreamListKeys); a click focuses the
    // row too, so the keys go on from where the user clicked.
    setFocusPolicy(Qt::ClickFocus);
    // The label part comes first, then a fixed slot that lines up with the column rows' value
    // slots.
    auto* layout =
        new SidebarValueRowLayout(labelMinimumWidth, horizontalSpacing, verticalSpacing, this);
    layout->setContentsMargins(8, 0, 6, 0);
    auto* labelPart = new QWidget(this);
    auto* labelRow = new QHBoxLayout(labelPart);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(8);
    disclosure_ = new QToolButton(labelPart);
    disclosure_->setAutoRaise(true);
    // No Tab stop, in any window: the row before it is the keyboard's (Left and Right close and
    // open the stream), and a click leaves the focus where it was.
    disclosure_->setFocusPolicy(Qt::NoFocus);
    disclosure_->setFixedSize(12, 18);
    disclosure_->setIconSize(QSize(10, 10));
    // Only a request is made here. The chevron and expanded_ change when setState is called again.
    connect(disclosure_, &QToolButton::clicked, this, [this] {
        if (onExpandedChanged)
            onExpandedChanged(!expanded_);
    });
    nameControl_ = new QWidget(labelPart);
    nameControl_->setMinimumWidth(96);
    nameControl_->setCursor(Qt::PointingHandCursor);
    auto* names = new QVBoxLayout(nameControl_);
    names->setContentsMargins(0, 2, 0, 2);
    names->setSpacing(0);
    name_ = new ElidedLabel(nameControl_, Qt::ElideMiddle);
    rate_ = plainLabel(nameControl_);
    rate_->setFont(scaled(font(), 0.85));
    rate_->setForegroundRole(QPalette::PlaceholderText);
    names->addWidget(name_);
    names->addWidget(rate_);
    // Clicks, drags and context menus on the name area all pass through eventFilter.
    nameControl_->installEventFilter(this);
    labelRow->addWidget(disclosure_);
    labelRow->addWidget(nameControl_, 1);
    layout->addWidget(labelPart);
    auto* valueSlot = new QWidget(this);
    // A 96 x 1 placeholder with no content, matching the 96 px ValueSlotText of the column rows.
    valueSlot->setFixedSize(96, 1);
    layout->addWidget(valueSlot);
}

void StreamHeaderRow::setState(const StreamInfo& stream, bool showDetails, bool isExpanded,
                               const StreamPlotRowState& plotState) {
    // The cached stream and plot state are used later by clickName, popUpPlotMenu and eventFilter.
    stream_ = stream;
    plotState_ = plotState;
    expanded_ = isExpanded;
    disclosure_->setIcon(
        SymbolIcons::icon(isExpanded ? "chevron.down"_symbol : "chevron.right"_symbol));
    setTip(disclosure_, isExpanded ? QStringLiteral("Hide stream columns")
                                   : QStringLiteral("Show stream columns"));
    // A screen reader names the chevron by its stream; the tip says what pressing it does.
    AccessibleStates::setName(disclosure_, stream.name);
    AccessibleStates::setExpanded(disclosure_, isExpanded);
    // The row is where the keyboard opens and closes the stream (the chevron takes no focus).
    AccessibleStates::setExpanded(this, isExpanded);
    setText(name_, stream.name);
    AccessibleStates::setName(this, stream.name);
    setAccent(name_, plotState.isPlottedInAnyPlot);
    AccessibleStates::setChecked(this, plotState.isPlottedInAnyPlot);
    rate_->setVisible(showDetails);
    if (showDetails)
        setText(rate_, StreamSidebarModel::samplingRateText(stream.effectiveSamplingRate));
    // A disabled widget receives no mouse input, so a stream without columns can't be clicked or
    // dragged by its name.
    nameControl_->setEnabled(!stream.columns.empty());
    setTip(this, StreamSidebarModel::streamHelpText(stream, plotState));
}

void StreamHeaderRow::clickName() {
    const auto keys = StreamSidebarModel::streamPlotKeys(stream_);
    // An empty key list or an unset callback does nothing.
    if (!keys.empty() && actions_.toggleInLowestPlot)
        actions_.toggleInLowestPlot(keys);
}

void StreamHeaderRow::popUpPlotMenu(const QPoint& globalPosition) {
    const auto keys = StreamSidebarModel::streamPlotKeys(stream_);
    // popUp calls fill before it returns, while keys is still in scope.
    popUp(
        this,
        [&](QMenu& menu) {
            populatePlotMenu(menu, keys, plotState_,
                             StreamSidebarModel::streamMenuEnabled(!keys.empty(), plotState_),
                             actions_);
        },
        globalPosition);
}

void StreamHeaderRow::paintEvent(QPaintEvent*) {
    // Only the focus ring is painted here. The child widgets draw themselves.
    paintKeyboardFocus(this);
}

bool StreamHeaderRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != nameControl_)
        return QWidget::eventFilter(watched, event);
    // The keys are recomputed from the cached stream for each event.
    const auto keys = StreamSidebarModel::streamPlotKeys(stream_);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The press is recorded but not consumed, so the name widget still receives it.
        pressPosition_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        return false;
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        // The distance is Manhattan. For example, a press at (5,5) and a move to (12,9) gives 7 +
        // 4 = 11.
        if ((move->buttons() & Qt::LeftButton) && !keys.empty() &&
            (move->position().toPoint() - pressPosition_).manhattanLength() >=
                QApplication::startDragDistance()) {
            // Set first: the row may be gone once the drag's loop has returned.
            pressPosition_ = QPoint(-10000, -10000);
            startPlotColumnDrag(this, keys);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* release = static_cast<QMouseEvent*>(event);
        // A release counts as a click only with the left button, inside the name area, and without
        // a drag having started. Every release is consumed either way.
        if (release->button() == Qt::LeftButton &&
            nameControl_->rect().contains(release->position().toPoint()) &&
            pressPosition_ != QPoint(-10000, -10000))
            clickName();
        return true;
    }
    case QEvent::ContextMenu: {
        popUpPlotMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    default:
        return false;
    }
}

StreamColumnRow::StreamColumnRow(StreamRowActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    // A row of the stream list, read as checked while its column is plotted.
    AccessibleStates::setRole(this, QAccessible::ListItem);
    setFocusPolicy(Qt::ClickFocus);
    auto* layout =
        new SidebarValueRowLayout(labelMinimumWidth, horizontalSpacing, verticalSpacing, this);
    // The 28 px left margin indents column rows under their stream's chevron.
    layout->setContentsMargins(28, 1, 6, 1);
    auto* labelPart = new QWidget(this);
    auto* labels = new QVBoxLayout(labelPart);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(0);
    label_ = new ElidedLabel(labelPart, Qt::ElideRight);
    detail_ = plainLabel(labelPart);
    detail_->setFont(scaled(font(), 0.85));
    detail_->setForegroundRole(QPalette::PlaceholderText);
    // The detail line stays hidden until setState asks for details.
    detail_->hide();
    labels->addWidget(label_);
    labels->addWidget(detail_);
    layout->addWidget(labelPart);
    value_ = new ValueSlotText(96, this);
    layout->addWidget(value_);
}

void StreamColumnRow::setState(const ColumnInfo& column, bool showDetails,
                               const StreamPlotRowState& plotState) {
    // The values match when both are absent, both are equal, or both are NaN. Without the NaN
    // test, a NaN value would look changed on every update.
    const bool sameValue =
        column_ && column_->displayValue.has_value() == column.displayValue.has_value() &&
        (!column.displayValue || *column_->displayValue == *column.displayValue ||
         (std::isnan(*column_->displayValue) && std::isnan(*column.displayValue)));
    // When nothing has changed, nothing is set, so repeated updates with the same data cost no
    // work.
    if (column_ && sameValue && column_->key == column.key && column_->name == column.name &&
        column_->units == column.units && column_->dataType == column.dataType &&
        column_->description == column.description && showDetails_ == showDetails &&
        plotState_ == plotState)
        return;
    // Label, detail, accessible and tip texts depend on everything except the value and the key,
    // so a value-only change skips them.
    const bool textsChanged =
        !column_ || column_->name != column.name || column_->description != column.description ||
        column_->units != column.units || column_->dataType != column.dataType ||
        showDetails_ != showDetails || !(plotState_ == plotState);
    column_ = column;
    showDetails_ = showDetails;
    plotState_ = plotState;
    // The value text is set on every call that gets past the early return. A column with no value
    // is drawn dimmed.
    value_->setText(StreamSidebarModel::displayValue(column.displayValue, column.units));
    value_->setDimmed(!column.displayValue);
    if (!textsChanged)
        return;
    setText(label_, StreamSidebarModel::columnLabel(column));
    // The accessible name follows the label text just set.
    AccessibleStates::setName(this, label_->text());
    setAccent(label_, plotState.isPlottedInAnyPlot);
    AccessibleStates::setChecked(this, plotState.isPlottedInAnyPlot);
    detail_->setVisible(showDetails);
    setText(detail_, StreamSidebarModel::columnDetailText(column));
    setTip(this, StreamSidebarModel::columnHelpText(column, plotState));
}

QString StreamColumnRow::valueText() const {
    return value_->text();
}
QString StreamColumnRow::labelText() const {
    return label_->text();
}

void StreamColumnRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        // Only a left press arms the click and the drag.
        pressPosition_ = event->position().toPoint();
    }
}

void StreamColumnRow::mouseMoveEvent(QMouseEvent* event) {
    // A drag needs a left press on this row, the left button still held, and a column from
    // setState.
    if (!pressed_ || !(event->buttons() & Qt::LeftButton) || !column_)
        return;
    if ((event->position().toPoint() - pressPosition_).manhattanLength() <
        QApplication::startDragDistance())
        return;
    // Clearing pressed_ before the drag stops the release that ends it from counting as a click.
    pressed_ = false;
    startPlotColumnDrag(this, {column_->key});
}

void StreamColumnRow::mouseReleaseEvent(QMouseEvent* event) {
    // A click is a left press and release with no drag in between.
    if (pressed_ && event->button() == Qt::LeftButton)
        activate();
    pressed_ = false;
}

void StreamColumnRow::activate() {
    // Before the first setState, or without a callback, nothing happens.
    if (column_ && actions_.toggleInLowestPlot)
        actions_.toggleInLowestPlot({column_->key});
}

void StreamColumnRow::popUpPlotMenu(const QPoint& globalPosition) {
    // No menu is shown before the row has a column.
    if (!column_)
        return;
    popUp(
        this,
        [&](QMenu& menu) {
            populatePlotMenu(menu, {column_->key}, plotState_,
                             StreamSidebarModel::columnMenuEnabled(plotState_), actions_);
        },
        globalPosition);
}

void StreamColumnRow::paintEvent(QPaintEvent*) {
    paintKeyboardFocus(this);
}

void StreamColumnRow::contextMenuEvent(QContextMenuEvent* event) {
    if (!column_)
        return;
    // A mouse-opened menu builds the same menu as popUpPlotMenu, placed at the event's global
    // position.
    popUp(
        this,
        [&](QMenu& menu) {
            populatePlotMenu(menu, {column_->key}, plotState_,
                             StreamSidebarModel::columnMenuEnabled(plotState_), actions_);
        },
        event->globalPos());
}

ValueSlotText::ValueSlotText(int slotWidth, QWidget* parent)
    : QWidget(parent), slotWidth_(slotWidth) {
    // The height is one line of the current font plus 2 px.
    height_ = fontMetrics().height() + 2;
    setFixedHeight(height_);
    // The height is fixed. The width is only a preference, so the layout may narrow the slot.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int ValueSlotText::wantedWidth() const {
    // The width is at least the slot, and wider when the text needs it. For example, a 96 px slot
    // with 120 px of text wants 121.
    return std::max(slotWidth_, textWidth_ + 1);
}

void ValueSlotText::setText(const QString& text) {
    if (text == text_)
        return;
    // The wanted width is compared before and after, so updateGeometry runs only when it changes.
    // Text that still fits the slot only repaints.
    const int wanted = wantedWidth();
    text_ = text;
    textWidth_ = fontMetrics().horizontalAdvance(text_);
    if (wantedWidth() != wanted)
        updateGeometry();
    update();
}

void ValueSlotText::setDimmed(bool dimmed) {
    if (dimmed == dimmed_)
        return;
    dimmed_ = dimmed;
    update();
}

QSize ValueSlotText::sizeHint() const {
    return {wantedWidth(), height_};
}

QSize ValueSlotText::minimumSizeHint() const {
    // A zero minimum width lets the layout shrink the slot, and shownText then elides the text to
    // fit.
    return {0, height_};
}

QString ValueSlotText::shownText() const {
    // The width measured in setText tells whether the text fits, without measuring it again.
    if (textWidth_ < width())
        return text_;
    // Text that does not fit is cut at the right end with an ellipsis.
    return fontMetrics().elidedText(text_, Qt::ElideRight, width());
}

void ValueSlotText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The dimmed state uses the placeholder colour.
    painter.setPen(palette().color(dimmed_ ? QPalette::PlaceholderText : QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, shownText());
}

void ValueSlotText::changeEvent(QEvent* event) {
    // Both the height and the measured width depend on the font, so both are recomputed.
    if (event->type() == QEvent::FontChange) {
        height_ = fontMetrics().height() + 2;
        textWidth_ = fontMetrics().horizontalAdvance(text_);
        setFixedHeight(height_);
        updateGeometry();
    }
    // The base class still handles every change event.
    QWidget::changeEvent(event);
}

StreamMetadataUnavailableRow::StreamMetadataUnavailableRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // The margins match the column rows, so the note lines up with them.
    row->setContentsMargins(28, 1, 6, 1);
    message_ = plainLabel(this);
    message_->setFont(scaled(font(), 0.85));
    message_->setForegroundRole(QPalette::PlaceholderText);
    // A narrow sidebar or a large scale breaks the message into lines rather than cut it.
    message_->setWordWrap(true);
    row->addWidget(message_);
}

void StreamMetadataUnavailableRow::setStream(const StreamInfo& stream) {
    setText(message_, StreamSidebarModel::metadataUnavailableMessage(stream));
}
