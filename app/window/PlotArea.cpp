/*
 * StackedPlots lays out the window's plot panes that are not popped out, one above another. It
 * keeps one PlotPaneView per pane id and takes their heights from PlotAreaLayout. When those
 * heights sum past its own height, it shows a scroll bar and shifts the panes by its value.
 * PlotArea stacks the scrubber, the plots, the optional capture pane and the slider tray with
 * dividers and spacers in one vertical layout, and rebuilds the optional parts on bridge and
 * window signals. After each stack layout, shareHeight caps the capture pane so it yields to the
 * panes' least height.
 */
#include "app/window/PlotArea.h"

#include "app/appearance/WindowPreferences.h"
#include "app/plotarea/PaneTransition.h"
#include "app/plotarea/PlaybackScrubber.h"
#include "app/plotarea/PlotAreaLayout.h"
#include "app/plotarea/PlotCanvasFrameHost.h"
#include "app/window/DocumentWindow.h"
#include "app/window/PlotPaneView.h"
#include "app/window/PopoutWindows.h"
#include "app/window/WindowParts.h"
#include "core/UserDefaults.h"
#include "plot/PlotCanvas.h"
#include "session/BridgeClient.h"
#include "session/PlotFrameStore.h"
#include "widgets/CoveredControls.h"
#include "widgets/Divider.h"
#include "widgets/SlideOverCover.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <numeric>

namespace {

QFrame* divider(QWidget* parent) {
    return makeDivider(Qt::Horizontal, parent);
}

QWidget* spacer(QWidget* parent) {
    auto* w = new QWidget(parent);
    // Expands vertically, so two visible spacers split the spare height evenly.
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    w->setMinimumHeight(0);
    return w;
}

QWidget* placeholder(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    label->setMinimumHeight(80);
    return label;
}

} // namespace

// ---- StackedPlots ----

StackedPlots::StackedPlots(DocumentWindow& window, QWidget* parent)
    : QWidget(parent), window_(window) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // Placed by hand over the panes rather than put in a layout; it stays hidden until the content
    // is taller than the stack.
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(QStringLiteral("plotStackScrollBar"));
    scroll_->hide();
    // Each value change re-lays out the panes, starting them at y = -value.
    connect(scroll_, &QScrollBar::valueChanged, this, [this] { layoutPanes(); });
    connect(&window_.bridge().plotFrames(), &PlotFrameStore::changed, this,
            [this] { followFrames(); });
    // The keyboard may reach a pane scrolled out of sight: it is brought into view.
    CoveredControls::markRevealing(this);
    // The slide-over cover changes how much room is clear on the right, so the bar is re-placed
    // when it does.
    SlideOverCover::follow(this, [this] { placeScrollBar(); });
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { showFocusedPane(now); });
}

// The focus moves while QWidget tears the panes down: the watch ends before that.
StackedPlots::~StackedPlots() {
    disconnect(focusWatch_);
}

void StackedPlots::showFocusedPane(QWidget* focused) {
    // Acts only while the stack scrolls and the focus is inside it.
    if (!focused || !scroll_->isVisible() || !isAncestorOf(focused))
        return;
    for (const auto& [id, view] : views_) {
        if (view != focused && !view->isAncestorOf(focused))
            continue;
        // Geometry is in stack coordinates. With height 400, a pane spanning 350…549 scrolls by
        // min(350, 150) = 150, so its bottom lands at 399. A taller pane spanning 500…1099 scrolls
        // by 500, so its top lands at 0.
        const QRect place = view->geometry();
        if (place.top() < 0)
            scroll_->setValue(scroll_->value() + place.top());
        else if (place.bottom() >= height())
            scroll_->setValue(scroll_->value() +
                              std::min(place.top(), place.bottom() + 1 - height()));
        return;
    }
}

void StackedPlots::wheelEvent(QWheelEvent* event) {
    // What the plots leave of the wheel (the up and down of it) scrolls the stack.
    if (!scroll_->isVisible() || event->angleDelta().y() == 0) {
        event->ignore();
        return;
    }
    const int before = scroll_->value();
    // Trackpad pixel deltas are used as they are. A wheel notch is 120 units, so one notch moves
    // singleStep, which is 40 pixels.
    if (!event->pixelDelta().isNull())
        scroll_->setValue(before - event->pixelDelta().y());
    else
        scroll_->setValue(before - event->angleDelta().y() * scroll_->singleStep() / 120);
    // Accepted only if the value moved, so at either end of the range the wheel passes on to the
    // parent.
    event->setAccepted(scroll_->value() != before);
}

