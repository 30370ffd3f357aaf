/*
 * Builds the sidebar's Settings section: a header with a reload button, an empty state, and a list
 * of device headings each followed by one row per shown setting. refresh() recomputes everything
 * from the bridge's devices, the search text, the stored favourites and the details default, and
 * runs on bridge changes, relevant defaults changes and setters that change something. Row and
 * heading widgets are kept in maps by id and reused across refreshes, so a row keeps its widget
 * state; only those no longer listed are destroyed. Each refresh ends by emitting the editable and
 * tab-stop id lists when they changed.
 */
#include "settings/SettingsSidebarSections.h"

#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "settings/RPCFavorites.h"
#include "settings/SettingsListing.h"
#include "settings/SettingsWidgets.h"
#include "widgets/PaletteFollower.h"
#include "widgets/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A change of the details key rebuilds through refresh(); a change of the precision key only calls
// precisionChanged() on each existing row.
const QString kShowDetailsKey = QStringLiteral("view.showRPCDetails");
const QString kPrecisionKey = QStringLiteral("view.rpcFloatPrecisionPPM");

// The heading of one device group: its name (or route) and, below, its serial number.
class DeviceHeading : public QWidget {
public:
    explicit DeviceHeading(QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 5, 0, 0);
        layout->setSpacing(0);
        name_ = new ElidedLabel(this, Qt::ElideRight);
        name_->setWholeTextTip(true);
        QFont nameFont = name_->font();
        nameFont.setWeight(QFont::DemiBold);
        nameFont.setPointSizeF(nameFont.pointSizeF() * 0.95);
        name_->setFont(nameFont);
        serial_ = new ElidedLabel(this, Qt::ElideRight);
        serial_->setWholeTextTip(true);
        QFont serialFont = serial_->font();
        serialFont.setPointSizeF(serialFont.pointSizeF() * 0.75);
        serial_->setFont(serialFont);
        serial_->setTextColor(palette().color(QPalette::PlaceholderText));
        layout->addWidget(name_);
        layout->addWidget(serial_);
    }
    void setDevice(const DeviceInfo& device) {
        // Devices without a meta name are headed by their route; the serial line hides when there
        // is no serial.
        name_->setText(device.meta.name.isEmpty() ? device.route : device.meta.name);
        serial_->setText(device.meta.serialNumber);
        serial_->setVisible(!device.meta.serialNumber.isEmpty());
    }

private:
    ElidedLabel* name_;
    ElidedLabel* serial_;
};

} // namespace

SettingsSidebarSections::SettingsSidebarSections(BridgeClient& bridge, RpcFocusBinding* focus,
                                                 DeferredScheduler& scheduler, QWidget* parent)
    : QWidget(parent), bridge_(bridge), focus_(focus), scheduler_(scheduler) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 0, 8, 0);
    outer->setSpacing(2);

    header_ = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(0, 4, 0, 4);
    auto* icon = new QLabel(header_);
    followPalette(
        icon, [icon] { icon->setPixmap(SymbolIcons::icon("gearshape"_symbol).pixmap(16, 16)); });
    auto* title = new QLabel(QStringLiteral("Settings"), header_);
    title->setTextFormat(Qt::PlainText);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    reload_ = new QToolButton(header_);
    reload_->setAutoRaise(true);
    reload_->setIcon(SymbolIcons::icon("arrow.clockwise"_symbol));
    reload_->setAccessibleName(QStringLiteral("Reload"));
    // The offer is cleared before the reload is requested, so the refresh that follows reads the
    // offer as gone and hides the button.
    connect(reload_, &QToolButton::clicked, this, [this] {
        bridge_.setRpcCacheNeedsReload(false);
        bridge_.loadReadableRPCs();
        refresh();
    });
    headerLayout->addWidget(icon);
    headerLayout->addWidget(title);
    headerLayout->addStretch(1);
    headerLayout->addWidget(reload_);
    outer->addWidget(header_);

    empty_ = new QWidget(this);
    empty_->setMinimumHeight(160);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch(1);
    auto* emptyIcon = new QLabel(empty_);
    followPalette(emptyIcon, [emptyIcon] {
        emptyIcon->setPixmap(SymbolIcons::icon("gearshape"_symbol).pixmap(32, 32));
    });
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyTitle_ = new QLabel(empty_);
    emptyTitle_->setTextFormat(Qt::PlainText);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    QFont emptyFont = emptyTitle_->font();
    emptyFont.setBold(true);
    emptyFont.setPointSizeF(emptyFont.pointSizeF() * 1.15);
    emptyTitle_->setFont(emptyFont);
    emptyDescription_ = new QLabel(empty_);
    emptyDescription_->setTextFormat(Qt::PlainText);
    emptyDescription_->setAlignment(Qt::AlignCenter);
    emptyDescription_->setWordWrap(true);
    emptyDescription_->setForegroundRole(QPalette::PlaceholderText);
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addWidget(emptyTitle_);
    emptyLayout->addWidget(emptyDescription_);
    emptyLayout->addStretch(1);
    outer->addWidget(empty_);

    auto* list = new QWidget(this);
    listLayout_ = new QVBoxLayout(list);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(2);
    outer->addWidget(list);
    outer->addStretch(1);

    // Each of these session changes can alter the listed devices or the header's state, so each
    // runs a full refresh.
    connect(&bridge_, &BridgeClient::devicesChanged, this, &SettingsSidebarSections::refresh);
    connect(&bridge_, &BridgeClient::deviceLinkClosedChanged, this,
            &SettingsSidebarSections::refresh);
    connect(&bridge_, &BridgeClient::isInspectionModeChanged, this,
            &SettingsSidebarSections::refresh);
    connect(&bridge_, &BridgeClient::rpcCacheNeedsReloadChanged, this,
            &SettingsSidebarSections::refresh);
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(RPCFavorites::defaultsKey) || key == kShowDetailsKey) {
            refresh();
        } else if (key == kPrecisionKey) {
            for (RpcRow* row : std::as_const(rows_))
                row->precisionChanged();
        }
    });
    refresh();
}

