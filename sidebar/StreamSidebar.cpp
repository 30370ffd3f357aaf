/*
 * Shows either an empty-state page, when the bridge reports no devices, or a search field over a
 * scrolling list of device headers, stream rows, expanded column rows and the settings sections.
 * refresh() builds the wanted widget order from the bridge's devices, plot panes and the search
 * text. It reuses rows kept in maps by id, and lays them out again only when that order differs
 * from the last one. Which streams are expanded is restored from the stored board layouts once per
 * distinct device set, and written back after each change. Focus requests are counted so that each
 * one is served once, by a visible sidebar.
 */
#include "sidebar/StreamSidebar.h"

#include "core/DeferredScheduler.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "sidebar/BoardViewLayouts.h"
#include "sidebar/StreamListKeys.h"
#include "widgets/AccessibleStates.h"
#include "widgets/KeptTextPlace.h"
#include "widgets/KeyboardFocusReveal.h"
#include "widgets/PaletteFollower.h"
#include "widgets/SymbolIcons.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Read on every refresh and watched through UserDefaults::changed, so toggling it anywhere redraws
// the rows with or without details.
const QString showStreamDetailsKey = QStringLiteral("view.showStreamDetails");

// Builds the page shown instead of the list when there are no devices; the stretch of 1 above and
// 2 below places the message above the middle.
QWidget* makeEmptyState(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->addStretch(1);
    auto* icon = new QLabel(box);
    icon->setAlignment(Qt::AlignCenter);
    followPalette(icon, [icon] {
        icon->setPixmap(SymbolIcons::pixmap("waveform"_symbol, 36,
                                            icon->palette().color(QPalette::PlaceholderText),
                                            icon->devicePixelRatioF()));
    });
    auto* title = new QLabel(QStringLiteral("No Streams"), box);
    title->setAlignment(Qt::AlignCenter);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    title->setFont(big);
    auto* text = new QLabel(QStringLiteral("Connect a Corvane device to list streams."), box);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(text);
    column->addStretch(2);
    return box;
}

// The sidebar's watermark: a monochrome mark, drawn as a template at low opacity.
void paintLogo(QPainter& painter, const QRectF& box, const QColor& color) {
    // Everything is drawn in the largest square centred in box, and every length is a fraction of
    // its side, so the mark scales with the sidebar.
    const double size = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
    QPen pen(color, size * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The ring is inset by 5% of the side on every edge, so the pen, 6% wide, stays inside the
    // square.
    painter.drawEllipse(square.adjusted(size * 0.05, size * 0.05, -size * 0.05, -size * 0.05));
    QPainterPath wave;
    const double left = square.left() + size * 0.2, width = size * 0.6;
    const double mid = square.center().y();
    // 49 points span 60% of the side, starting 20% in: 1.5 sine periods whose height is 0.17 of
    // the side at the middle (t = 0.5) and falls to half that at both ends, where 1 - |t - 0.5| is
    // 0.5.
    for (int i = 0; i <= 48; ++i) {
        const double t = i / 48.0;
        const double y = mid - std::sin(t * 2 * M_PI * 1.5) * size * 0.17 * (1 - std::abs(t - 0.5));
        if (i == 0)
            wave.moveTo(left, y);
        else
            wave.lineTo(left + t * width, y);
    }
    painter.drawPath(wave);
}

} // namespace