PlotPaneView* StackedPlots::paneView(std::int64_t paneId) const {
    auto it = views_.find(paneId);
    return it == views_.end() ? nullptr : it->second;
}

QRect StackedPlots::paneGeometry(std::int64_t paneId) const {
    PlotPaneView* view = paneView(paneId);
    return view ? view->geometry() : QRect();
}

std::vector<PlotPaneView*> StackedPlots::closingViews() const {
    std::vector<PlotPaneView*> closing;
    // Views still on screen but no longer in views_, or replaced under their id, are those that
    // are still fading out.
    for (PlotPaneView* view : findChildren<PlotPaneView*>(Qt::FindDirectChildrenOnly))
        if (!view->isHidden() &&
            (!views_.count(view->paneId()) || views_.at(view->paneId()) != view))
            closing.push_back(view);
    return closing;
}

void StackedPlots::fadeOut(PlotPaneView* view) {
    auto* effect = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(effect);
    // The fading view ignores the mouse and is raised over the panes that slide into its place.
    // The effect and the animation are its children and go with it when it is deleted.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* fade = new QPropertyAnimation(effect, "opacity", view);
    fade->setObjectName(QStringLiteral("paneCloseFade"));
    fade->setDuration(PaneTransition::durationMs);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, view, [view] {
        view->hide();
        view->deleteLater();
    });
    view->raise();
    fade->start();
}

void StackedPlots::refresh() {
    std::vector<std::int64_t> visible;
    // Panes are kept in the bridge's order, minus those shown in a popout window.
    for (const PlotPaneSelection& pane : window_.bridge().plotPanes())
        if (!window_.popouts().hasPlotPopout(pane.id))
            visible.push_back(pane.id);
    bool animated = false;
    for (auto it = views_.begin(); it != views_.end();) {
        if (std::find(visible.begin(), visible.end(), it->first) == visible.end()) {
            // Only the pane marked by closingPaneId_ fades, and only while the stack is visible.
            // Any other removed view is hidden at once, with its deletion deferred.
            if (closingPaneId_ == it->first && isVisible()) {
                animated = true;
                fadeOut(it->second);
            } else {
                it->second->deleteLater();
                it->second->hide();
            }
            // The mark is cleared either way, so a later removal of the same id does not fade.
            if (closingPaneId_ == it->first)
                closingPaneId_.reset();
            // A pending move of the removed view is forgotten before its map entry goes.
            moves_.erase(it->first);
            it = views_.erase(it);
        } else {
            ++it;
        }
    }
    for (std::int64_t id : visible) {
        if (!views_.count(id)) {
            auto* view = new PlotPaneView(window_, id, PlotPaneView::Place::window, this);
            // A view that wants more room for labels triggers a fresh layout.
            connect(view, &PlotPaneView::labelRoomWanted, this, [this] { layoutPanes(); });
            view->show();
            views_.emplace(id, view);
        }
    }
    order_ = visible;
    layoutPanes(animated);
}

std::vector<PlotPaneSelection> StackedPlots::shownPanes() const {
    std::vector<PlotPaneSelection> panes;
    for (std::int64_t id : order_)
        for (const PlotPaneSelection& pane : window_.bridge().plotPanes())
            if (pane.id == id)
                panes.push_back(pane);
    return panes;
}

std::vector<PlotAreaLayout::PaneFacts>
StackedPlots::paneFacts(const std::vector<PlotPaneSelection>& panes) const {
    BridgeClient& bridge = window_.bridge();
    std::vector<PlotAreaLayout::PaneFacts> facts;
    for (const PlotPaneSelection& pane : panes) {
        // Read with every frame: the count alone, no copy of the series.
        const PlotFrameStore::FrameState* frame = bridge.plotFrames().frame(pane.id);
        // Series counts are capped at 5, so going from 6 to 7 series leaves the facts unchanged
        // and causes no new layout.
        const std::size_t series = frame ? frame->series.size() : 0;
        facts.push_back({bridge.plotMode(pane), window_.effectiveVerticalAxisMode(pane.id),
                         window_.independentAxisLabels(pane.id),
                         int(std::min<std::size_t>(series, 5))});
    }
    return facts;
}

void StackedPlots::followFrames() {
    // A frame that gives a pane its first traces, takes its last or changes its mode changes
    // its label band and least height; other frames leave the layout alone.
    if (paneFacts(shownPanes()) != laidOut_)
        layoutPanes();
}

