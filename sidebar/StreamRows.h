#pragma once

#include "core/DeviceModel.h"
#include "settings/SettingsWidgets.h"
#include "sidebar/StreamSidebarModel.h"

#include <QLayout>
#include <QWidget>

#include <functional>

class BridgeClient;
class ElidedLabel;
class QLabel;
class QToolButton;

// Callbacks a row uses; the sidebar wires them to the session and the window.
struct StreamRowActions {
    std::function<void(const std::vector<ColumnKey>&)> toggleInLowestPlot;
    std::function<void(const std::vector<ColumnKey>&, std::int64_t paneId, bool enabled)>
        setColumns;
    std::function<void(const std::vector<ColumnKey>&)> addPlotPane;
    std::function<void(const std::vector<ColumnKey>&)> openPlotWindow; // may be empty
};

// Builds the stream or column plot menu (numbered panes, "New Plot", "Open in Window").
void populatePlotMenu(class QMenu& menu, const std::vector<ColumnKey>& keys,
                      const StreamPlotRowState& state, const StreamPlotMenuEnabled& enabled,
                      const StreamRowActions& actions);

// Starts a plot-column drag of the keys (sorted, distinct; no source pane). Nothing happens
// for an empty list.
void startPlotColumnDrag(QWidget* source, const std::vector<ColumnKey>& keys);

class DeviceSectionHeader final : public QWidget {
    Q_OBJECT
public:
    explicit DeviceSectionHeader(QWidget* parent = nullptr);
    void setDevice(const DeviceInfo& device);

private:
    ElidedLabel* title_ = nullptr;
    ElidedLabel* serial_ = nullptr;
};

// A titled section header with a symbol ("Streams", "Settings").
class SidebarGroupHeader final : public QWidget {
    Q_OBJECT
public:
    SidebarGroupHeader(const QString& title, const QString& symbol, QWidget* parent = nullptr);
};

class StreamHeaderRow final : public QWidget {
    Q_OBJECT
public:
    StreamHeaderRow(StreamRowActions actions, QWidget* parent = nullptr);
    void setState(const StreamInfo& stream, bool showDetails, bool isExpanded,
                  const StreamPlotRowState& plotState);
    std::function<void(bool)> onExpandedChanged;
    QToolButton* disclosureButton() const { return disclosure_; }
    bool isExpanded() const { return expanded_; }
    void clickName();
    // The stream's plot menu, opened at a point on screen (the keyboard's way to it).
    void popUpPlotMenu(const QPoint& globalPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    StreamRowActions actions_;
    StreamInfo stream_;
    StreamPlotRowState plotState_;
    bool expanded_ = false;
    QToolButton* disclosure_ = nullptr;
    QWidget* nameControl_ = nullptr;
    ElidedLabel* name_ = nullptr;
    QLabel* rate_ = nullptr;
    QPoint pressPosition_;
};

// A right-aligned value in a slot at least `slotWidth` wide that widens to show a longer text
// whole. It asks its layout for new geometry only when the width the text needs changes (digits
// are of equal width, so rarely), not for every new value: values change five times a second
// in up to hundreds of rows. Cut with an ellipsis only when the row has no room for it.
class ValueSlotText final : public QWidget {
    Q_OBJECT
public:
    explicit ValueSlotText(int slotWidth, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    // The text as painted: whole, or cut when the slot is narrower than the text.
    QString shownText() const;
    void setDimmed(bool dimmed);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The slot's width, or the text's when that is wider.
    int wantedWidth() const;
    QString text_;
    int textWidth_ = 0; // horizontal advance of text_ in the current font
    bool dimmed_ = false;
    int slotWidth_ = 0;
    int height_ = 0;
};

class StreamColumnRow final : public QWidget {
    Q_OBJECT
public:
    StreamColumnRow(StreamRowActions actions, QWidget* parent = nullptr);
    // Updates labels only for what changed; equal inputs cost nothing.
    void setState(const ColumnInfo& column, bool showDetails, const StreamPlotRowState& plotState);
    QString valueText() const;
    ValueSlotText* valueSlot() const { return value_; }
    QString labelText() const;
    const std::optional<ColumnInfo>& column() const { return column_; }
    // What a click does: the column goes into the lowest plot, or out of the plots.
    void activate();
    // The column's plot menu, opened at a point on screen (the keyboard's way to it).
    void popUpPlotMenu(const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    StreamRowActions actions_;
    std::optional<ColumnInfo> column_;
    bool showDetails_ = false;
    StreamPlotRowState plotState_;
    ElidedLabel* label_ = nullptr;
    QLabel* detail_ = nullptr;
    ValueSlotText* value_ = nullptr;
    QPoint pressPosition_;
    bool pressed_ = false;
};

class StreamMetadataUnavailableRow final : public QWidget {
    Q_OBJECT
public:
    explicit StreamMetadataUnavailableRow(QWidget* parent = nullptr);
    void setStream(const StreamInfo& stream);

private:
    QLabel* message_ = nullptr;
};
