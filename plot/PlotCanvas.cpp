#include "plot/PlotCanvas.h"

#include "core/DeferredScheduler.h"
#include "core/UserDefaults.h"
#include "plot/PlotAccessibility.h"
#include "plot/PlotAxisDescriptor.h"
#include "plot/PlotAxisLabels.h"
#include "plot/PlotDataPlan.h"
#include "plot/PlotDragFiles.h"
#include "plot/PlotGeometry.h"
#include "plot/PlotLayers.h"
#include "plot/PlotOverlays.h"
#include "plot/PlotPanZoom.h"
#include "plot/PlotPdfExport.h"
#include "plot/PlotProfiler.h"
#include "plot/PlotRasterPool.h"
#include "plot/PlotStyle.h"
#include "plot/PlotTracePalette.h"
#include "plot/PlotTraceRenderer.h"
#include "widgets/PlainToolTip.h"
#include "widgets/WindowHold.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <tuple>

namespace {

const QString yHysteresisKey = QStringLiteral("view.yAxisHysteresis");
const QString fftHysteresisKey = QStringLiteral("view.fftAxisHysteresis");
// How much of the room asked for right of the plot must be free before less is asked for.
constexpr double labelRoomGiveBack = 16;

// One cached layer image: redrawn only when the layer value differs from the one drawn.
template <typename Layer> struct LayerImage {
    std::optional<Layer> drawn;
    double ratio = 0;
    QImage image;

    bool isCurrent(const Layer& layer, double r) const {
        return drawn && *drawn == layer && ratio == r;
    }
};

// The axes layer over the canvas colour, as an opaque image: a paint copies it into place
// instead of filling the background and blending a transparent layer over it.
QImage paintAxesLayer(const PlotAxesLayer& layer, double ratio) {
    const QSize pixels(int(std::ceil(layer.canvasSize.width() * ratio)),
                       int(std::ceil(layer.canvasSize.height() * ratio)));
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(PlotStyle::canvas(layer.scheme));
    PlotRasterPool::runAndWait([&] {
        QPainter painter(&image);
        layer.draw(painter);
    });
    return image;
}

// The recording offset's text as a small picture on whole device pixels: the text changes
// when the view moves, and a paint for anything else (such as the smoke drifting over the
// plot) copies the picture instead of laying the text out again.
struct OffsetTextImage {
    LayerImage<PlotRecordingOffsetLayer> picture;
    QPointF origin;

    void draw(QPainter& painter, const PlotRecordingOffsetLayer& layer, double ratio) {
        if (!picture.isCurrent(layer, ratio)) {
            picture.drawn = layer;
            picture.ratio = ratio;
            const QRectF bounds = layer.bounds();
            const QRect pixels =
                QRectF(bounds.topLeft() * ratio, bounds.size() * ratio).toAlignedRect();
            origin = QPointF(pixels.topLeft()) / ratio;
            if (pixels.isEmpty()) {
                picture.image = QImage();
            } else {
                // A text of the same size (the view moving on) draws into the same pixels.
                if (picture.image.size() != pixels.size())
                    picture.image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
                picture.image.setDevicePixelRatio(ratio);
                picture.image.fill(Qt::transparent);
                QPainter p(&picture.image);
                p.translate(-origin);
                layer.draw(p);
            }
        }
        if (!picture.image.isNull())
            painter.drawImage(origin, picture.image);
    }
};

// The legend while no cursor is placed, kept as an image: it changes with the pane's
// series and choices, not with every frame. Its key is everything it is drawn from.
struct LegendImage {
    PlotCanvasInputs inputs; // without points
    QString colorSignature;  // stands for the colours and the scheme
    double dropHighlight = 0;
    double ratio = 0;
    QSizeF size;  // the canvas's: the legend fits its room
    QRectF frame; // where the legend sits, for the backdrop under it
    QPointF origin;
    QImage image;
};

PlotCanvasInputs withoutData(const PlotCanvasInputs& in) {
    PlotCanvasInputs out = in;
    out.plotRevision = 0;
    out.viewportEnd.reset();
    for (PlotSeries& series : out.series)
        series.points.reset();
    return out;
}

// Series drawn the same: a new frame always brings new shared points, so the points are
// compared by identity, not value by value.
bool sameSeries(const std::vector<PlotSeries>& a, const std::vector<PlotSeries>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i].key == b[i].key) || a[i].label != b[i].label || a[i].units != b[i].units ||
            a[i].sampleRate != b[i].sampleRate || a[i].points != b[i].points)
            return false;
    return true;
}

