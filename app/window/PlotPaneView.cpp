#include "app/window/PlotPaneView.h"

#include "app/appearance/WindowPreferences.h"
#include "app/plotarea/PaneSpokenName.h"
#include "app/plotarea/PlotAreaLayout.h"
#include "app/plotarea/PlotCanvasFrameHost.h"
#include "app/window/DocumentWindow.h"
#include "app/window/PlotArea.h"
#include "app/window/PopoutWindows.h"
#include "core/UserDefaults.h"
#include "plot/PlotCanvas.h"
#include "plot/PlotGeometry.h"
#include "session/BridgeClient.h"
#include "widgets/AccessibleStates.h"
#include "widgets/Divider.h"
#include "widgets/FirstStop.h"
#include "widgets/GraphControls.h"
#include "widgets/PaletteFollower.h"
#include "widgets/RailFit.h"
#include "widgets/SlideOverCover.h"
#include "widgets/RailKeys.h"
#include "widgets/SymbolIcons.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

#include <algorithm>

namespace WP = WindowPreferences;

namespace {

std::optional<int> paneIndexIn(const std::vector<PlotPaneSelection>& panes, std::int64_t id) {
    for (std::size_t i = 0; i < panes.size(); ++i)
        if (panes[i].id == id)
            return int(i);
    return std::nullopt;
}

} // namespace

PlotPaneView::PlotPaneView(DocumentWindow& window, std::int64_t paneId, Place place,
                           QWidget* parent)
    : QWidget(parent), window_(window), paneId_(paneId), place_(place) {
    BridgeClient& bridge = window_.bridge();
    host_ = new PlotCanvasFrameHost(bridge.plotFrames(), this);
    host_->canvas().setScheduler(bridge.scheduler());
    // Queued: the canvas tells it while it evaluates, and the answer gives it new inputs.
    connect(
        &host_->canvas(), &PlotCanvas::wantedLabelRightInsetChanged, this,
        [this](double inset) {
            if (place_ == Place::window) {
                emit labelRoomWanted();
            } else {
                host_->setLabelRightInset(inset);
                placeRail();
            }
        },
        Qt::QueuedConnection);
    rail_ = new FadingGraphControlPane(false, this);
    // Named by its pane (update()), so a reader tells the panes' stops apart.
    AccessibleStates::setRole(rail_, QAccessible::ToolBar);
    auto* row = rail_->row();

    const std::int64_t id = paneId_;
    DocumentWindow* w = &window_;
    offset_ = new GraphControlToggleButton(
        QStringLiteral("Offset"), GraphControlIcon::Kind::offset, true, [w, id] {
            const bool on = w->effectiveVerticalAxisMode(id) == VerticalAxisMode::independent;
            w->setVerticalAxisMode(id,
                                   on ? VerticalAxisMode::shared : VerticalAxisMode::independent);
        });
    labels_ = new GraphControlToggleButton(
        QStringLiteral("Labels"), GraphControlIcon::Kind::labels, false,
        [w, id] { w->setIndependentAxisLabels(id, !w->independentAxisLabels(id)); });
    logX_ = new GraphControlToggleButton(QStringLiteral("Log X"), GraphControlIcon::Kind::logX,
                                         true, [w, id] {
                                             const ViewConfig c = w->bridge().viewConfig(id);
                                             w->bridge().setFFTLogX(!c.fftLogX, id);
                                         });
    logY_ = new GraphControlToggleButton(QStringLiteral("Log Y"), GraphControlIcon::Kind::logY,
                                         true, [w, id] {
                                             const ViewConfig c = w->bridge().viewConfig(id);
                                             w->bridge().setFFTLogY(!c.fftLogY, id);
                                         });
    fft_ = new GraphControlToggleButton(
        QStringLiteral("FFT"), GraphControlIcon::Kind::fft, false, [w, id] {
            const bool fft = w->bridge().viewConfig(id).mode == PlotMode::fft;
            w->bridge().setViewMode(fft ? PlotMode::timeseries : PlotMode::fft, id);
        });
    for (QWidget* b :
         {static_cast<QWidget*>(offset_), static_cast<QWidget*>(labels_),
          static_cast<QWidget*>(logX_), static_cast<QWidget*>(logY_), static_cast<QWidget*>(fft_)})
        row->addWidget(b);
    std::function<void()> openWindow;
    if (place_ == Place::window) {
        popOut_ =
            new GraphControlActionButton(QStringLiteral("Window"), "arrow.up.right.square"_symbol,
                                         [w, id] { w->popOutPlot(id); });
        row->addWidget(popOut_);
        openWindow = [w, id] { w->popOutPlot(id); };
    }
    grip_ = new GraphRailGripMenu(
        QStringLiteral("Plot"), false, false, [w, id] { w->bridge().movePlotPane(id, -1); },
        [w, id] { w->bridge().movePlotPane(id, 1); }, openWindow);
    row->addWidget(grip_);
    QFrame* divider = makeDivider(Qt::Vertical);
    divider->setFixedHeight(22);
    row->addWidget(divider);
    close_ = new GraphControlCloseButton;
    close_->setAutoRaise(true);
    close_->setFixedSize(28, 28);
    close_->setIconSize(QSize(18, 18));
    QToolButton* close = close_;
    followPalette(close, [close] {
        close->setIcon(
            SymbolIcons::icon("xmark.circle"_symbol, graphControlSecondaryColor(close->palette())));
    });
    close_->setToolTip(QStringLiteral("Close plot"));
    close_->setAccessibleName(QStringLiteral("Close plot"));
    close_->setCursor(Qt::PointingHandCursor);
    const Place where = place_;
    connect(close_, &QToolButton::clicked, this, [this, w, id, where] {
        if (where == Place::window) {
            if (auto* stack = qobject_cast<StackedPlots*>(parentWidget()))
                stack->animateClosing(id);
            w->closePlotPane(id);
        } else {
            w->forgetPaneChoices(id);
            w->bridge().removePlotPane(id);
        }
    });
    row->addWidget(close_);
    // One Tab stop per pane: the arrows walk its controls, the Menu key opens the plot's menu.
    QList<QWidget*> controls{offset_, labels_, logX_, logY_, fft_};
    if (popOut_)
        controls << popOut_;
    controls << grip_ << close_;
    railKeys_ = new RailKeys(rail_, controls, [this](const QPoint& at) {
        PlotCanvas& canvas = host_->canvas();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, canvas.mapFromGlobal(at), at);
        QCoreApplication::sendEvent(&canvas, &menu);
    });
    connect(rail_, &FadingGraphControlPane::shownChanged, this,
            &PlotPaneView::keepLegendClearOfRail);
    SlideOverCover::follow(this, [this] { placeRail(); });
    if (place_ == Place::popout)
        // A click on the plot takes the focus off the rail, so the rail fades as the pointer
        // leaves.
        setFocusPolicy(Qt::ClickFocus);
    rail_->adjustSize();
}

