#pragma once

#include "app/plotarea/PlotAreaLayout.h"

#include <QWidget>

#include <cstdint>

class DocumentWindow;
class FadingGraphControlPane;
class GraphControlActionButton;
class GraphControlToggleButton;
class GraphRailGripMenu;
class PlotCanvasFrameHost;
class QToolButton;
class RailKeys;
struct PlotPaneSelection;

// One plot pane: its frame host (canvas) and, above it, the fading control rail in the
// top-right corner. The same view draws a pane in the window's stack and in a plot pop-out;
// the pop-out always reports its plot width and has no "Window" button or "Open in Window".
class PlotPaneView final : public QWidget {
    Q_OBJECT
public:
    enum class Place { window, popout };

    PlotPaneView(DocumentWindow& window, std::int64_t paneId, Place place,
                 QWidget* parent = nullptr);

    std::int64_t paneId() const { return paneId_; }
    // Layout facts from the stack (window place); the pop-out computes its own.
    // carriesTimeAxis: the pane draws the stack's time labels and title (a pop-out always does).
    // labelRightInset: the widest room right of the plot that the stack's panes want for their
    // tick labels (PlotCanvas::wantedLabelRightInset), so that their plots keep one width.
    void update(const PlotPaneSelection& pane, int index, int paneCount,
                int rightAxisReservationCount, bool carriesTimeAxis, double labelRightInset = 0);
    PlotCanvasFrameHost& host() const { return *host_; }
    FadingGraphControlPane& rail() const { return *rail_; }
    GraphControlToggleButton* toggle(const QString& title) const;
    GraphRailGripMenu* grip() const { return grip_; }
    GraphControlActionButton* windowButton() const { return popOut_; }
    QToolButton* closeButton() const { return close_; }
    // The rail's one Tab stop (the control last used), none while the rail is hidden.
    QWidget* railStop() const;
    // How far below the plot's top the control rail ends for a pane shown in this mode at this
    // index of the stack; 0 while the rail is hidden (distraction-free).
    double railBottomOverPlot(PlotMode displayedMode, int index) const;

signals:
    // The room its canvas wants right of the plot for wide tick labels changed (window place:
    // the stack lays its panes out anew; a pop-out gives its canvas the room itself).
    void labelRoomWanted();

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void placeRail();
    void keepLegendClearOfRail();

    DocumentWindow& window_;
    std::int64_t paneId_;
    Place place_;
    PlotCanvasFrameHost* host_;
    FadingGraphControlPane* rail_;
    GraphControlToggleButton* offset_;
    GraphControlToggleButton* labels_;
    GraphControlToggleButton* logX_;
    GraphControlToggleButton* logY_;
    GraphControlToggleButton* fft_;
    GraphControlActionButton* popOut_ = nullptr;
    GraphRailGripMenu* grip_;
    QToolButton* close_;
    RailKeys* railKeys_ = nullptr;
    double railTop_ = 6;
    PlotAreaLayout::PaneFacts facts_;
    int reservation_ = 0;
};