void StackedPlots::layoutPanes(bool animated) {
    BridgeClient& bridge = window_.bridge();
    const std::vector<PlotPaneSelection> panes = shownPanes();
    const std::vector<PlotAreaLayout::PaneFacts> facts = paneFacts(panes);
    // Stored before the layout runs, so followFrames compares against what this pass lays out.
    laidOut_ = facts;
    const auto insets = PlotAreaLayout::paneAxisInsets(facts, bridge.plotTimeOriginSeconds());
    const std::optional<std::size_t> timeAxis = PlotAreaLayout::timeAxisPane(facts);
    std::vector<double> minimums;
    // Each pane's least height depends on how far its rail reaches over the plot at its index.
    // Every id in order_ needs a view in views_, which refresh ensures.
    for (std::size_t i = 0; i < panes.size(); ++i)
        minimums.push_back(PlotAreaLayout::minimumPlotHeight(
            facts[i], views_.at(panes[i].id)->railBottomOverPlot(facts[i].displayedMode, int(i))));
    const std::vector<int> heights = PlotAreaLayout::paneHeights(height(), insets, minimums);
    const int reservation = PlotAreaLayout::sharedRightAxisReservationCount(facts);
    // Wide tick labels in one pane widen the room right of every plot, so the time axes of
    // the panes stay one above the other.
    double labelInset = 0;
    for (const PlotPaneSelection& pane : panes)
        labelInset =
            std::max(labelInset, views_.at(pane.id)->host().canvas().wantedLabelRightInset());

    // Passing a height of 0 yields each pane's least height; their sum becomes minimumPanesHeight_
    // for PlotArea's shareHeight.
    const std::vector<int> least = PlotAreaLayout::paneHeights(0, insets, minimums);
    const int needed = std::accumulate(least.begin(), least.end(), 0);
    const int contentHeight = std::accumulate(heights.begin(), heights.end(), 0);
    const bool scrolls = contentHeight > height();
    int paneWidth = width();
    {
        // Quiet, because a smaller range can clamp the value, and valueChanged would re-enter
        // layoutPanes halfway through this pass.
        const QSignalBlocker quiet(scroll_);
        scroll_->setRange(0, scrolls ? contentHeight - height() : 0);
        scroll_->setPageStep(std::max(1, height()));
        scroll_->setSingleStep(40);
    }
    scroll_->setVisible(scrolls);
    if (scrolls) {
        // The panes give up the bar's width only while it shows.
        paneWidth -= scroll_->sizeHint().width();
        placeScrollBar();
    }
    int y = -scroll_->value();
    for (std::size_t i = 0; i < panes.size(); ++i) {
        PlotPaneView* view = views_.at(panes[i].id);
        const int h = heights[i];
        const QRect target(0, y, paneWidth, h);
        QPointer<QPropertyAnimation>& move = moves_[panes[i].id];
        // A move already running is only re-aimed, so repeated passes during a transition stay
        // smooth.
        if (move && move->state() == QAbstractAnimation::Running) {
            move->setEndValue(target); // a layout pass during the move retargets it
        } else if (animated && view->geometry() != target && !view->geometry().isEmpty()) {
            move = new QPropertyAnimation(view, "geometry", view);
            move->setObjectName(QStringLiteral("paneCloseMove"));
            move->setDuration(PaneTransition::durationMs);
            move->setEasingCurve(QEasingCurve::InOutQuad);
            move->setStartValue(view->geometry());
            move->setEndValue(target);
            // Deletes itself when stopped; its QPointer in moves_ then reads null, and the next
            // pass sets the geometry directly.
            move->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            view->setGeometry(target);
        }
        // timeAxis == i is false when timeAxis is empty, so then no pane draws the time axis.
        view->update(panes[i], int(i), int(panes.size()), reservation, timeAxis == i, labelInset);
        y += h;
    }
    minimumPanesHeight_ = needed;
    emit panesLaidOut();
}

std::optional<QRect> StackedPlots::scrollBarPlace() const {
    if (scroll_->isHidden())
        return std::nullopt;
    // At the right edge, or left of the log pane while it lies over the panes' right-hand side
    // (the panes keep their width under it).
    const int barWidth = scroll_->sizeHint().width();
    const int clear = int(SlideOverCover::clearRight(this, 0));
    // With width 800, a 12-wide bar and 300 clear on the right, the bar sits at x = 488. The x is
    // never below 0.
    return QRect(std::max(0, width() - barWidth - clear), 0, barWidth, height());
}

