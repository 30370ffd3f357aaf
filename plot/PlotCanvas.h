#pragma once

#include "plot/PlotCanvasInputs.h"
#include "plot/PlotCursor.h"

#include <QWidget>

class DeferredScheduler;
class QDrag;
struct PlotAxisLabel;

#include <memory>
#include <optional>
#include <vector>

#include "core/PlotColumnDragPayload.h"

// The view that draws one plot pane: axes, traces and the recording offset as cached layers,
// the cursor and legend, pinch-zoom and scroll-pan, the PDF drag-out, a "Copy View Data"
// context menu and a drop target for plot columns.
//
// The canvas never calls the session; everything that leaves it is a signal that the host
// (the window's plot area) connects to BridgeClient. The host calls setInputs() with the
// pane's newest frame; the canvas keeps the pane's plot caches for as long as it lives, so
// the host keeps one canvas per pane.
class PlotCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PlotCanvas(QWidget* parent = nullptr);
    ~PlotCanvas() override;

    void setInputs(PlotCanvasInputs inputs);
    const PlotCanvasInputs& inputs() const;

    // Dark or light appearance; absent follows the widget palette (the default).
    void setColorSchemeOverride(std::optional<PlotColorScheme> scheme);
    PlotColorScheme colorScheme() const;

    // Render the trace layer on the calling thread (tests, screenshots). Off by default: the
    // trace image is then rendered on a worker and the newest request wins.
    void setSynchronousRendering(bool synchronous);

    // The clock and the deferred work of the plot's timing rules (the y-range reuse): the
    // application's main scheduler unless the host gives its window's.
    void setScheduler(DeferredScheduler& scheduler);

    // The data area for the current size, and its width as reported to the host.
    QRectF plotRect() const;
    // The axes' texts and where they stand, as the last evaluation draws them.
    std::vector<PlotAxisLabel> axisLabels() const;
    // Where the extra vertical axes' lines stand, as the last evaluation draws them.
    std::vector<double> independentAxisXs() const;
    // The room right of the plot that the last evaluation's y tick labels and title need
    // (plotLabelRightInset): the host gives it back as the inputs' labelRightInset.
    double wantedLabelRightInset() const;
    // The cursor read-out of the last evaluation (absent while the mouse is outside).
    const std::optional<CursorSelection>& currentCursorSelection() const;

    // Places the cursor as a hover at this location would (absent: the mouse left).
    void setCursorLocation(std::optional<QPointF> location);

    // The PDF a drag-out of the plot carries (empty when the view is too small), its name.
    QByteArray plotPDFData() const;
    QString plotPDFSuggestedName() const;

    // Renders the whole plot (layers, cursor and legend) into an image of the widget size.
    QImage renderImage(qreal devicePixelRatio = 1.0);

signals:
    void plotWidthChanged(double width);
    void wantedLabelRightInsetChanged(double inset);
    void cursorSelectionChanged(const std::optional<CursorSelection>& selection);
    void copyViewDataRequested();
    void timeseriesPanRequested(double seconds);
    void timeseriesZoomRequested(double factor, double anchorFraction);
    void plotColumnsDropped(const PlotColumnDragPayload& payload);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // The platform's drag loop; returns the action the drop target took (IgnoreAction: no
    // drop). Tests stand in for a drop target here.
    virtual Qt::DropAction runDrag(QDrag& drag);

private:
    void evaluate();
    void refreshLayerImages(double ratio, bool forceSynchronous);
    bool traceRequestCurrent(double ratio) const;
    void requestTrace(double ratio);
    void scheduleRepaint();
    void scheduleRescan();
    void refreshLegendImage(double ratio);
    // dirty: the part being repainted (none: all of it); what lies wholly outside it is
    // not drawn.
    void paintAll(QPainter& painter, double ratio, bool forceSynchronous,
                  const QRegion* dirty = nullptr);
    void startDrag(std::optional<std::size_t> legendRow);
    // The legend row, as the legend is drawn now, under this point.
    std::optional<std::size_t> legendRowAt(QPointF position) const;
    // The whole text of a legend name or title drawn cut under this point (empty: none).
    QString cutTextAt(QPointF position) const;

    struct State;
    std::unique_ptr<State> d;
};
