/*
 * Carries a pane's frames and settings to its PlotCanvas and the canvas's requests back to the
 * owner. Every change in the frame store, in the whole inputs or in one of the two single settings
 * rebuilds a PlotCanvasInputs through canvasInputs and hands it to the canvas. Requests from the
 * canvas go to the matching callback in the current inputs, and are dropped while that callback is
 * empty.
 */
#include "app/plotarea/PlotCanvasFrameHost.h"

#include "plot/PlotCanvas.h"
#include "session/PlotFrameStore.h"
#include "session/PlotPaneRules.h"

#include <QResizeEvent>

// The lambdas read inputs_ when the signal arrives, so callbacks replaced by setInputs take effect
// without connecting again.
PlotCanvasFrameHost::PlotCanvasFrameHost(const PlotFrameStore& frames, QWidget* parent)
    : QWidget(parent), frames_(frames), canvas_(new PlotCanvas(this)) {
    connect(&frames_, &PlotFrameStore::changed, this, &PlotCanvasFrameHost::refresh);
    connect(canvas_, &PlotCanvas::plotWidthChanged, this, [this](double width) {
        if (inputs_.onPlotWidthChange)
            inputs_.onPlotWidthChange(width);
    });
    connect(canvas_, &PlotCanvas::copyViewDataRequested, this, [this] {
        if (inputs_.onCopyViewData)
            inputs_.onCopyViewData();
    });
    connect(canvas_, &PlotCanvas::timeseriesPanRequested, this, [this](double seconds) {
        if (inputs_.onTimeseriesPan)
            inputs_.onTimeseriesPan(seconds);
    });
    connect(canvas_, &PlotCanvas::timeseriesZoomRequested, this, [this](double f, double a) {
        if (inputs_.onTimeseriesZoom)
            inputs_.onTimeseriesZoom(f, a);
    });
    connect(canvas_, &PlotCanvas::plotColumnsDropped, this,
            [this](const PlotColumnDragPayload& payload) {
                if (inputs_.onPlotColumnsDropped)
                    inputs_.onPlotColumnsDropped(payload);
            });
}

PlotCanvasFrameHost::~PlotCanvasFrameHost() = default;

// Pure: the result depends only on the arguments, so a test can check it against a store without a
// host or a canvas.
PlotCanvasInputs PlotCanvasFrameHost::canvasInputs(const Inputs& in, const PlotFrameStore& frames) {
    PlotCanvasInputs out;
    out.paneID = in.pane.id;
    // Asks the store for at most five series of this pane.
    out.series = frames.series(in.pane, 5);
    out.columnsChosen = !in.pane.columns.empty();
    const PlotFrameStore::FrameState* frame = frames.frame(in.pane.id);
    // A pane whose frame has not arrived yet is shown in its configured mode.
    out.mode = frame ? frame->mode : in.pane.viewConfig.mode;
    // A spectrum always shares its vertical axis, hides the independent labels and shows its x
    // labels, whatever the window chose.
    if (out.mode == PlotMode::fft) {
        out.verticalAxisMode = VerticalAxisMode::shared;
        out.showsIndependentAxisLabels = false;
        out.showsXAxisLabels = true;
    } else {
        out.verticalAxisMode = in.independentVerticalAxisMode;
        out.showsIndependentAxisLabels = in.showsIndependentAxisLabels;
        out.showsXAxisLabels = in.showsTimeseriesXAxisLabels;
    }
    // A pane without traces has no labels to show, so its plot takes the band as well.
    if (out.series.empty())
        out.showsXAxisLabels = false;
    out.windowSeconds = in.windowSeconds;
    out.viewportEnd = frames.viewportEnd(in.pane);
    // Revision 0 stands for no frame yet.
    out.plotRevision = frame ? frame->revision : 0;
    out.recordingStartSeconds = in.recordingStartSeconds;
    out.fftLogX = in.fftLogX;
    out.fftLogY = in.fftLogY;
    out.showKey = in.showKey;
    out.topPlotInset = in.topPlotInset;
    out.rightAxisReservationCount = in.rightAxisReservationCount;
    out.labelRightInset = in.labelRightInset;
    out.legendSafeAreaInsets = in.legendSafeAreaInsets;
    out.legendKeepClear = in.legendKeepClear;
    return out;
}

void PlotCanvasFrameHost::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    // A full pane takes no more columns, so it is no drop target: no highlight, no drop.
    canvas_->setAcceptDrops(inputs_.pane.columns.size() < PlotPaneRules::maxColumnsPerPane);
    refresh();
}

void PlotCanvasFrameHost::setLegendKeepClear(std::optional<QRectF> area) {
    // The equality checks keep repeated calls with the same value from rebuilding the canvas's
    // inputs.
    if (inputs_.legendKeepClear == area)
        return;
    inputs_.legendKeepClear = area;
    refresh();
}

void PlotCanvasFrameHost::setLabelRightInset(double inset) {
    if (inputs_.labelRightInset == inset)
        return;
    inputs_.labelRightInset = inset;
    refresh();
}

void PlotCanvasFrameHost::refresh() {
    canvas_->setInputs(canvasInputs(inputs_, frames_));
}

void PlotCanvasFrameHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The canvas always covers the whole host.
    canvas_->setGeometry(rect());
}