bool sameInputs(const PlotCanvasInputs& a, const PlotCanvasInputs& b) {
    return a.paneID == b.paneID && a.columnsChosen == b.columnsChosen && a.mode == b.mode &&
           a.verticalAxisMode == b.verticalAxisMode &&
           a.showsIndependentAxisLabels == b.showsIndependentAxisLabels &&
           a.windowSeconds == b.windowSeconds && a.viewportEnd == b.viewportEnd &&
           a.plotRevision == b.plotRevision && a.recordingStartSeconds == b.recordingStartSeconds &&
           a.fftLogX == b.fftLogX && a.fftLogY == b.fftLogY && a.showKey == b.showKey &&
           a.showsXAxisLabels == b.showsXAxisLabels && a.topPlotInset == b.topPlotInset &&
           a.rightAxisReservationCount == b.rightAxisReservationCount &&
           a.labelRightInset == b.labelRightInset &&
           a.legendSafeAreaInsets == b.legendSafeAreaInsets &&
           a.legendKeepClear == b.legendKeepClear && sameSeries(a.series, b.series);
}

} // namespace

struct PlotCanvas::State {
    PlotCanvasInputs inputs;
    DeferredScheduler* scheduler = &DeferredScheduler::main();
    PlotPlanner planner{[this] { return scheduler->nowSeconds(); }};
    DeferredScheduler::Token rescan = 0;
    std::optional<PlotColorScheme> schemeOverride;
    bool synchronous = false;

    // Results of the last evaluation.
    QSizeF size;
    std::optional<PlotDataPlan> plan;
    QRectF plotRect;
    std::vector<QColor> colors;
    QString colorSignature;
    PlotColorScheme scheme = PlotColorScheme::light;
    PlotAxesLayer axesLayer;
    PlotTraceLayer traceLayer;
    PlotRecordingOffsetLayer offsetLayer;
    std::optional<CursorSelection> selection;
    std::optional<CursorSelectionSignature> signature;
    bool evaluatedOnce = false;
    std::optional<double> reportedWidth;
    double wantedLabelInset = 0;
    // What the wanted inset was measured from: the tick texts are formatted and measured again
    // only when these change, not with every frame.
    std::tuple<bool, bool, std::vector<double>, QString, QSizeF,
               std::vector<PlotIndependentAxisDescriptor>>
        wantedLabelInsetFrom;

    // Cached images.
    LayerImage<PlotAxesLayer> axesImage;
    std::optional<LegendImage> legendImage;
    OffsetTextImage offsetImage;
    PlotFrostedBackdropCache frostedBackdrop;
    std::optional<PlotTraceLayer> traceRequested; // newest layer sent to the renderer
    double traceRequestedRatio = 0;
    std::optional<std::uint64_t> traceTicket;
    QImage traceImage;
    std::unique_ptr<PlotTraceRenderer> renderer;

    // Interaction.
    std::optional<QPointF> cursorLocation;
    bool dropTargeted = false;
    QVariantAnimation* dropHighlight = nullptr;
    std::optional<QPointF> pressPosition;
    std::optional<std::size_t> pressedLegendRow;
};

PlotCanvas::PlotCanvas(QWidget* parent) : QWidget(parent), d(std::make_unique<State>()) {
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setMinimumSize(40, 40);
    // Decide profiling here, on the main thread: the trace layer may first ask on the worker,
    // and the decision reads the user defaults.
    PlotProfiler::enabled();
    setContextMenuPolicy(Qt::DefaultContextMenu);
    installPlotCanvasAccessibility();
    d->dropHighlight = makePlotDropHighlightAnimation(this);
    connect(d->dropHighlight, &QVariantAnimation::valueChanged, this, [this] { update(); });
    d->renderer =
        std::make_unique<PlotTraceRenderer>(this, [this](std::uint64_t ticket, QImage image) {
            if (!d->traceTicket || *d->traceTicket != ticket)
                return; // stale: a newer request superseded it
            d->traceImage = std::move(image);
            d->traceTicket.reset();
            update();
        });
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == yHysteresisKey || key == fftHysteresisKey ||
            key == QLatin1String(PlotTracePalette::lightPaletteKey) ||
            key == QLatin1String(PlotTracePalette::darkPaletteKey)) {
            evaluate();
            scheduleRepaint();
        }
    });
}