StreamSidebar::StreamSidebar(BridgeClient& bridge, QWidget* parent)
    : QWidget(parent), bridge_(bridge) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // Both pages sit in one vertical layout, and refresh() shows exactly one of them.
    emptyState_ = makeEmptyState(this);
    stack->addWidget(emptyState_);

    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(4);
    search_ = new QLineEdit(content_);
    search_->setPlaceholderText(QStringLiteral("Search Streams and Settings"));
    search_->setAccessibleName(search_->placeholderText());
    // Hidden and shown again (distraction-free, the stream column, the window's arrangements),
    // it comes back as the user left it.
    KeptTextPlace::keep(search_);
    search_->setClearButtonEnabled(true);
    auto* searchBox = new QHBoxLayout();
    searchBox->setContentsMargins(8, 0, 8, 0);
    searchBox->addWidget(search_);
    column->addLayout(searchBox);
    scroll_ = new QScrollArea(content_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The rows' own controls are the Tab stops; a click on the page's background still takes
    // the focus from a field (ending its edit), as a click elsewhere does.
    scroll_->setFocusPolicy(Qt::ClickFocus);
    // Its viewport stands in for it as focus proxy; a reader hears the page alone.
    AccessibleStates::setFocusedOnlyAsItself(scroll_->viewport());
    KeyboardFocusReveal::install(scroll_);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    body_ = new QWidget(scroll_);
    // Follow the column's width instead of growing past it: rows stack when narrow.
    body_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rowsLayout_ = new QVBoxLayout(body_);
    rowsLayout_->setContentsMargins(0, 0, 0, 8);
    rowsLayout_->setSpacing(0);
    // The trailing stretch keeps the rows packed at the top; refresh() removes it and adds it
    // again after the rows.
    rowsLayout_->addStretch(1);
    scroll_->setWidget(body_);
    // After setWidget, which fills the widget's background: the logo shows through the rows.
    body_->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    stack->addWidget(content_);
    // Parented to body_ but placed in the layout only by refresh(), as the first entry of the
    // order when the streams section shows.
    streamsHeader_ = new SidebarGroupHeader(QStringLiteral("Streams"), "waveform"_symbol, body_);
    // Keyboard navigation asks for the rows through this callback each time, so it always sees the
    // order of the last refresh.
    keys_ = new StreamListKeys(
        search_, scroll_, [this] { return keyboardRows(); }, this);

    // The rows are filtered again before the signal goes out, so listeners already see the
    // filtered list.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        refresh();
        emit searchTextChanged(text);
    });
    // A device change restores expansions before refreshing; a pane change only refreshes, so the
    // rows' plot states follow the panes.
    connect(&bridge_, &BridgeClient::devicesChanged, this, &StreamSidebar::devicesChanged);
    connect(&bridge_, &BridgeClient::plotPanesChanged, this, &StreamSidebar::refresh);
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == showStreamDetailsKey)
            refresh();
    });
    refresh();
}

void StreamSidebar::setOpenPlotWindow(std::function<void(const std::vector<ColumnKey>&)> open) {
    openPlotWindow_ = std::move(open);
}

// The old sections widget is deleted on a later turn; until then it is still in the rows layout,
// which the forced refresh below rebuilds without it.
void StreamSidebar::setSettingsSections(QWidget* sections) {
    if (settingsSections_)
        settingsSections_->deleteLater();
    settingsSections_ = sections;
    if (sections)
        sections->setParent(body_);
    order_.clear(); // force a re-layout that places the sections
    refresh();
}

void StreamSidebar::setFocusRequest(int counter) {
    const bool changed = counter != focusRequest_;
    focusRequest_ = counter;
    // Focus is asked for only when the counter changes to a value of 1 or more; setting the same
    // counter again, or 0, does nothing.
    if (!changed || counter < 1)
        return;
    focusSearchNextTurn();
}

void StreamSidebar::adoptFocusRequest(int counter) {
    focusRequest_ = counter;
    servedFocusRequest_ = counter;
}

void StreamSidebar::noteFocusRequestComing() {
    // Letters typed into the search from now until the request is served (pressed right after
    // the shortcut) are the user's: they are not selected, for the next key to replace them.
    search_->setModified(false);
}

