#pragma once

#include "core/DeferredScheduler.h"
#include "core/RpcModel.h"
#include "settings/RpcFocusField.h"
#include "settings/RpcRow.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

class BridgeClient;
class QLabel;
class QToolButton;
class QVBoxLayout;

// The "Settings" part of the stream sidebar: device by device, one setting row per listed
// setting, narrowed by the search text, favourites first; a reload offer after the core
// reported changed settings; an empty state. Rows are kept by setting id and device headings
// by device id, so a row being edited keeps its text while the list around it changes.
class SettingsSidebarSections : public QWidget {
    Q_OBJECT
public:
    SettingsSidebarSections(BridgeClient& bridge, RpcFocusBinding* focus,
                            DeferredScheduler& scheduler = DeferredScheduler::main(),
                            QWidget* parent = nullptr);

    void setSearchText(const QString& text);
    void setActiveSliderIDs(const QSet<QString>& ids);
    // onToggleFavorite is this view's own; the other actions come from the window.
    void setActions(const RpcRowActions& actions);

    // The setting ids of the editable rows in display order (empty while hidden by a search).
    const QStringList& editableSettingIDs() const { return editableIDs_; }
    // The setting ids of the rows whose control the window's Tab reaches: the editable fields,
    // and the switches and buttons between them, in display order.
    const QStringList& tabStopSettingIDs() const { return tabStopIDs_; }
    bool isSectionShown() const { return sectionShown_; }
    QString emptyStateTitle() const;
    QToolButton* reloadButton() const { return reload_; }
    RpcRow* row(const QString& settingId) const { return rows_.value(settingId); }
    // The row widgets in display order.
    QList<RpcRow*> rowsInOrder() const;

    void toggleFavorite(const RpcInfo& rpc);

signals:
    void editableSettingIDsChanged(const QStringList& ids);
    void tabStopSettingIDsChanged(const QStringList& ids);

public slots:
    void refresh();

private:
    BridgeClient& bridge_;
    QPointer<RpcFocusBinding> focus_;
    DeferredScheduler& scheduler_;
    QString searchText_;
    QSet<QString> activeSliderIDs_;
    RpcRowActions actions_;

    QWidget* header_ = nullptr;
    QToolButton* reload_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyDescription_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QHash<QString, RpcRow*> rows_;
    QHash<QString, QWidget*> headings_;
    QList<QWidget*> order_;
    QStringList editableIDs_;
    QStringList tabStopIDs_;
    bool sectionShown_ = true;
};