PlotCanvas::~PlotCanvas() {
    d->renderer.reset(); // stop the worker before the state goes
    if (d->rescan)
        d->scheduler->cancel(d->rescan);
}

void PlotCanvas::setScheduler(DeferredScheduler& scheduler) {
    if (d->rescan)
        d->scheduler->cancel(d->rescan);
    d->rescan = 0;
    d->scheduler = &scheduler;
    scheduleRescan();
}

// Live frames follow each other faster than the y-range reuse, and a newer frame scans its own
// ranges. A frame that no newer one follows (a seek in a saved log, a paused plot) would keep
// ranges borrowed from an earlier one, under which its traces may lie off the axes: the plot
// scans it once a further reuse period has gone by without a newer frame doing so.
void PlotCanvas::scheduleRescan() {
    State& s = *d;
    const std::optional<double> due = s.planner.rescanDue();
    if (!due || s.rescan)
        return;
    const double wait = *due + PlotPlanner::yRangeReuseSeconds - s.scheduler->nowSeconds();
    s.rescan =
        s.scheduler->schedule(std::chrono::duration_cast<DeferredScheduler::Duration>(
                                  std::chrono::duration<double>(std::max(0.0, wait))),
                              [this] {
                                  d->rescan = 0;
                                  const std::optional<PlotDataPlan> before = d->plan;
                                  evaluate(); // rescans when the plan's ranges are still borrowed
                                  if (!(d->plan == before))
                                      scheduleRepaint();
                              });
}

void PlotCanvas::setInputs(PlotCanvasInputs inputs) {
    // The host hands over every change of the frame store, most of them other panes' frames.
    if (d->evaluatedOnce && sameInputs(d->inputs, inputs))
        return;
    d->inputs = std::move(inputs);
    evaluate();
    scheduleRepaint();
}

const PlotCanvasInputs& PlotCanvas::inputs() const {
    return d->inputs;
}

void PlotCanvas::setColorSchemeOverride(std::optional<PlotColorScheme> scheme) {
    d->schemeOverride = scheme;
    evaluate();
    scheduleRepaint();
}

PlotColorScheme PlotCanvas::colorScheme() const {
    if (d->schemeOverride)
        return *d->schemeOverride;
    return palette().color(QPalette::Window).lightness() < 128 ? PlotColorScheme::dark
                                                               : PlotColorScheme::light;
}

void PlotCanvas::setSynchronousRendering(bool synchronous) {
    d->synchronous = synchronous;
}

QRectF PlotCanvas::plotRect() const {
    return plotRectangle(d->inputs, QSizeF(size()));
}

std::vector<PlotAxisLabel> PlotCanvas::axisLabels() const {
    return plotAxisLabels(d->axesLayer);
}

std::vector<double> PlotCanvas::independentAxisXs() const {
    return plotIndependentAxisXs(d->axesLayer);
}

double PlotCanvas::wantedLabelRightInset() const {
    return d->wantedLabelInset;
}

const std::optional<CursorSelection>& PlotCanvas::currentCursorSelection() const {
    return d->selection;
}

void PlotCanvas::setCursorLocation(std::optional<QPointF> location) {
    if (!location) {
        if (!d->cursorLocation && !d->selection)
            return;
        d->cursorLocation.reset();
        d->selection.reset();
        d->signature.reset();
        emit cursorSelectionChanged(std::nullopt);
        update();
        return;
    }
    d->cursorLocation = location;
    evaluate();
    update();
}