void StreamSidebar::focusSearchNextTurn() {
    // Deferred with a zero-length timer; a request already served, by an earlier turn or by
    // showEvent, is skipped through servedFocusRequest_.
    QTimer::singleShot(0, this, [this] {
        // A sidebar not on screen leaves the request to the one that is, or to its own
        // appearance.
        if (!search_->isVisible() || servedFocusRequest_ == focusRequest_)
            return;
        servedFocusRequest_ = focusRequest_;
        search_->setFocus(Qt::ShortcutFocusReason);
        // Typing after noteFocusRequestComing cleared the flag marks the field modified and keeps
        // that text unselected; otherwise all the text is selected so the next key replaces it.
        if (!search_->isModified())
            search_->selectAll();
    });
}

QString StreamSidebar::searchText() const {
    return search_->text();
}

void StreamSidebar::setSearchText(const QString& text) {
    search_->setText(text);
}

bool StreamSidebar::showStreamDetails() const {
    return UserDefaults::shared().boolValue(showStreamDetailsKey, false);
}

void StreamSidebar::setExpanded(const QString& itemId, bool expanded) {
    // insert().second and erase()'s count are false for an id already expanded or already
    // collapsed, so a repeated call neither refreshes nor saves.
    const bool changed = expanded ? expanded_.insert(itemId).second : expanded_.erase(itemId) > 0;
    if (!changed)
        return;
    refresh();
    saveExpandedStreams();
}

StreamColumnRow* StreamSidebar::columnRow(const ColumnKey& key) const {
    const auto it = columnRows_.find(key);
    // Null when no row is kept for the key (collapsed or filtered-out rows are pruned), or when
    // the row is not visible, as while the empty state hides the content page.
    return it == columnRows_.end() || !it->second->isVisibleTo(this) ? nullptr : it->second;
}

StreamHeaderRow* StreamSidebar::streamRow(const QString& itemId) const {
    const auto it = streamRows_.find(itemId);
    return it == streamRows_.end() || !it->second->isVisibleTo(this) ? nullptr : it->second;
}

bool StreamSidebar::isShowingEmptyState() const {
    return emptyState_->isVisibleTo(this);
}

bool StreamSidebar::isShowingStreamsSection() const {
    return !isShowingEmptyState() && streamsHeader_->isVisibleTo(this);
}

void StreamSidebar::devicesChanged() {
    restoreExpandedStreams();
    refresh();
}

void StreamSidebar::restoreExpandedStreams() {
    const auto& devices = bridge_.devices();
    const QString signature = StreamSidebarModel::deviceSignature(devices);
    // An empty signature (no devices) clears the remembered one, so the same devices connecting
    // again restore again; an unchanged signature returns early, so the user's changes since the
    // last restore are kept.
    if (signature.isEmpty()) {
        restoredSignature_.clear();
        return;
    }
    if (signature == restoredSignature_)
        return;
    const auto store = BoardViewLayoutStore::fromRawValue(
        UserDefaults::shared().stringValue(BoardViewLayouts::storageKey, QString()));
    auto restored = StreamSidebarModel::restoredExpandedStreams(store, devices);
    applyingExpanded_ = true;
    // Set before the save is scheduled, because saveExpandedStreams writes only while the current
    // devices match this signature.
    restoredSignature_ = signature;
    const bool changed = restored != expanded_;
    expanded_ = std::move(restored);
    applyingExpanded_ = false;
    // Only a restore that changes the set refreshes and schedules a save; otherwise the stored
    // layout already holds what the save would write.
    if (changed) {
        refresh();
        saveExpandedStreamsNextTurn();
    }
}

void StreamSidebar::saveExpandedStreamsNextTurn() {
    // The window restores its own board layout from the same devices change; saving at once
    // would create boards without panes before that restore has read them.
    if (savePending_)
        return;
    // savePending_ folds every request made before the posted task runs into one save; the
    // QPointer drops the task if the sidebar is destroyed first.
    savePending_ = true;
    QPointer<StreamSidebar> self(this);
    bridge_.scheduler().post([self] {
        if (!self)
            return;
        self->savePending_ = false;
        self->saveExpandedStreams();
    });
}