void StackedPlots::placeScrollBar() {
    if (const std::optional<QRect> place = scrollBarPlace()) {
        scroll_->setGeometry(*place);
        // Raised so the bar is drawn over the panes it overlaps.
        scroll_->raise();
    }
}

void StackedPlots::resizeEvent(QResizeEvent*) {
    layoutPanes();
}

// ---- PlotArea ----

PlotArea::PlotArea(DocumentWindow& window, QWidget* parent) : QWidget(parent), window_(window) {
    setObjectName(QStringLiteral("plotArea"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    scrubber_ = new PlaybackScrubber(window_.bridge(), this);
    scrubberDivider_ = divider(this);
    topSpacer_ = spacer(this);
    stack_ = new StackedPlots(window_, this);
    captureDivider_ = divider(this);
    trayDivider_ = divider(this);
    bottomSpacer_ = spacer(this);
    layout_->addWidget(scrubber_);
    layout_->addWidget(scrubberDivider_);
    layout_->addWidget(topSpacer_);
    layout_->addWidget(stack_, 1);
    layout_->addWidget(captureDivider_);
    // Slot 5: the capture pane; slot 7: the slider tray (inserted when present).
    layout_->addWidget(trayDivider_);
    layout_->addWidget(bottomSpacer_);

    BridgeClient& bridge = window_.bridge();
    // Each signal below rebuilds every region; stateChanged only refreshes the plot stack.
    auto schedule = [this] { refresh(); };
    connect(&bridge, &BridgeClient::plotPanesChanged, this, schedule);
    connect(&bridge, &BridgeClient::isInspectionModeChanged, this, schedule);
    connect(&bridge, &BridgeClient::devicesChanged, this, schedule);
    connect(&bridge, &BridgeClient::stateChanged, this, [this] { stack_->refresh(); });
    connect(&window_, &DocumentWindow::rpcSlidersChanged, this, schedule);
    connect(&window_, &DocumentWindow::captureStateChanged, this, schedule);
    connect(&window_, &DocumentWindow::paneChoicesChanged, this, schedule);
    connect(&window_.popouts(), &PopoutWindows::plotPopoutsChanged, this, schedule);
    connect(stack_, &StackedPlots::panesLaidOut, this, [this] { shareHeight(); });
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == WindowPreferences::showPlotKey || key == WindowPreferences::distractionFree)
            refresh();
    });
    // Builds the regions once for the current state; later changes come only through the signals
    // above.
    refresh();
}

std::vector<std::int64_t> PlotArea::visiblePlotPaneIds() const {
    std::vector<std::int64_t> ids;
    for (const PlotPaneSelection& pane : window_.bridge().plotPanes())
        if (!window_.popouts().hasPlotPopout(pane.id))
            ids.push_back(pane.id);
    return ids;
}

bool PlotArea::shouldUseSliderOnlyPlotArea() const {
    return !window_.rpcSliders().empty() && visiblePlotPaneIds().empty() &&
           !window_.activeCaptureRPC();
}

void PlotArea::rebuildCapture() {
    const auto rpc = window_.activeCaptureRPC();
    const QString id = rpc ? rpc->id() : QString();
    // Nothing changes while the same RPC keeps its pane, or while there is neither an RPC nor a
    // pane. The same id with no pane is rebuilt.
    if (id == captureFor_ && (capture_ || id.isEmpty()))
        return;
    if (capture_)
        PaneTransition::fadeAndMoveOut(capture_);
    capture_ = nullptr;
    captureFor_ = id;
    if (!rpc)
        return;
    // The callbacks hold a pointer to the window; onPopOut keeps its own copy of the RpcInfo.
    DocumentWindow* w = &window_;
    CapturePaneSpec spec;
    spec.rpcID = id;
    spec.isAutoEnabled = [w] { return w->captureAutoEnabled(); };
    spec.setAutoEnabled = [w](bool on) { w->setCaptureAutoEnabled(on); };
    spec.alwaysShowsRail = false;
    spec.maximumHeight = 360;
    spec.onTrigger = [w](const RpcInfo& info) { w->bridge().callRpc(info, std::nullopt, false); };
    const RpcInfo info = *rpc;
    spec.onPopOut = [w, info] { w->popOutCapture(info); };
    spec.onClose = [w] { w->closeCaptureView(); };
    const auto& factory = WindowParts::shared().capturePane;
    QWidget* pane = factory ? factory(window_.bridge(), spec) : nullptr;
    capture_ = pane ? pane : placeholder(QStringLiteral("Capture ") + id);
    capture_->setMaximumHeight(360);
    layout_->insertWidget(layout_->indexOf(captureDivider_) + 1, capture_);
    PaneTransition::fadeAndMoveIn(capture_);
}