void PlotCanvas::evaluate() {
    State& s = *d;
    const PlotCanvasInputs& in = s.inputs;
    UserDefaults& defaults = UserDefaults::shared();
    s.size = QSizeF(size());
    s.scheme = colorScheme();
    const bool dark = s.scheme == PlotColorScheme::dark;
    const QString raw = dark ? defaults.stringValue(PlotTracePalette::darkPaletteKey,
                                                    PlotTracePalette::defaultDarkRawValue())
                             : defaults.stringValue(PlotTracePalette::lightPaletteKey,
                                                    PlotTracePalette::defaultLightRawValue());
    s.colors = PlotTracePalette::colors(raw, dark ? PlotTracePalette::defaultDarkHexColors()
                                                  : PlotTracePalette::defaultLightHexColors());
    s.colorSignature = (dark ? QStringLiteral("dark:") : QStringLiteral("light:")) + raw;

    s.plan = s.planner.computePlan(in, defaults.doubleValue(yHysteresisKey, 0.25),
                                   defaults.doubleValue(fftHysteresisKey, 0.25));
    s.plotRect = plotRectangle(in, s.size);
    s.selection = s.cursorLocation
                      ? cursorSelection(in, s.size, *s.cursorLocation, s.plan, s.colors)
                      : std::nullopt;
    const auto signature = cursorSelectionSignature(s.selection);
    const PlotAxisDescriptor descriptor = axisDescriptor(in, s.plan);

    s.offsetLayer =
        PlotRecordingOffsetLayer{s.size, s.plotRect, recordingOffsetText(in, s.plan), s.scheme};
    s.axesLayer = PlotAxesLayer{s.size,
                                s.plotRect,
                                descriptor,
                                s.colors,
                                s.colorSignature,
                                s.scheme,
                                recordingOffsetWidth(s.offsetLayer.offsetText)};
    s.traceLayer =
        PlotTraceLayer{in.plotRevision, s.size,    s.plotRect, s.colors,           s.colorSignature,
                       s.plan,          in.series, in.mode,    in.verticalAxisMode};

    const bool first = !s.evaluatedOnce;
    s.evaluatedOnce = true;
    if (auto from =
            std::make_tuple(descriptor.hasData, descriptor.useLogY, descriptor.yTicks,
                            descriptor.verticalAxisTitle, s.size, descriptor.independentAxes);
        from != s.wantedLabelInsetFrom) {
        s.wantedLabelInsetFrom = std::move(from);
        // More room at once; less only once a good deal is free, so that texts growing and
        // shrinking by a digit as live ranges move do not move the plot's edge to and fro.
        const double wanted = plotLabelRightInset(descriptor, s.size);
        if (wanted > s.wantedLabelInset || wanted + labelRoomGiveBack <= s.wantedLabelInset) {
            s.wantedLabelInset = wanted;
            emit wantedLabelRightInsetChanged(wanted);
        }
    }
    if (isVisible() && s.size.width() > 0) {
        const double width = s.plotRect.width();
        if (!s.reportedWidth || *s.reportedWidth != width) {
            s.reportedWidth = width;
            emit plotWidthChanged(width);
        }
    }
    if (!first && !(signature == s.signature)) {
        s.signature = signature;
        emit cursorSelectionChanged(s.selection);
    } else {
        s.signature = signature;
    }
    scheduleRescan();
}

// Brings the cached layer images up to date; the trace image renders on the worker unless
// synchronous rendering was asked for (or forced, for an offscreen image).
void PlotCanvas::refreshLayerImages(double ratio, bool forceSynchronous) {
    State& s = *d;
    if (!s.axesImage.isCurrent(s.axesLayer, ratio)) {
        s.axesImage.image = paintAxesLayer(s.axesLayer, ratio);
        s.axesImage.drawn = s.axesLayer;
        s.axesImage.ratio = ratio;
    }
    if (traceRequestCurrent(ratio) && (!forceSynchronous || !s.traceTicket))
        return;
    if (s.synchronous || forceSynchronous) {
        s.traceRequested = s.traceLayer;
        s.traceRequestedRatio = ratio;
        s.traceTicket.reset();
        s.traceImage = PlotTraceRenderer::renderNow(s.traceLayer, ratio);
    } else {
        requestTrace(ratio);
    }
}

bool PlotCanvas::traceRequestCurrent(double ratio) const {
    const State& s = *d;
    return s.traceRequested && *s.traceRequested == s.traceLayer && s.traceRequestedRatio == ratio;
}

void PlotCanvas::requestTrace(double ratio) {
    State& s = *d;
    s.traceRequested = s.traceLayer;
    s.traceRequestedRatio = ratio;
    s.traceTicket = s.renderer->request(s.traceLayer, ratio);
}