void SettingsSidebarSections::setSearchText(const QString& text) {
    // Equal values are ignored, so setting the same search text twice does not run refresh()
    // again.
    if (text == searchText_)
        return;
    searchText_ = text;
    refresh();
}

void SettingsSidebarSections::setActiveSliderIDs(const QSet<QString>& ids) {
    if (ids == activeSliderIDs_)
        return;
    activeSliderIDs_ = ids;
    refresh();
}

void SettingsSidebarSections::setActions(const RpcRowActions& actions) {
    actions_ = actions;
    // Any favourite handler in the given actions is replaced by this section's own, and existing
    // rows get the new set at once; rows made later get it in refresh().
    actions_.onToggleFavorite = [this](const RpcInfo& rpc) { toggleFavorite(rpc); };
    for (RpcRow* row : std::as_const(rows_))
        row->setActions(actions_);
}

void SettingsSidebarSections::toggleFavorite(const RpcInfo& rpc) {
    RPCFavorites::store(SettingsListing::toggledFavorites(rpc, RPCFavorites::storedIds()));
}

QString SettingsSidebarSections::emptyStateTitle() const {
    // isVisibleTo(this) judges the empty state relative to this widget, so its title is reported
    // even while the sidebar itself is hidden; otherwise a null string.
    return empty_->isVisibleTo(this) ? emptyTitle_->text() : QString();
}

QList<RpcRow*> SettingsSidebarSections::rowsInOrder() const {
    QList<RpcRow*> out;
    // order_ mixes headings and rows; qobject_cast keeps only the rows, in display order.
    for (QWidget* widget : order_) {
        if (auto* row = qobject_cast<RpcRow*>(widget))
            out.push_back(row);
    }
    return out;
}