QWidget* PlotPaneView::railStop() const {
    return rail_->isVisible() ? railKeys_->stop() : nullptr;
}

double PlotPaneView::railBottomOverPlot(PlotMode displayedMode, int index) const {
    if (place_ == Place::window && WP::boolValue(UserDefaults::shared(), WP::distractionFree))
        return 0;
    return PlotAreaLayout::railTopPadding(displayedMode, index) -
           PlotAreaLayout::topPlotInset(displayedMode, index) + rail_->sizeHint().height();
}

void PlotPaneView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeRail(); // where it now stands in the window, beside what slides over it
    // A pop-out opens with nothing focused: it starts on the rail's stop, shown and ringed, as
    // Tab would reach it; without one the pane holds the focus, so the window does not hand it
    // to a control unseen.
    if (place_ == Place::popout && window() && !window()->focusWidget()) {
        if (QWidget* stop = railKeys_->stop())
            FirstStop::give(stop);
        else
            setFocus(Qt::OtherFocusReason);
    }
}

GraphControlToggleButton* PlotPaneView::toggle(const QString& title) const {
    for (GraphControlToggleButton* b : {offset_, labels_, logX_, logY_, fft_})
        if (b->text() == title)
            return b;
    return nullptr;
}

void PlotPaneView::update(const PlotPaneSelection& pane, int index, int,
                          int rightAxisReservationCount, bool carriesTimeAxis,
                          double labelRightInset) {
    BridgeClient& bridge = window_.bridge();
    const PlotMode displayed = bridge.plotMode(pane);
    const PlotMode configured = bridge.viewConfig(pane.id).mode;
    const VerticalAxisMode axisMode = window_.effectiveVerticalAxisMode(pane.id);
    const bool labelsOn = window_.independentAxisLabels(pane.id);
    const int seriesCount =
        int(std::min<std::size_t>(bridge.plotFrames().series(pane, 5).size(), 5));
    const bool popout = place_ == Place::popout;

    int reservation = rightAxisReservationCount;
    if (popout)
        reservation = (displayed == PlotMode::timeseries &&
                       axisMode == VerticalAxisMode::independent && labelsOn && seriesCount >= 2)
                          ? seriesCount
                          : 0;

    PlotCanvasFrameHost::Inputs in;
    in.pane = pane;
    in.independentVerticalAxisMode = axisMode;
    in.showsIndependentAxisLabels = labelsOn;
    in.windowSeconds = pane.viewConfig.windowSeconds;
    in.recordingStartSeconds = bridge.plotTimeOriginSeconds();
    in.fftLogX = pane.viewConfig.fftLogX;
    in.fftLogY = pane.viewConfig.fftLogY;
    in.showKey = WP::boolValue(UserDefaults::shared(), WP::showPlotKey);
    in.showsTimeseriesXAxisLabels = popout || carriesTimeAxis;
    in.topPlotInset = popout ? 0 : PlotAreaLayout::topPlotInset(displayed, index);
    in.rightAxisReservationCount = reservation;
    in.labelRightInset = popout ? host_->canvas().wantedLabelRightInset() : labelRightInset;
    BridgeClient* b = &bridge;
    const std::int64_t id = pane.id;
    if (popout || index == 0)
        in.onPlotWidthChange = [b](double width) { b->setPlotWidthPixels(width); };
    else
        in.onPlotWidthChange = [](double) {};
    in.onCopyViewData = [b, id] {
        if (b->runtime())
            b->copyViewData(id);
    };
    if (popout)
        in.onTimeseriesPan = [b](double d) {
            if (b->isInspectionMode() && std::isfinite(d) && d != 0)
                b->setPlaybackPosition(b->playbackPosition() + d);
        };
    else
        in.onTimeseriesPan = [b](double d) { b->panTimeseriesViewport(d); };
    in.onTimeseriesZoom = [b](double f, double a) { b->zoomTimeseriesWindow(f, a); };
    in.onPlotColumnsDropped = [b, id](const PlotColumnDragPayload& payload) {
        b->dropPlotColumns(payload.keys, payload.sourcePaneID, id);
    };
    in.legendKeepClear = host_->inputs().legendKeepClear; // placeRail() keeps it current
    host_->setInputs(std::move(in));

    // The rail.
    const bool ts = configured == PlotMode::timeseries;
    offset_->setVisible(ts);
    offset_->setOn(axisMode == VerticalAxisMode::independent);
    labels_->setVisible(ts);
    labels_->setOn(labelsOn);
    logX_->setVisible(!ts);
    logX_->setOn(pane.viewConfig.fftLogX);
    logY_->setVisible(!ts);
    logY_->setOn(pane.viewConfig.fftLogY);
    fft_->setOn(!ts);
    const auto position = paneIndexIn(bridge.plotPanes(), pane.id);
    const int count = int(bridge.plotPanes().size());
    std::vector<QString> traces;
    for (const ColumnKey& key : pane.columns)
        traces.push_back(bridge.plotMetadata(key).first);
    AccessibleStates::setName(rail_, PaneSpokenName::of(position.value_or(index), traces));
    grip_->setCanMove(PlotAreaLayout::canMove(position, -1, count),
                      PlotAreaLayout::canMove(position, 1, count));
    // Distraction-free shows no rail under the pointer, and the pointer reaches none of its
    // controls; the keyboard still does, and shows the rail while one of them has the focus:
    // the plots are then all the window shows, and the only place the keyboard can rest.
    const bool pointerRail = popout || !WP::boolValue(UserDefaults::shared(), WP::distractionFree);
    if (!pointerRail)
        rail_->setHovering(false);
    rail_->setAttribute(Qt::WA_TransparentForMouseEvents, !pointerRail);
    rail_->adjustSize();

    facts_ = {displayed, axisMode, labelsOn, seriesCount};
    reservation_ = reservation;
    railTop_ = popout ? 6 : PlotAreaLayout::railTopPadding(displayed, index);
    placeRail();
}