// One paint per change. When the traces must be drawn anew on the worker, the paint waits
// for their image, so a new frame is painted once, its axes and traces together. A worker
// that is still busy with an older frame does not hold the rest of the pane back.
void PlotCanvas::scheduleRepaint() {
    State& s = *d;
    const double ratio = devicePixelRatioF();
    if (!s.synchronous && isVisible() && s.size == QSizeF(size()) && !traceRequestCurrent(ratio)) {
        const bool workerBusy = s.traceTicket.has_value();
        requestTrace(ratio);
        if (!workerBusy)
            return; // the image's arrival paints
    }
    update();
}

void PlotCanvas::paintAll(QPainter& painter, double ratio, bool forceSynchronous,
                          const QRegion* dirty) {
    State& s = *d;
    refreshLayerImages(ratio, forceSynchronous);
    if (s.axesImage.image.isNull())
        painter.fillRect(QRectF(QPointF(0, 0), s.size), PlotStyle::canvas(s.scheme));
    else
        painter.drawImage(QPointF(0, 0), s.axesImage.image);
    if (!s.traceImage.isNull()) {
        // Traces stay inside their plot rectangle: a value beyond the axis range, or an image
        // of the previous size still on its way (the pane just shrank), never covers the
        // axis labels.
        painter.save();
        painter.setClipRect(s.plotRect);
        painter.drawImage(QPointF(0, 0), s.traceImage);
        painter.restore();
    }
    // Traces that no axis can hold are named over the others (rarely any: not cached).
    if (!s.axesLayer.descriptor.undrawnTraces.empty())
        drawPlotAxisLabels(painter, plotUndrawnTraceNotes(s.axesLayer),
                           {PlotAxisLabel::Kind::undrawnTrace});
    s.offsetImage.draw(painter, s.offsetLayer, ratio);
    if (s.selection)
        drawPlotCursorOverlay(painter, *s.selection, s.plotRect, s.scheme);
    const double highlight = plotDropHighlightLevel(*s.dropHighlight);
    if (!plotLegendVisible(s.inputs, s.selection.has_value(), s.dropTargeted || highlight > 0))
        return;
    // The legend's frosted backdrop blurs the plot under it, so it is drawn with every paint
    // that reaches it (a paint for a part beside it leaves it as it is).
    const auto untouched = [dirty](const QRectF& frame) {
        return dirty && !dirty->intersects(frame.toAlignedRect().adjusted(-1, -1, 1, 1));
    };
    const PlotLegendBackdrop below{
        PlotStyle::canvas(s.scheme), {&s.axesImage.image, &s.traceImage}, &s.frostedBackdrop};
    if (s.selection) {
        // Laid out here only for a partial paint: drawPlotLegend lays it out anyway.
        if (dirty && untouched(plotLegendLayout(s.inputs, s.selection, s.size).frame))
            return;
        drawPlotLegend(painter, s.inputs, s.selection, s.size, s.colors, highlight, s.scheme,
                       below);
        return;
    }
    refreshLegendImage(ratio);
    if (untouched(s.legendImage->frame))
        return;
    drawPlotLegendBackdrop(painter, s.legendImage->frame, below);
    painter.drawImage(s.legendImage->origin, s.legendImage->image);
}

void PlotCanvas::refreshLegendImage(double ratio) {
    State& s = *d;
    PlotCanvasInputs key = withoutData(s.inputs);
    const double highlight = plotDropHighlightLevel(*s.dropHighlight);
    if (s.legendImage && s.legendImage->ratio == ratio && s.legendImage->size == s.size &&
        s.legendImage->colorSignature == s.colorSignature &&
        s.legendImage->dropHighlight == highlight && sameInputs(s.legendImage->inputs, key))
        return;
    const QRectF frame = plotLegendLayout(s.inputs, std::nullopt, s.size).frame;
    // The legend's frame plus a pixel of room for its antialiased edge.
    const QRectF area = frame.adjusted(-1, -1, 1, 1);
    const QPointF origin(std::floor(area.left()), std::floor(area.top()));
    const QSize pixels(int(std::ceil((area.right() - origin.x()) * ratio)),
                       int(std::ceil((area.bottom() - origin.y()) * ratio)));
    QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.translate(-origin);
        drawPlotLegend(painter, s.inputs, std::nullopt, s.size, s.colors, highlight, s.scheme);
    }
    s.legendImage = LegendImage{std::move(key), s.colorSignature, highlight,       ratio, s.size,
                                frame,          origin,           std::move(image)};
}

