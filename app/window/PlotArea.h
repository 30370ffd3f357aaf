#pragma once

#include "app/plotarea/PlotAreaLayout.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class DocumentWindow;
class PlaybackScrubber;
class PlotPaneView;
class QFrame;
class QPropertyAnimation;
class QScrollBar;
class QVBoxLayout;

// The stack of visible plot panes with its label bands and shared right-axis reservation.
// Panes are kept by pane id, so a moved pane keeps its canvas and caches.
class StackedPlots final : public QWidget {
    Q_OBJECT
public:
    explicit StackedPlots(DocumentWindow& window, QWidget* parent = nullptr);
    ~StackedPlots() override;
    // Asked for, not required: on a small screen the plots give way with the window instead
    // of being cut at its edge.
    QSize sizeHint() const override { return {520, 360}; }
    void refresh();
    PlotPaneView* paneView(std::int64_t paneId) const;
    std::vector<std::int64_t> orderedPaneIds() const { return order_; }
    QRect paneGeometry(std::int64_t paneId) const;
    // The pane's close button: the pane's removal that follows fades the pane out while the
    // others move into its place (ease-in-out, 0.16 s).
    void animateClosing(std::int64_t paneId) { closingPaneId_ = paneId; }
    // Views still fading out after their pane was closed.
    std::vector<PlotPaneView*> closingViews() const;

    // Height the panes need at their least (label bands included), and the scroll bar shown
    // while the stack is given less: the panes keep that height and the stack scrolls.
    int minimumPanesHeight() const { return minimumPanesHeight_; }
    QScrollBar& scrollBar() const { return *scroll_; }
    // Where the scroll bar stands while the stack scrolls, in the stack's coordinates: at its
    // right edge, or left of the log pane over the panes' right-hand side; none while it does not.
    std::optional<QRect> scrollBarPlace() const;

signals:
    void panesLaidOut();

protected:
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void layoutPanes(bool animated = false);
    void fadeOut(PlotPaneView* view);
    void placeScrollBar();
    void showFocusedPane(QWidget* focused);
    void followFrames();
    std::vector<PlotPaneSelection> shownPanes() const;
    std::vector<PlotAreaLayout::PaneFacts>
    paneFacts(const std::vector<PlotPaneSelection>& panes) const;

    DocumentWindow& window_;
    QScrollBar* scroll_;
    int minimumPanesHeight_ = 0;
    std::vector<PlotAreaLayout::PaneFacts> laidOut_;
    std::map<std::int64_t, PlotPaneView*> views_;
    std::vector<std::int64_t> order_;
    std::optional<std::int64_t> closingPaneId_;
    std::map<std::int64_t, QPointer<QPropertyAnimation>> moves_;
    QMetaObject::Connection focusWatch_;
};

// The window's plot area: the playback scrubber while inspecting, the stacked plots, the
// capture pane and the slider tray, recomputed from the session and the window state.
class PlotArea final : public QWidget {
    Q_OBJECT
public:
    PlotArea(DocumentWindow& window, QWidget* parent);
    void refresh();

    bool shouldUseSliderOnlyPlotArea() const;
    std::vector<std::int64_t> visiblePlotPaneIds() const;
    StackedPlots& stack() const { return *stack_; }
    PlaybackScrubber* scrubber() const { return scrubber_; }
    QWidget* capturePane() const { return capture_; }
    QWidget* sliderTray() const { return tray_; }
    // The order of the shown regions, for tests: "scrubber", "plots", "capture", "tray", "spacer".
    QStringList regionOrder() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildCapture();
    void rebuildTray();
    void shareHeight();

    DocumentWindow& window_;
    QVBoxLayout* layout_;
    PlaybackScrubber* scrubber_;
    QFrame* scrubberDivider_;
    StackedPlots* stack_;
    QFrame* captureDivider_;
    QPointer<QWidget> capture_;
    QString captureFor_;
    QFrame* trayDivider_;
    QPointer<QWidget> tray_;
    QWidget* topSpacer_;
    QWidget* bottomSpacer_;
    bool refreshScheduled_ = false;
};