void PlotArea::rebuildTray() {
    const bool wanted = !window_.rpcSliders().empty();
    // The tray is rebuilt only when its presence changes, not when the sliders merely change.
    if (wanted == bool(tray_))
        return;
    if (!wanted) {
        // Hidden at once so it drops out of the layout before its deferred deletion.
        tray_->hide();
        tray_->deleteLater();
        tray_ = nullptr;
        return;
    }
    const auto& factory = WindowParts::shared().sliderTray;
    QWidget* tray = factory ? factory(window_) : nullptr;
    tray_ = tray ? tray : placeholder(QStringLiteral("Sliders"));
    layout_->insertWidget(layout_->indexOf(trayDivider_) + 1, tray_);
}

void PlotArea::refresh() {
    const bool inspecting = window_.bridge().isInspectionMode();
    scrubber_->setVisible(inspecting);
    scrubberDivider_->setVisible(inspecting);
    rebuildCapture();
    rebuildTray();
    stack_->refresh();

    // Slider-only means there are sliders but no visible plot pane and no capture RPC; the tray
    // then sits between the two spacers.
    const bool sliderOnly = shouldUseSliderOnlyPlotArea();
    const bool hasPanes = !visiblePlotPaneIds().empty();
    const bool hasCapture = capture_ != nullptr;
    const bool hasTray = tray_ != nullptr;
    stack_->setVisible(!sliderOnly && hasPanes);
    // Each divider shows only between two visible regions.
    captureDivider_->setVisible(!sliderOnly && hasCapture && hasPanes);
    if (capture_)
        capture_->setVisible(!sliderOnly);
    if (tray_)
        tray_->setVisible(true);
    trayDivider_->setVisible(!sliderOnly && hasTray && (hasPanes || hasCapture));
    topSpacer_->setVisible(sliderOnly);
    // When nothing expands, the bottom spacer takes the leftover height so the other regions keep
    // their sizes.
    bottomSpacer_->setVisible(sliderOnly || (!hasTray && !hasPanes));
}

void PlotArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    shareHeight();
}

// The capture pane gives way to the plot panes, down to its own least height, before the
// panes have to scroll.
void PlotArea::shareHeight() {
    if (!capture_)
        return;
    // While the stack is hidden, the capture pane may grow to the full 360.
    int most = 360;
    if (stack_->isVisibleTo(this)) {
        // The least height is the larger of the pane's minimum and its minimum hint, but never
        // above 360.
        const int least = std::min(
            most, std::max(capture_->minimumHeight(), capture_->minimumSizeHint().height()));
        // The room the stack and the capture share: what the other regions leave.
        int room = height();
        // Every visible region other than the stack and the capture is subtracted from the area's
        // height.
        for (int i = 0; i < layout_->count(); ++i)
            if (QWidget* w = layout_->itemAt(i)->widget();
                w && w != stack_ && w != capture_ && !w->isHidden())
                room -= w->height();
        const int spare = room - stack_->minimumPanesHeight();
        // With room 700: panes needing 500 leave 200, so the pane gets 200 if its least is 120.
        // Panes needing 650 leave 50, which is raised to 120. Panes needing 100 leave 600, which
        // is capped at 360.
        most = std::clamp(spare, least, most);
    }
    capture_->setMaximumHeight(most);
}

// Names each visible layout widget in top-to-bottom order; any widget not named here counts as a
// divider.
QStringList PlotArea::regionOrder() const {
    QStringList order;
    for (int i = 0; i < layout_->count(); ++i) {
        QWidget* w = layout_->itemAt(i)->widget();
        if (!w || w->isHidden())
            continue;
        if (w == scrubber_)
            order << QStringLiteral("scrubber");
        else if (w == stack_)
            order << QStringLiteral("plots");
        else if (w == capture_)
            order << QStringLiteral("capture");
        else if (w == tray_)
            order << QStringLiteral("tray");
        else if (w == topSpacer_ || w == bottomSpacer_)
            order << QStringLiteral("spacer");
        else
            order << QStringLiteral("divider");
    }
    return order;
}