QImage PlotCanvas::renderImage(qreal devicePixelRatio) {
    evaluate();
    const QSize pixels(int(std::ceil(width() * devicePixelRatio)),
                       int(std::ceil(height() * devicePixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintAll(painter, devicePixelRatio, true);
    return image;
}

QByteArray PlotCanvas::plotPDFData() const {
    return ::plotPDFData(d->traceLayer);
}

QString PlotCanvas::plotPDFSuggestedName() const {
    return ::plotPDFSuggestedName(d->inputs);
}

void PlotCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (d->size != QSizeF(size()))
        evaluate();
    paintAll(painter, devicePixelRatioF(), false, &event->region());
}

void PlotCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    evaluate();
}

void PlotCanvas::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    evaluate();
}

void PlotCanvas::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        evaluate();
        scheduleRepaint();
    }
}

bool PlotCanvas::event(QEvent* event) {
    // A legend name or the vertical title cut to its room reads whole in a tooltip.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString whole = cutTextAt(QPointF(help->pos()));
        if (!whole.isEmpty()) {
            QToolTip::showText(help->globalPos(), wholeTextToolTip(whole), this);
            return true;
        }
        QToolTip::hideText();
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            const PlotPanZoomDecision decision =
                decidePlotPinch(d->inputs.mode == PlotMode::timeseries, plotRect(),
                                gesture->position(), gesture->value());
            if (decision.zoomFactor)
                emit timeseriesZoomRequested(*decision.zoomFactor, *decision.zoomAnchor);
            event->setAccepted(decision.handled);
            return decision.handled || QWidget::event(event);
        }
    }
    return QWidget::event(event);
}

void PlotCanvas::wheelEvent(QWheelEvent* event) {
    // Ctrl + wheel is the desktop's zoom: a mouse (and many touchpads here) sends no pinch.
    if ((event->modifiers() & Qt::ControlModifier) && event->angleDelta().y() != 0) {
        const PlotPanZoomDecision decision =
            decidePlotPinch(d->inputs.mode == PlotMode::timeseries, plotRect(), event->position(),
                            plotWheelZoomMagnification(event->angleDelta().y()));
        if (decision.zoomFactor)
            emit timeseriesZoomRequested(*decision.zoomFactor, *decision.zoomAnchor);
        event->setAccepted(decision.handled);
        return;
    }
    // Trackpads deliver pixel deltas; mouse wheels deliver notches (120 per step). A mouse
    // without a horizontal wheel scrolls sideways with Shift held, as elsewhere in Qt.
    const bool precise = !event->pixelDelta().isNull();
    double dx, dy;
    if (precise) {
        dx = event->pixelDelta().x();
        dy = event->pixelDelta().y();
    } else {
        dx = event->angleDelta().x() / 120.0;
        dy = event->angleDelta().y() / 120.0;
        if ((event->modifiers() & Qt::ShiftModifier) && dx == 0) {
            dx = dy;
            dy = 0;
        }
    }
    const PlotPanZoomDecision decision =
        decidePlotScroll(d->inputs.mode == PlotMode::timeseries, plotRect(), event->position(),
                         d->inputs.windowSeconds, dx, dy, precise);
    if (decision.panSeconds)
        emit timeseriesPanRequested(*decision.panSeconds);
    event->setAccepted(decision.handled);
}

void PlotCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (d->pressPosition && (event->buttons() & Qt::LeftButton) &&
        (event->position() - *d->pressPosition).manhattanLength() >=
            QApplication::startDragDistance()) {
        const auto row = d->pressedLegendRow;
        d->pressPosition.reset();
        d->pressedLegendRow.reset();
        startDrag(row);
        return;
    }
    // A pointer that comes onto a legend row places no cursor while it stays on the row: a
    // cursor's read-out may lay a short pane's legend out anew, and the row the user reached
    // for would move away from under the pointer before it is dragged.
    if (!d->selection && !(event->buttons() & Qt::LeftButton) && legendRowAt(event->position())) {
        setCursorLocation(std::nullopt);
        return;
    }
    d->cursorLocation = event->position();
    evaluate();
    update();
}

