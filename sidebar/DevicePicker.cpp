#include "sidebar/DevicePicker.h"

#include "session/BridgeClient.h"
#include "sidebar/ConnectionProgressPanel.h"
#include "sidebar/DevicePickerController.h"
#include "sidebar/DevicePickerRows.h"
#include "sidebar/LineLimitedLabel.h"
#include "widgets/AccessibleStates.h"
#include "widgets/AskingCheckBox.h"
#include "widgets/Divider.h"
#include "widgets/FocusRing.h"
#include "widgets/KeyboardContextMenu.h"
#include "widgets/KeyboardFocusReveal.h"
#include "widgets/PaletteFollower.h"
#include "widgets/PlainToolTip.h"
#include "widgets/SymbolIcons.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

QToolButton* headerButton(const QString& symbol, const QString& label, const QString& help,
                          QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(SymbolIcons::icon(symbol));
    button->setAccessibleName(label);
    button->setToolTip(help);
    button->setFixedSize(28, 28);
    button->setIconSize(QSize(16, 16));
    return button;
}

QFrame* divider(QWidget* parent) {
    return makeDivider(Qt::Horizontal, parent);
}

} // namespace

DevicePicker::DevicePicker(DevicePickerController* controller, QWidget* parent)
    : QFrame(parent), controller_(controller) {
    controller_->setParent(this);
    setObjectName(QStringLiteral("DevicePickerCard"));
    // The card holds the keyboard when it comes; a screen reader then says what it is.
    setAccessibleName(QStringLiteral("Connect Device"));
    // The list shows that it has the keyboard focus with an accent ring (its arrow keys then
    // move the selection); the ring's place is kept clear when it has not.
    // The ring is the application's focus ring colour, which follows the theme.
    followPalette(this, [this] {
        const QString sheet =
            QStringLiteral(
                "#DevicePickerCard { background: palette(window); border-radius: 16px;"
                " border: 1px solid palette(mid); }"
                " #DevicePickerList { border: 2px solid transparent; border-radius: 6px; }"
                " #DevicePickerList:focus { border-color: %1; }")
                .arg(FocusRing::color(palette()).name());
        if (styleSheet() != sheet) // a new sheet sets the palette again
            setStyleSheet(sheet);
    });
    // Its size, unless the window is smaller: then it gives way (its list scrolls) so that
    // its buttons stay in the window.
    setMaximumWidth(DevicePickerController::cardWidth);
    resize(DevicePickerController::cardWidth, height());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(18, 16, 18, 12);
    header->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Connect Device"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    add_ = headerButton("plus"_symbol, QStringLiteral("Add Device URL"),
                        QStringLiteral("Add device URL"), this);
    refresh_ = headerButton("arrow.clockwise"_symbol, QStringLiteral("Refresh"),
                            QStringLiteral("Refresh"), this);
    header->addWidget(add_);
    header->addWidget(refresh_);
    column->addLayout(header);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    // The list takes what the card's fixed height leaves: 260 with the platform's compact
    // controls, a little less with larger fonts. It scrolls, so it gives way rather than the
    // progress panel being laid over it.
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setObjectName(QStringLiteral("DevicePickerList"));
    scroll_->setAccessibleName(QStringLiteral("Devices"));
    AccessibleStates::setRole(scroll_, QAccessible::List);
    // The list takes focus like a list view: the arrow keys move its selection.
    scroll_->setFocusPolicy(Qt::StrongFocus);
    KeyboardFocusReveal::install(scroll_);
    // The keyboard's way to a remembered row's Edit URL and Forget URL: the Menu key or
    // Shift+F10 on the list opens them for the selected row.
    KeyboardContextMenu::install(scroll_, [this](const QPoint& at) { showRowMenu(at); });
    // The card's first stop: focusing the card focuses the list, ringed, with its selection.
    // Only the list reads as focused then, not the card or the list's viewport.
    setFocusProxy(scroll_);
    AccessibleStates::setFocusedOnlyAsItself(this);
    AccessibleStates::setFocusedOnlyAsItself(scroll_->viewport());
    scroll_->installEventFilter(this);
    listBody_ = new QWidget(scroll_);
    listBody_->setBackgroundRole(QPalette::Base);
    listBody_->setAutoFillBackground(true);
    listLayout_ = new QVBoxLayout(listBody_);
    listLayout_->setContentsMargins(10, 4, 10, 4);
    listLayout_->setSpacing(0);
    listLayout_->addStretch(1);
    scroll_->setWidget(listBody_);
    column->addWidget(scroll_, 1);

    // The panel with its padding: shown, padding and all, only while the phase is not idle.
    progressBox_ = new QWidget(this);
    progress_ = new ConnectionProgressPanel(progressBox_);
    auto* progressPadding = new QVBoxLayout(progressBox_);
    progressPadding->setContentsMargins(12, 8, 12, 10);
    progressPadding->addWidget(progress_);
    column->addWidget(progressBox_);

    column->addWidget(divider(this));
    // The window's logging switch: shown as it is until the window switches it (a question may
    // come first).
    logToggle_ = new AskingCheckBox(QStringLiteral("Log data from start"), this);
    serialToggle_ = new QCheckBox(QStringLiteral("Show all serial ports"), this);
    for (QCheckBox* toggle : {static_cast<QCheckBox*>(logToggle_), serialToggle_}) {
        auto* box = new QHBoxLayout();
        box->setContentsMargins(18, 10, 18, 0);
        box->addWidget(toggle);
        column->addLayout(box);
    }

    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(18, 14, 18, 14);
    footer->setSpacing(12);
    loggingLabel_ = new LineLimitedLabel(2, this);
    QFont caption = loggingLabel_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    loggingLabel_->setFont(caption);
    QPalette red = loggingLabel_->palette();
    red.setColor(QPalette::WindowText, QColor(210, 50, 45));
    loggingLabel_->setPalette(red);
    footer->addWidget(loggingLabel_, 1);
    footer->addStretch(0);
    cancel_ = new QPushButton(this);
    connect_ = new QPushButton(this);
    connect_->setDefault(true);
    footer->addWidget(cancel_);
    footer->addWidget(connect_);
    column->addLayout(footer);

    auto& c = *controller_;
    connect(add_, &QToolButton::clicked, &c, &DevicePickerController::beginAdd);
    connect(refresh_, &QToolButton::clicked, &c, &DevicePickerController::refreshDevices);
    connect(cancel_, &QPushButton::clicked, &c, &DevicePickerController::cancelOrDismiss);
    connect(connect_, &QPushButton::clicked, &c, &DevicePickerController::connectSelected);
    connect(logToggle_, &AskingCheckBox::asked, &c, [&c](bool on) {
        if (on != c.isLoggingEnabled())
            c.setLoggingEnabled(on);
    });
    connect(serialToggle_, &QCheckBox::toggled, &c, [&c](bool on) {
        if (on != c.showAllSerialPorts())
            c.setShowAllSerialPorts(on);
    });
    connect(&c, &DevicePickerController::changed, this, &DevicePicker::refresh);
    refresh();
}