void PlotPaneView::placeRail() {
    // The rail stands over the plot, left of the right axis' labels and title: where the plot
    // is too narrow for it whole, it narrows; only a rail too wide even then moves right over
    // them, rather than run past the plot's left edge.
    double trailing =
        std::max(PlotAreaLayout::plotControlTrailingInset(facts_, width(), reservation_),
                 rightPlotInset(host_->canvas().inputs(), QSizeF(size())) + 6);
    // Left of what slides over the pane's right-hand side (the log pane), and so of the stack's
    // scroll bar where it stands over the pane (left of the log pane).
    trailing = SlideOverCover::clearRight(this, trailing);
    if (const auto* stack = qobject_cast<const StackedPlots*>(parentWidget()))
        if (const std::optional<QRect> bar = stack->scrollBarPlace())
            trailing = SlideOverCover::clearRightOf(this, bar->translated(-pos()), trailing);
    const int railWidth = fitGraphRail(*rail_, std::max(0, int(width() - trailing)), popOut_);
    const int left = std::max(0, int(width() - trailing - railWidth));
    rail_->setGeometry(QRect(left, int(railTop_), railWidth, rail_->sizeHint().height()));
    rail_->raise();
    keepLegendClearOfRail();
}

void PlotPaneView::keepLegendClearOfRail() {
    // The legend keeps clear of the controls while they show, so that they never cover it.
    // Faded out they take no room: the legend stays in its corner over the plot rather than
    // stand below controls that cannot be seen, and a cursor's values do not move it. Once
    // moved clear it stays there until the pointer leaves the pane: a row the controls showed
    // over, reached for below them, would otherwise jump back under them as they fade.
    const bool shown = !rail_->isHidden() && rail_->contentOpacity() > 0;
    const bool stays = !rail_->isHidden() && host_->inputs().legendKeepClear && underMouse();
    host_->setLegendKeepClear(shown || stays ? std::optional<QRectF>(rail_->geometry())
                                             : std::nullopt);
}

void PlotPaneView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (rail_->contentOpacity() <= 0 || rail_->isHidden())
        host_->setLegendKeepClear(std::nullopt);
}

void PlotPaneView::resizeEvent(QResizeEvent*) {
    host_->setGeometry(rect());
    placeRail();
}