std::optional<std::size_t> PlotCanvas::legendRowAt(QPointF position) const {
    const bool targeted = d->dropTargeted || plotDropHighlightLevel(*d->dropHighlight) > 0;
    if (!plotLegendVisible(d->inputs, d->selection.has_value(), targeted))
        return std::nullopt;
    const PlotLegendLayout layout = plotLegendLayout(d->inputs, d->selection, QSizeF(size()));
    for (std::size_t i = 0; i < layout.rowRects.size(); ++i)
        if (layout.rowRects[i].contains(position))
            return i;
    return std::nullopt;
}

QString PlotCanvas::cutTextAt(QPointF position) const {
    if (const auto row = legendRowAt(position)) {
        const PlotLegendLayout layout = plotLegendLayout(d->inputs, d->selection, QSizeF(size()));
        const QString& label = d->inputs.series[*row].label;
        return plotLegendShownNames(d->inputs, layout)[*row] != label ? label : QString();
    }
    for (const auto& labels : {axisLabels(), plotUndrawnTraceNotes(d->axesLayer)})
        for (const PlotAxisLabel& label : labels)
            if (!label.wholeText.isEmpty() && label.rect.contains(position))
                return label.wholeText;
    return {};
}

void PlotCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    d->pressPosition = event->position();
    d->pressedLegendRow = legendRowAt(event->position());
}

void PlotCanvas::mouseReleaseEvent(QMouseEvent* event) {
    d->pressPosition.reset();
    d->pressedLegendRow.reset();
    QWidget::mouseReleaseEvent(event);
}

void PlotCanvas::startDrag(std::optional<std::size_t> legendRow) {
    auto* drag = new QDrag(this);
    QPointer<QMimeData> pdf;
    PlotDragFiles& files = PlotDragFiles::shared();
    if (legendRow && *legendRow < d->inputs.series.size()) {
        // A legend row moves its trace to another pane.
        PlotColumnDragPayload payload;
        payload.keys = {d->inputs.series[*legendRow].key};
        payload.sourcePaneID = d->inputs.paneID;
        drag->setMimeData(payload.makeMimeData());
    } else {
        // Elsewhere the plot drags out as a PDF of its traces, rendered now.
        pdf = makePlotPDFMimeData(plotPDFSuggestedName(), plotPDFData(), files);
        drag->setMimeData(pdf);
    }
    // The drag's loop runs with the window held: whatever ends it waits for the drop.
    const Qt::DropAction action = [&] {
        WindowHold hold(*this);
        return runDrag(*drag);
    }();
    // Without a drop nobody reads the file; after one, the drop target may read it at any
    // time, and the file stays (PlotDragFiles says how long).
    if (pdf && action == Qt::IgnoreAction)
        discardPlotPDFFile(*pdf, files);
}

Qt::DropAction PlotCanvas::runDrag(QDrag& drag) {
    return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void PlotCanvas::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setCursorLocation(std::nullopt);
}

void PlotCanvas::contextMenuEvent(QContextMenuEvent* event) {
    // Shown without a loop of its own: the plot or its window may go while it is open.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy =
        menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), tr("Copy View Data"));
    copy->setEnabled(!d->inputs.series.empty());
    connect(copy, &QAction::triggered, this, &PlotCanvas::copyViewDataRequested);
    menu->popup(event->globalPos());
}

void PlotCanvas::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasFormat(PlotColumnDragPayload::contentType())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    d->dropTargeted = true;
    setPlotDropHighlightTarget(*d->dropHighlight, true);
    update();
}

void PlotCanvas::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(PlotColumnDragPayload::contentType()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void PlotCanvas::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    d->dropTargeted = false;
    setPlotDropHighlightTarget(*d->dropHighlight, false);
    update();
}

void PlotCanvas::dropEvent(QDropEvent* event) {
    d->dropTargeted = false;
    setPlotDropHighlightTarget(*d->dropHighlight, false);
    update();
    QPointer<PlotCanvas> self(this);
    const bool found = PlotColumnDragPayload::loadFirst(
        {event->mimeData()}, [self](std::optional<PlotColumnDragPayload> payload) {
            if (self && payload)
                emit self->plotColumnsDropped(*payload);
        });
    if (found)
        event->acceptProposedAction();
    else
        event->ignore();
}