QCheckBox* DevicePicker::logToggle() const {
    return logToggle_;
}

DevicePickerRow* DevicePicker::rowFor(const QString& url) const {
    const auto it = rows_.find(url);
    return it == rows_.end() ? nullptr : it->second;
}

void DevicePicker::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (!appeared_) {
        appeared_ = true;
        controller_->appear();
    }
}

bool DevicePicker::moveSelection(const QKeyEvent& event) {
    // The keys of a list: a row up or down, a page (the rows the list shows) up or down, the
    // first or the last row.
    enum class Move { row, page, end };
    Move move = Move::row;
    int direction = 0;
    switch (event.key()) {
    case Qt::Key_Up:
        direction = -1;
        break;
    case Qt::Key_Down:
        direction = 1;
        break;
    case Qt::Key_PageUp:
        move = Move::page;
        direction = -1;
        break;
    case Qt::Key_PageDown:
        move = Move::page;
        direction = 1;
        break;
    case Qt::Key_Home:
        move = Move::end;
        direction = -1;
        break;
    case Qt::Key_End:
        move = Move::end;
        direction = 1;
        break;
    default:
        return false;
    }
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    if (!controller_->isListEnabled())
        return true;
    const auto& devices = controller_->bridge().availableDevices();
    if (move == Move::end && !devices.empty())
        controller_->select(direction < 0 ? devices.front().url : devices.back().url);
    else if (move == Move::page)
        controller_->moveSelection(direction * rowsPerPage());
    else
        controller_->moveSelection(direction);
    if (const auto url = controller_->selection())
        if (DevicePickerRow* row = rowFor(*url))
            scroll_->ensureWidgetVisible(row, 0, 0);
    return true;
}