void StreamSidebar::saveExpandedStreams() {
    // The devices of a saved log being inspected get no boards from it.
    if (applyingExpanded_ || bridge_.isInspectionMode())
        return;
    const auto& devices = bridge_.devices();
    const QString signature = StreamSidebarModel::deviceSignature(devices);
    // expanded_ belongs to the device set last restored, so with an empty or different signature
    // it would be stored under the wrong boards.
    if (signature.isEmpty() || signature != restoredSignature_)
        return;
    auto& defaults = UserDefaults::shared();
    const QString current = defaults.stringValue(BoardViewLayouts::storageKey, QString());
    // Keep a copy of a text we cannot read rather than losing it to this save.
    if (!current.isEmpty() && !BoardViewLayoutStore::decodes(current))
        defaults.setValue(BoardViewLayouts::backupKey, current);
    const auto store = StreamSidebarModel::savedExpandedStreams(
        BoardViewLayoutStore::fromRawValue(current), devices, expanded_);
    // rawValue() is optional; when it yields nothing, the stored text is left as it was.
    if (const auto text = store.rawValue())
        defaults.setValue(BoardViewLayouts::storageKey, *text);
}

// Each row gets its own copy of these callbacks, which capture this and forward to the bridge.
StreamRowActions StreamSidebar::rowActions() {
    StreamRowActions actions;
    actions.toggleInLowestPlot = [this](const std::vector<ColumnKey>& keys) {
        bridge_.toggleColumnsInLowestPlot(keys);
    };
    actions.setColumns = [this](const std::vector<ColumnKey>& keys, std::int64_t pane, bool on) {
        bridge_.setColumns(keys, pane, on);
    };
    actions.addPlotPane = [this](const std::vector<ColumnKey>& keys) { bridge_.addPlotPane(keys); };
    // Left empty when no opener is set, which means no "Open in Window" item; the inner check
    // covers an opener that is empty when called.
    if (openPlotWindow_)
        actions.openPlotWindow = [this](const std::vector<ColumnKey>& keys) {
            if (openPlotWindow_)
                openPlotWindow_(keys);
        };
    return actions;
}

