#pragma once

#include "core/DeviceModel.h"
#include "sidebar/StreamRows.h"
#include "sidebar/StreamSidebarModel.h"

#include <QWidget>

#include <functional>
#include <map>
#include <set>

class BridgeClient;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class StreamListKeys;

// The stream column of a document window: every connected device with its streams, columns
// and live values, a search over streams and settings, and the settings sections below.
// Rows are kept by id and updated in place, so a live value never rebuilds a row.
class StreamSidebar final : public QWidget {
    Q_OBJECT
public:
    explicit StreamSidebar(BridgeClient& bridge, QWidget* parent = nullptr);

    // The window pops plots out through this (absent: no "Open in Window" item).
    void setOpenPlotWindow(std::function<void(const std::vector<ColumnKey>&)> open);
    // The settings sections shown below the streams (they filter by searchText()).
    void setSettingsSections(QWidget* sections);
    // The window's "Find Setting" counter: from 1 on, each change focuses the search field (on
    // the next turn, or when the sidebar appears if it is not shown then).
    void setFocusRequest(int counter);
    // "Find Setting" was given and its request is on its way: what the user types into the
    // search meanwhile is not selected when the request is served.
    void noteFocusRequestComing();
    // The counter as the window had it when it made this sidebar: requests before it were
    // carried out by the window's other sidebar, and are not carried out again (a sidebar made
    // for a narrowed window would take the keyboard from the field the user is typing in).
    void adoptFocusRequest(int counter);

    QString searchText() const;
    void setSearchText(const QString& text);
    QLineEdit* searchField() const { return search_; }
    const std::set<QString>& expandedStreamIDs() const { return expanded_; }
    void setExpanded(const QString& itemId, bool expanded);
    bool showStreamDetails() const;

    // For tests and the window: the widgets currently shown.
    StreamColumnRow* columnRow(const ColumnKey& key) const;
    StreamHeaderRow* streamRow(const QString& itemId) const;
    bool isShowingEmptyState() const;
    bool isShowingStreamsSection() const;

    // Restoring saves the restored set on the next turn, once the devices change that caused
    // it has reached every other observer.
    void restoreExpandedStreams();
    void saveExpandedStreams();

signals:
    void searchTextChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void devicesChanged();
    StreamRowActions rowActions();
    void saveExpandedStreamsNextTurn();
    void focusSearchNextTurn();
    // The stream and column rows shown, in display order.
    std::vector<QWidget*> keyboardRows() const;

    BridgeClient& bridge_;
    std::function<void(const std::vector<ColumnKey>&)> openPlotWindow_;
    QWidget* emptyState_ = nullptr;
    QWidget* content_ = nullptr;
    QLineEdit* search_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QWidget* streamsHeader_ = nullptr;
    QWidget* settingsSections_ = nullptr;
    StreamListKeys* keys_ = nullptr;

    std::map<QString, DeviceSectionHeader*> deviceHeaders_;
    std::map<QString, StreamHeaderRow*> streamRows_;
    std::map<ColumnKey, StreamColumnRow*> columnRows_;
    std::map<QString, StreamMetadataUnavailableRow*> unavailableRows_;
    std::vector<QWidget*> order_;

    std::set<QString> expanded_;
    bool applyingExpanded_ = false;
    bool savePending_ = false;
    QString restoredSignature_;
    int focusRequest_ = 0;
    int servedFocusRequest_ = 0;
    bool appeared_ = false;
};