int DevicePicker::rowsPerPage() const {
    // As many rows as the list shows, counted from the selected row's height (rows differ by
    // their routes); at least one.
    const auto url = controller_->selection();
    const DevicePickerRow* row = url ? rowFor(*url) : nullptr;
    if (!row && !rows_.empty())
        row = rows_.begin()->second;
    const int rowHeight = row ? row->height() : 0;
    return rowHeight > 0 ? std::max(1, scroll_->viewport()->height() / rowHeight) : 1;
}

void DevicePicker::showRowMenu(const QPoint& globalPosition) {
    const auto url = controller_->selection();
    DevicePickerRow* row = url ? rowFor(*url) : nullptr;
    if (!row || !row->editButton()->isVisible())
        return; // only a remembered URL has commands of its own
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<DevicePickerRow> target(row);
    for (QToolButton* button : {row->editButton(), row->forgetButton()}) {
        QAction* action = menu->addAction(button->icon(), button->accessibleName());
        action->setEnabled(button->isEnabled());
        QPointer<QToolButton> press(button);
        connect(action, &QAction::triggered, this, [press] {
            if (press)
                press->click();
        });
    }
    if (QWidget* shown = row->isVisible() ? row : nullptr)
        menu->popup(shown->mapToGlobal(QPoint(0, shown->height())));
    else
        menu->popup(globalPosition);
}

void DevicePicker::focusList() {
    // The editor or row that had the keyboard is gone: the list takes it back, its selection in
    // view, so Return connects to the row just added or edited instead of Qt handing the focus
    // to whichever button follows (a row's "Edit URL").
    if (!listBody_->isEnabled())
        return;
    scroll_->setFocus(Qt::OtherFocusReason);
    if (const auto url = controller_->selection())
        if (DevicePickerRow* row = rowFor(*url))
            scroll_->ensureWidgetVisible(row, 0, 0);
}

bool DevicePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_ && event->type() == QEvent::KeyPress &&
        moveSelection(*static_cast<QKeyEvent*>(event)))
        return true;
    return QFrame::eventFilter(watched, event);
}

void DevicePicker::keyPressEvent(QKeyEvent* event) {
    if (moveSelection(*event)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        controller_->cancelOrDismiss();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        connect_->isEnabled()) {
        controller_->connectSelected();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void DevicePicker::refresh() {
    auto& c = *controller_;
    // A card that is leaving is a picture fading out: what the closing changed (the progress
    // back at rest) never shows on it.
    if (c.isLeaving())
        return;
    rebuildList();
    // While an attempt runs the list's rows are disabled, but the list keeps the keyboard: the
    // controls that go disabled hand it to the list, never to the next button (a second Return
    // of a double tap would otherwise press "Cancel Connection"). Only Escape or a press of that
    // button cancels.
    if (!c.isListEnabled()) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus != scroll_ && focus != cancel_ && isAncestorOf(focus) &&
            !progressBox_->isAncestorOf(focus))
            scroll_->setFocus(Qt::OtherFocusReason);
    }
    listBody_->setEnabled(c.isListEnabled());
    add_->setEnabled(c.isAddEnabled());
    refresh_->setEnabled(c.isRefreshEnabled());
    logToggle_->setEnabled(c.areTogglesEnabled());
    serialToggle_->setEnabled(c.areTogglesEnabled());
    logToggle_->showState(c.isLoggingEnabled());
    {
        const QSignalBlocker blocker(serialToggle_);
        serialToggle_->setChecked(c.showAllSerialPorts());
    }
    loggingLabel_->setVisible(c.isLoggingEnabled());
    loggingLabel_->setFullText(QStringLiteral("\u25CF ") + c.loggingStatusText());
    loggingLabel_->setToolTip(plainToolTip(c.temporaryLogPath()));
    cancel_->setText(c.cancelTitle());
    connect_->setText(c.connectTitle());
    connect_->setEnabled(c.isConnectEnabled());
    progressBox_->setVisible(!c.isIdle());
    progress_->setProgress(c.bridge().connectionProgress());
    if (maximumHeight() != c.cardHeight()) {
        setMaximumHeight(c.cardHeight());
        resize(width(), c.cardHeight());
    }
}

