#pragma once

#include "core/PlotModel.h"
#include "plot/PlotAxisDescriptor.h"
#include "plot/PlotCanvasInputs.h"
#include "plot/PlotDataPlan.h"

#include <QColor>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;
struct PlotAxisPlacement;

// The three drawing layers of a plot, back to front. Each is a value record drawn into a
// cached image; its equality decides when that image is redrawn.

// Grid, frame, tick labels, titles and the extra vertical axes (or the empty-plot text).
struct PlotAxesLayer {
    QSizeF canvasSize;
    QRectF plotRect;
    PlotAxisDescriptor descriptor;
    std::vector<QColor> traceColors;                 // not compared: the signature stands for them
    QString traceColorSignature;                     // "dark:"/"light:" + the stored palette text
    PlotColorScheme scheme = PlotColorScheme::light; // implied by the signature
    // The width of the recording-offset text on its line (0: none), which the x title keeps
    // clear of. Measured with its digits as zeros, so it changes only with their count.
    double recordingOffsetWidth = 0;

    void draw(QPainter& painter) const;
    void drawGrid(QPainter& painter) const;
    // Both take the layer's texts and axes (plotAxisPlacement), placed once per draw.
    void drawAxisLabels(QPainter& painter, const PlotAxisPlacement& placement) const;
    void drawIndependentAxes(QPainter& painter, const PlotAxisPlacement& placement) const;
    void drawEmpty(QPainter& painter) const;

    friend bool operator==(const PlotAxesLayer& a, const PlotAxesLayer& b) {
        return a.canvasSize == b.canvasSize && a.plotRect == b.plotRect &&
               a.descriptor == b.descriptor && a.traceColorSignature == b.traceColorSignature &&
               a.recordingOffsetWidth == b.recordingOffsetWidth;
    }
};

// One line per series. Redrawn on a new frame revision, a new size or rectangle, new
// colours, a new mode or axis mode, and when the plan's ranges or log flags change (so
// traces and axes never disagree while paused).
struct PlotTraceLayer {
    std::uint64_t revision = 0;
    QSizeF canvasSize;
    QRectF plotRect;
    std::vector<QColor> traceColors;
    QString traceColorSignature;
    std::optional<PlotDataPlan> plan;
    std::vector<PlotSeries> series;
    PlotMode mode = PlotMode::timeseries;
    VerticalAxisMode effectiveAxisMode = VerticalAxisMode::independent;

    enum class Output {
        raster, // line segments, min/max envelope where samples share a pixel column
        vector  // one path per series (PDF)
    };
    // pixelScale: device pixels per unit, for the envelope's pixel columns.
    void draw(QPainter& painter, Output output = Output::raster, double pixelScale = 1.0) const;

    friend bool operator==(const PlotTraceLayer& a, const PlotTraceLayer& b) {
        return a.revision == b.revision && a.canvasSize == b.canvasSize &&
               a.plotRect == b.plotRect && a.traceColorSignature == b.traceColorSignature &&
               a.mode == b.mode && a.effectiveAxisMode == b.effectiveAxisMode && a.plan == b.plan;
    }
};

// The time since the recording started, under the x axis.
struct PlotRecordingOffsetLayer {
    QSizeF canvasSize;
    QRectF plotRect;
    std::optional<QString> offsetText;
    PlotColorScheme scheme = PlotColorScheme::light;

    void draw(QPainter& painter) const;
    // What draw() may touch, with room for the text's antialiased edges; empty without text.
    QRectF bounds() const;
    friend bool operator==(const PlotRecordingOffsetLayer& a, const PlotRecordingOffsetLayer& b) {
        return a.canvasSize == b.canvasSize && a.plotRect == b.plotRect &&
               a.offsetText == b.offsetText && a.scheme == b.scheme;
    }
};

std::optional<QString> recordingOffsetText(const PlotCanvasInputs& inputs,
                                           const std::optional<PlotDataPlan>& plan);
// The room an offset text takes on its line, for PlotAxesLayer::recordingOffsetWidth.
double recordingOffsetWidth(const std::optional<QString>& offsetText);

// Maps a value into [0, 1] of an axis interval; log10 on a logarithmic axis.
double plotAxisFraction(double value, PlotRange range, bool logarithmic);

inline constexpr double traceLineWidth = 1.6;

// Strokes screen segments as one antialiased trace line 1.6 units wide. With a pixel scale
// (device pixels per unit) that is the painter's whole transform on a premultiplied image, the
// line is drawn straight into the image's pixels (PlotTraceRaster); elsewhere through QPainter.
void drawTraceLines(QPainter& painter, const std::vector<QLineF>& segments, const QColor& color,
                    double pixelScale = 0);

// The segments that draw one series on screen, into a reused buffer: points mapped,
// non-finite ones dropped, samples sharing a pixel column folded into one vertical min/max
// line, every segment clipped to a guard band around the canvas. Points stand where a plot of
// `mode` places them (plottedPoint).
void appendTraceSegments(const std::vector<PlotPoint>& points, PlotRange xRange, bool logX,
                         PlotRange yRange, bool logY, QRectF plotRect, QSizeF canvasSize,
                         double pixelScale, std::vector<QLineF>& out,
                         PlotMode mode = PlotMode::timeseries);