void StreamSidebar::refresh() {
    const auto& devices = bridge_.devices();
    // With no devices only the empty page shows; the kept rows stay in their maps until devices
    // return.
    const bool empty = devices.empty();
    emptyState_->setVisible(empty);
    content_->setVisible(!empty);
    if (empty)
        return;

    const bool details = showStreamDetails();
    const auto& panes = bridge_.plotPanes();
    const auto groups = StreamSidebarModel::visibleStreamGroups(devices, search_->text());
    const bool showsStreams = StreamSidebarModel::showsStreamsSection(groups, search_->text());

    // Every widget to show, in display order; comparing this list with order_ decides whether the
    // layout is rebuilt.
    std::vector<QWidget*> order;
    if (showsStreams)
        order.push_back(streamsHeader_);
    std::set<QString> liveDevices, liveStreams, liveUnavailable;
    std::set<ColumnKey> liveColumns;
    for (const auto& group : groups) {
        // operator[] inserts a null entry for a new id, which is then filled in place through the
        // reference.
        DeviceSectionHeader*& header = deviceHeaders_[group.id()];
        if (!header)
            header = new DeviceSectionHeader(body_);
        header->setDevice(group.device);
        liveDevices.insert(group.id());
        order.push_back(header);
        for (const auto& item : group.rows) {
            StreamHeaderRow*& row = streamRows_[item.id];
            if (!row) {
                row = new StreamHeaderRow(rowActions(), body_);
                // A stream row is registered with the key handler only when it is created; a
                // reused row is already watched.
                keys_->watch(row);
                row->onExpandedChanged = [this, id = item.id](bool on) { setExpanded(id, on); };
            }
            const bool isExpanded = expanded_.count(item.id) > 0;
            row->setState(item.stream, details, isExpanded,
                          StreamSidebarModel::plotState(
                              StreamSidebarModel::streamPlotKeys(item.stream), panes));
            liveStreams.insert(item.id);
            order.push_back(row);
            // A collapsed stream adds nothing below it, so its column rows are pruned once the
            // order changes.
            if (!isExpanded)
                continue;
            // An expanded stream with no column metadata shows a single message row instead, kept
            // under the stream's id.
            if (item.stream.columns.empty()) {
                StreamMetadataUnavailableRow*& unavailable = unavailableRows_[item.id];
                if (!unavailable)
                    unavailable = new StreamMetadataUnavailableRow(body_);
                unavailable->setStream(item.stream);
                liveUnavailable.insert(item.id);
                order.push_back(unavailable);
                continue;
            }
            for (const auto& column : item.stream.columns) {
                // Column rows are kept by ColumnKey, so a column keeps its row and value slot
                // across refreshes while its stream stays expanded.
                StreamColumnRow*& columnRow = columnRows_[column.key];
                if (!columnRow)
                    columnRow = new StreamColumnRow(rowActions(), body_);
                keys_->watch(columnRow);
                columnRow->setState(column, details,
                                    StreamSidebarModel::plotState({column.key}, panes));
                liveColumns.insert(column.key);
                order.push_back(columnRow);
            }
        }
    }
    if (settingsSections_)
        order.push_back(settingsSections_);

    // setState has already updated every row above; only a new set or order of widgets goes on to
    // pruning and the new layout.
    if (order == order_)
        return; // same rows in the same places: values were updated in place

    // Drops each kept row whose key is not in live; hide() takes it off screen now, because
    // deleteLater frees it only on a later turn.
    const auto prune = [](auto& rows, const auto& live) {
        for (auto it = rows.begin(); it != rows.end();) {
            if (!live.count(it->first)) {
                it->second->hide();
                it->second->deleteLater();
                it = rows.erase(it);
            } else {
                ++it;
            }
        }
    };
    prune(deviceHeaders_, liveDevices);
    prune(streamRows_, liveStreams);
    prune(columnRows_, liveColumns);
    prune(unavailableRows_, liveUnavailable);

    // takeAt removes only the layout items (widget and spacer items); deleting them leaves the
    // widgets, which are added again below in the new order.
    while (rowsLayout_->count() > 0)
        delete rowsLayout_->takeAt(0);
    // streamsHeader_ is never pruned, so when a search matches nothing it must be hidden here,
    // having been shown by an earlier layout.
    streamsHeader_->setVisible(showsStreams);
    for (QWidget* widget : order) {
        rowsLayout_->addWidget(widget);
        widget->show();
    }
    rowsLayout_->addStretch(1);
    order_ = std::move(order);
}

std::vector<QWidget*> StreamSidebar::keyboardRows() const {
    // Filters the last laid-out order down to visible stream and column rows, skipping device
    // headers, message rows and the settings sections.
    std::vector<QWidget*> rows;
    for (QWidget* widget : order_)
        if ((qobject_cast<StreamHeaderRow*>(widget) || qobject_cast<StreamColumnRow*>(widget)) &&
            widget->isVisibleTo(this))
            rows.push_back(widget);
    return rows;
}

void StreamSidebar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first appearance restores, refreshes and serves a pending focus request;
    // focusSearchNextTurn leaves requests made while the sidebar was hidden for this moment.
    if (!appeared_) {
        appeared_ = true;
        restoreExpandedStreams();
        refresh();
        if (focusRequest_ >= 1 && focusRequest_ != servedFocusRequest_)
            focusSearchNextTurn();
    }
}

void StreamSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(0.16);
    // The watermark is at most 150 wide, keeps 28 free on each side and is skipped below 24: a
    // 200-wide sidebar gets a 144 square at x 28, with its bottom 18 above the sidebar's bottom.
    const double width = std::min(150.0, double(this->width()) - 56.0);
    if (width < 24)
        return;
    const QRectF box((this->width() - width) / 2.0, height() - 18.0 - width, width, width);
    paintLogo(painter, box, palette().color(QPalette::PlaceholderText));
}