void DevicePicker::rebuildList() {
    auto& c = *controller_;
    const auto& devices = c.bridge().availableDevices();

    // The editor row: "New Device URL" on top while adding, or in place of the edited row.
    const std::optional<QString> wantedEditor =
        c.isAddingURL() ? std::optional<QString>(QString()) : c.editingRememberedURL();
    if (editor_ && editorFor_ != wantedEditor) {
        editor_->deleteLater();
        editor_->hide();
        editor_ = nullptr;
        editorFor_.reset();
    }
    if (!editor_ && wantedEditor) {
        const bool adding = wantedEditor->isEmpty();
        const AvailableDevice* edited = nullptr;
        for (const auto& d : devices)
            if (!adding && d.url == *wantedEditor && DevicePickerController::isRemembered(d))
                edited = &d;
        if (adding || edited) {
            const AvailableDevice device = edited ? *edited : AvailableDevice{};
            editor_ = new DevicePickerURLInlineRow(
                adding ? QStringLiteral("New Device URL") : QStringLiteral("Edit Device URL"),
                adding ? QString() : device.url,
                adding ? QStringLiteral("Add") : QStringLiteral("Save"),
                [this, adding, device](const QString& text) {
                    if (adding)
                        controller_->commitAdd(text);
                    else
                        controller_->commitEdit(device, text);
                    focusList();
                },
                [this] {
                    controller_->cancelEditor();
                    focusList();
                },
                listBody_);
            editorFor_ = wantedEditor;
        }
    }

    // Reuse rows by url; drop rows whose device left the list.
    std::map<QString, DevicePickerRow*> kept;
    for (const auto& device : devices) {
        if (editor_ && editorFor_ && *editorFor_ == device.url)
            continue;
        DevicePickerRow* row = rowFor(device.url);
        if (!row)
            row = new DevicePickerRow(listBody_);
        DevicePickerRow::Actions actions;
        const QString url = device.url;
        actions.onSelect = [this, url] {
            controller_->select(url);
            scroll_->setFocus(Qt::MouseFocusReason);
        };
        actions.onConnect = [this, device] { controller_->connectDevice(device); };
        if (DevicePickerController::isRemembered(device))
            actions.onEdit = [this, device] { controller_->beginEdit(device); };
        actions.onForget = [this, device] {
            controller_->forget(device);
            focusList();
        };
        row->setDevice(device, std::move(actions));
        row->setSelected(c.selection() == url);
        kept[url] = row;
    }
    for (auto& [url, row] : rows_)
        if (!kept.count(url)) {
            row->hide();
            row->deleteLater();
        }
    rows_ = std::move(kept);

    // Lay out in list order without recreating widgets.
    while (listLayout_->count() > 0)
        delete listLayout_->takeAt(0);
    if (editor_ && editorFor_ && editorFor_->isEmpty())
        listLayout_->addWidget(editor_);
    for (const auto& device : devices) {
        if (editor_ && editorFor_ && *editorFor_ == device.url)
            listLayout_->addWidget(editor_);
        else if (auto* row = rowFor(device.url))
            listLayout_->addWidget(row);
    }
    listLayout_->addStretch(1);
    for (auto& [url, row] : rows_)
        row->show();
    if (editor_)
        editor_->show();
}
