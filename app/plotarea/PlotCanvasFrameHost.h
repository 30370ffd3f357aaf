#pragma once

#include "core/PlotColumnDragPayload.h"
#include "core/PlotModel.h"

#include <QMarginsF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class PlotCanvas;
class PlotFrameStore;
struct PlotCanvasInputs;

// The view between a plot pane and its PlotCanvas: the only observer of the session's
// PlotFrameStore. On every frame change it hands the canvas the pane's newest series (at
// most five), the displayed mode (the frame's, else the configured one) and the revision.
// One host per pane keeps one canvas, so the canvas's caches live as long as the pane.
class PlotCanvasFrameHost final : public QWidget {
    Q_OBJECT
public:
    // What the owner decides for the pane, besides the frames.
    struct Inputs {
        PlotPaneSelection pane;
        VerticalAxisMode independentVerticalAxisMode = VerticalAxisMode::independent;
        bool showsIndependentAxisLabels = false;
        double windowSeconds = 10;
        std::optional<double> recordingStartSeconds;
        bool fftLogX = true;
        bool fftLogY = true;
        bool showKey = true;
        bool showsTimeseriesXAxisLabels = true;
        double topPlotInset = 0;
        int rightAxisReservationCount = 0;
        double labelRightInset = 0;
        QMarginsF legendSafeAreaInsets;
        std::optional<QRectF> legendKeepClear; // the pane's controls while shown, canvas coords
        std::function<void(double)> onPlotWidthChange;
        std::function<void()> onCopyViewData;
        std::function<void(double)> onTimeseriesPan;
        std::function<void(double, double)> onTimeseriesZoom;
        std::function<void(const PlotColumnDragPayload&)> onPlotColumnsDropped;
    };

    PlotCanvasFrameHost(const PlotFrameStore& frames, QWidget* parent = nullptr);
    ~PlotCanvasFrameHost() override;

    void setInputs(Inputs inputs);
    // The controls moved (the pane was resized), showed or faded; the rest of the inputs stay.
    void setLegendKeepClear(std::optional<QRectF> area);
    // The room right of the plot for wide tick labels changed; the rest of the inputs stay.
    void setLabelRightInset(double inset);
    const Inputs& inputs() const { return inputs_; }
    PlotCanvas& canvas() const { return *canvas_; }

    // What the canvas is given for these inputs and frames (pure, for tests).
    static PlotCanvasInputs canvasInputs(const Inputs& inputs, const PlotFrameStore& frames);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();

    const PlotFrameStore& frames_;
    Inputs inputs_;
    PlotCanvas* canvas_;
};