void SettingsSidebarSections::refresh() {
    // Rows created before any setActions call still get the favourite toggle.
    if (!actions_.onToggleFavorite)
        actions_.onToggleFavorite = [this](const RpcInfo& rpc) { toggleFavorite(rpc); };
    const QStringList favorites = RPCFavorites::storedIds();
    const bool showDetails = UserDefaults::shared().boolValue(kShowDetailsKey, false);
    const auto visible = SettingsListing::visibleDevices(bridge_.devices(), searchText_, favorites);
    sectionShown_ = SettingsListing::shouldShowSettingsSection(visible, searchText_);

    // Header: the reload offer lives in the session.
    reload_->setVisible(bridge_.rpcCacheNeedsReload());
    // The button shows only while the session offers a reload, and is enabled only when the link
    // is open and some setting could be read again; the tooltip names the failed check, the closed
    // link taking precedence.
    const bool linkClosed = bridge_.isDeviceLinkClosed();
    const bool canReload = !linkClosed && SettingsListing::canReloadRPCs(
                                              bridge_.devices(), bridge_.isInspectionMode());
    reload_->setEnabled(canReload);
    reload_->setToolTip(canReload    ? QStringLiteral("Reload all readable setting values")
                        : linkClosed ? QStringLiteral("The device is not connected")
                                     : QStringLiteral("No readable settings to reload"));

    // Rows and headings, reused by id.
    QList<QWidget*> order;
    QSet<QString> keptRows;
    QSet<QString> keptHeadings;
    for (const DeviceInfo& device : visible) {
        // operator[] inserts a null entry for a new id, which is filled at once, so the map never
        // keeps a null widget.
        QWidget*& heading = headings_[device.id()];
        if (!heading)
            heading = new DeviceHeading(listLayout_->parentWidget());
        static_cast<DeviceHeading*>(heading)->setDevice(device);
        keptHeadings.insert(device.id());
        order.push_back(heading);
        for (const RpcInfo& rpc : device.rpcs) {
            const QString id = rpc.id();
            // Rows are looked up the same way; a reused row keeps its widget and only gets new
            // data through setRow().
            RpcRow*& row = rows_[id];
            if (!row) {
                row = new RpcRow(bridge_, focus_, scheduler_, listLayout_->parentWidget());
                row->setActions(actions_);
            }
            // setRow runs on every refresh, so the row's details, slider and favourite marks
            // follow the current defaults and ids.
            row->setRow(rpc, showDetails, activeSliderIDs_.contains(id),
                        RPCFavorites::contains(rpc, favorites));
            keptRows.insert(id);
            order.push_back(row);
        }
    }
    // Anything not listed this time is taken out of the layout, hidden and deleted later, once
    // control is back in the event loop, so a widget still on the call stack is not destroyed.
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (!keptRows.contains(it.key())) {
            listLayout_->removeWidget(it.value());
            it.value()->hide();
            it.value()->deleteLater();
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = headings_.begin(); it != headings_.end();) {
        if (!keptHeadings.contains(it.key())) {
            listLayout_->removeWidget(it.value());
            it.value()->hide();
            it.value()->deleteLater();
            it = headings_.erase(it);
        } else {
            ++it;
        }
    }
    // The layout is rebuilt only when the sequence changed, by removing every kept widget and
    // adding them back in order; show() covers widgets just created. E.g. starring a device's
    // second setting moves it ahead of the first, so the order differs.
    if (order != order_) {
        for (QWidget* widget : order)
            listLayout_->removeWidget(widget);
        for (QWidget* widget : order) {
            listLayout_->addWidget(widget);
            widget->show();
        }
        order_ = order;
    }

    const bool isEmpty = visible.empty();
    // Hidden section: header, empty state and list all hide; shown with nothing to list: header
    // and empty state; otherwise header and list.
    header_->setVisible(sectionShown_);
    empty_->setVisible(sectionShown_ && isEmpty);
    listLayout_->parentWidget()->setVisible(sectionShown_ && !isEmpty);
    // The empty-state texts follow the inspection mode on every refresh, whether or not the empty
    // state is visible.
    if (bridge_.isInspectionMode()) {
        emptyTitle_->setText(QStringLiteral("Settings Unavailable"));
        emptyDescription_->setText(QStringLiteral("Saved logs can be inspected but not queried."));
    } else {
        emptyTitle_->setText(QStringLiteral("No Settings"));
        emptyDescription_->setText(QStringLiteral("Connect a Corvane device to list settings."));
    }

    // While the section is hidden both id lists are empty, so the keyboard chains hold no setting
    // from it; each signal fires only when its list changed.
    const QStringList ids =
        sectionShown_ ? SettingsListing::editableRPCIDs(visible) : QStringList();
    if (ids != editableIDs_) {
        editableIDs_ = ids;
        emit editableSettingIDsChanged(editableIDs_);
    }
    const QStringList stops =
        sectionShown_ ? SettingsListing::tabStopRPCIDs(visible) : QStringList();
    if (stops != tabStopIDs_) {
        tabStopIDs_ = stops;
        emit tabStopSettingIDsChanged(tabStopIDs_);
    }
}
