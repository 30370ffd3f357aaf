#include "app/window/DocumentContentView.h"

#include "app/appearance/WindowPreferences.h"
#include "app/plotarea/SmokeOverlay.h"
#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentWindow.h"
#include "app/window/LogSlideOverPane.h"
#include "app/window/PlotArea.h"
#include "app/window/StatusBarVisibility.h"
#include "app/window/WindowParts.h"
#include "app/window/WindowStatusBar.h"
#include "core/DeferredScheduler.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "sidebar/StreamSidebar.h"
#include "widgets/AimHold.h"
#include "widgets/CoveredControls.h"
#include "widgets/Divider.h"
#include "widgets/FirstStop.h"
#include "widgets/KeptTextPlace.h"
#include "widgets/FocusAfterHide.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>

namespace WP = WindowPreferences;

namespace {

UserDefaults& defaults() {
    return UserDefaults::shared();
}

QWidget* placeholder(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    return label;
}

QFrame* divider(QWidget* parent) {
    return makeDivider(Qt::Horizontal, parent);
}

} // namespace

DocumentContentView::DocumentContentView(DocumentWindow& window)
    : QWidget(&window), window_(window) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Compact arrangement: the stream sidebar alone, at most 500 wide, at the leading edge. The
    // sidebar takes the whole width up to its 500; only a wider rest goes to the trailing space
    // (sharing the width with it left half the window blank).
    compactHost_ = new QWidget(this);
    auto* compactLayout = new QHBoxLayout(compactHost_);
    compactLayout->setContentsMargins(0, 0, 0, 0);
    compactLayout->setSpacing(0);
    compactLayout->addStretch(0);
    layout->addWidget(compactHost_);

    // Split arrangement.
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(true);
    splitter_->setHandleWidth(1);
    streamColumn_ = new QWidget(splitter_);
    streamColumn_->setObjectName(QStringLiteral("streamColumn"));
    streamColumn_->setAccessibleName(QStringLiteral("Streams"));
    streamColumn_->setMinimumWidth(int(WP::streamWidthMin));
    streamColumn_->setMaximumWidth(int(WP::streamWidthMax));
    auto* columnLayout = new QVBoxLayout(streamColumn_);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->addWidget(makeStreamSidebar());

    detail_ = new QWidget(splitter_);
    detail_->setObjectName(QStringLiteral("detail"));
    auto* detailLayout = new QVBoxLayout(detail_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    plotHost_ = new QWidget(detail_);
    plotHost_->installEventFilter(this);
    plotArea_ = new PlotArea(window_, plotHost_);
    logPane_ = new LogSlideOverPane(window_, plotHost_);
    detailLayout->addWidget(plotHost_, 1);
    statusDivider_ = divider(detail_);
    detailLayout->addWidget(statusDivider_);
    statusBar_ = new WindowStatusBar(window_, detail_);
    statusBarVisibility_ = new StatusBarVisibility(window_.bridge(), this);
    statusBarShown_ = statusBarVisibility_->shown();
    statusBarHold_ = new AimHold(*detail_, window_.scheduler(), this);
    detailLayout->addWidget(statusBar_);
    detailTitle_ = detail_;

    splitter_->addWidget(streamColumn_);
    splitter_->addWidget(detail_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setCollapsible(1, false);
    const double ideal =
        std::clamp(WP::streamSidebarWidthValue(defaults()), WP::streamWidthMin, WP::streamWidthMax);
    splitter_->setSizes({int(ideal), 1000});
    layout->addWidget(splitter_);
    connect(splitter_, &QSplitter::splitterMoved, this, &DocumentContentView::onSplitterMoved);

    // Smoke rises over everything but the device picker once the log passes the threshold.
    smoke_ = new SmokeOverlay(window_.scheduler(), this);
    smoke_->hide();
    connect(&window_.bridge(), &BridgeClient::logBytesChanged, this,
            &DocumentContentView::updateSmoke);
    connect(&defaults(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == WP::smokeThresholdMegabytes)
            updateSmoke();
        // A part shown again (distraction-free ended) may be where a held focus goes.
        if (key != WP::distractionFree && key != WP::showStreamSidebar && key != WP::showLogPanel &&
            key != WP::showToolbar)
            return;
        QPointer<DocumentContentView> self(this);
        window_.scheduler().post([self] {
            if (self)
                self->focusFirstStopIfNone();
        });
    });
    pickerLayer_ = new DevicePickerLayer(window_, this);
    FocusAfterHide::install(this, [this] { restFocus(); });
    // The search over a log's streams comes with them, laid out on a later turn.
    connect(&window_.bridge(), &BridgeClient::devicesChanged, this, [this] {
        QPointer<DocumentContentView> self(this);
        window_.scheduler().post([self] {
            if (self)
                self->focusFirstStopIfNone();
        });
    });

    connect(&window_, &DocumentWindow::windowStateChanged, this,
            &DocumentContentView::updateDetail);
    connect(statusBarVisibility_, &StatusBarVisibility::shownChanged, this,
            [this](bool shown, bool byFailure) {
                const auto show = [this, shown] {
                    statusBarShown_ = shown;
                    updateDetail();
                };
                // The user's own choice shows at once; a failure's bar waits while the user
                // aims at the controls it would move (a refused slider write moved the tray by
                // the bar's height under the next drag), but never past a drag or a second of
                // a resting pointer: the failure must be seen.
                if (byFailure) {
                    statusBarHold_->request(show);
                } else {
                    statusBarHold_->cancel();
                    show();
                }
            });
    connect(&window_, &DocumentWindow::devicePickerShownChanged, this,
            [this](bool shown) { pickerLayer_->setShown(shown); });
    pickerLayer_->setShown(window_.isShowingDevicePicker(), false);
    updateArrangement();
    updateDetail();
}

QWidget* DocumentContentView::restingFocusWidget() const {
    // The compact arrangement has a stream sidebar of its own; the one on screen counts.
    for (StreamSidebar* sidebar : findChildren<StreamSidebar*>()) {
        QLineEdit* search = sidebar->searchField();
        if (search->isVisibleTo(this) && search->isEnabled() && !CoveredControls::isCovered(search))
            return search;
    }
    return nullptr;
}

QWidget* DocumentContentView::firstStop() const {
    const auto& roundsFirst = WindowParts::shared().firstStop;
    if (QWidget* first = roundsFirst ? roundsFirst(window_) : nullptr)
        return first;
    QWidget* top = window();
    for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() &&
            w->window() == top && w->isVisibleTo(top) && w->isEnabled() &&
            !CoveredControls::isCovered(w))
            return w;
    return nullptr;
}

void DocumentContentView::restFocus() {
    QWidget* top = window();
    if (QWidget* search = restingFocusWidget()) {
        if (top->focusWidget() != search)
            KeptTextPlace::giveFocus(search, Qt::OtherFocusReason);
        return;
    }
    // Also where Qt already moved the focus: ringed, which Qt's move does not do. Given by the
    // window, not chosen by the user, it moves on to the search once that shows.
    if (QWidget* first = firstStop()) {
        FirstStop::give(first);
        firstStopGiven_ = first;
        return;
    }
    // Nothing of the round shows (distraction-free with nothing else): the view holds the
    // focus until the first stop shows again.
    if (top->focusWidget() != this)
        setFocus(Qt::OtherFocusReason);
    firstStopGiven_ = this;
}

void DocumentContentView::focusFirstStopIfNone() {
    QWidget* top = window();
    QWidget* focus = top->focusWidget();
    if (focus && (focus != firstStopGiven_ || focus == restingFocusWidget()))
        return;
    QWidget* first = restingFocusWidget();
    if (focus && focus != this && !first)
        return;
    if (!first)
        first = firstStop();
    // Nothing can take it yet: whatever holds it keeps it, and the rule runs again once the
    // window shows more.
    if (!first)
        return;
    FirstStop::give(first);
    firstStopGiven_ = first;
}

void DocumentContentView::holdFocusUntilFirstStop() {
    if (window()->focusWidget())
        return;
    setFocus(Qt::OtherFocusReason);
    firstStopGiven_ = this;
}

QWidget* DocumentContentView::makeStreamSidebar() {
    const auto& factory = WindowParts::shared().streamSidebar;
    QWidget* sidebar = factory ? factory(window_) : nullptr;
    return sidebar ? sidebar : placeholder(QStringLiteral("Streams"), this);
}

DocumentContentView::Arrangement
DocumentContentView::arrangementFor(double width, bool distractionFree, bool showStreamSidebar) {
    if (!distractionFree && showStreamSidebar && std::isfinite(width) && width <= 500)
        return Arrangement::compact;
    return Arrangement::split;
}

void DocumentContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateArrangement();
    layoutOverlays();
}

bool DocumentContentView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == plotHost_ && event->type() == QEvent::Resize)
        layoutOverlays();
    return QWidget::eventFilter(watched, event);
}

void DocumentContentView::updateArrangement() {
    // Showing an arrangement lays out its plots, whose new width reaches the session and asks
    // for the arrangement again before the first call has ended. That call waits for the first
    // to end: hiding the old arrangement before the new one is all on screen would leave a
    // focused field no twin to hand its draft to.
    if (arranging_) {
        arrangeAgain_ = true;
        return;
    }
    arranging_ = true;
    do {
        arrangeAgain_ = false;
        arrangeOnce();
    } while (arrangeAgain_);
    arranging_ = false;
}

void DocumentContentView::arrangeOnce() {
    const Arrangement wanted =
        arrangementFor(width(), WP::boolValue(defaults(), WP::distractionFree),
                       WP::boolValue(defaults(), WP::showStreamSidebar));
    QPointer<QWidget> leaving;
    if (wanted != arrangement_ || (!compactSidebar_ && wanted == Arrangement::compact)) {
        arrangement_ = wanted;
        // The two arrangements hold separate sidebars; switching starts one afresh.
        if (wanted == Arrangement::compact) {
            compactSidebar_ = makeStreamSidebar();
            compactSidebar_->setParent(compactHost_);
            compactSidebar_->setMaximumWidth(500);
            static_cast<QHBoxLayout*>(compactHost_->layout())->insertWidget(0, compactSidebar_, 1);
        } else if (compactSidebar_) {
            // Gone on the next turn, whatever event sent us here. A deleteLater() from the
            // window's first show (before the event loop runs) is never carried out, and the
            // hidden sidebar would keep taking the search field's focus. It hides with its host,
            // once the split arrangement shows.
            leaving = compactSidebar_;
            QMetaObject::invokeMethod(
                this, [old = QPointer<QWidget>(compactSidebar_)] { delete old.data(); },
                Qt::QueuedConnection);
            compactSidebar_ = nullptr;
        }
    }
    // The new arrangement shows before the old one hides: a focused field hands its draft and
    // the focus to its twin there.
    if (arrangement_ == Arrangement::compact) {
        compactHost_->setVisible(true);
        splitter_->setVisible(false);
    } else {
        splitter_->setVisible(true);
        compactHost_->setVisible(false);
    }
    if (leaving)
        leaving->hide();
    updateMinimumSize();
}

// The window shrinks to the content's minimum before it leaves a small screen: the detail
// area keeps its minimum width while the stream column can give way (down to its own
// minimum), and gives way itself below that; the compact arrangement takes over at 500.
void DocumentContentView::updateMinimumSize() {
    const bool columnShown = arrangement_ == Arrangement::split && !streamColumn_->isHidden() &&
                             splitter_->sizes().value(0) > 0;
    const int room =
        width() - (columnShown ? streamColumn_->minimumWidth() + splitter_->handleWidth() : 0);
    const int detailWidth = std::clamp(room, 0, detailMinimumWidth);
    if (detail_->minimumWidth() != detailWidth)
        detail_->setMinimumWidth(detailWidth);
    const QSize minimum(contentMinimumWidth, 0);
    if (minimumSize() != minimum)
        setMinimumSize(minimum);
}

void DocumentContentView::updateDetail() {
    statusDivider_->setVisible(statusBarShown_);
    statusBar_->setVisible(statusBarShown_);
    logPane_->setShown(WP::interfaceVisibility(defaults(), WP::showLogPanel));
    updateArrangement();
    layoutOverlays();
}

void DocumentContentView::layoutOverlays() {
    plotArea_->setGeometry(plotHost_->rect());
    logPane_->place();
    smoke_->setGeometry(rect());
    smoke_->raise();
    pickerLayer_->setGeometry(rect());
    pickerLayer_->raise();
}

void DocumentContentView::updateSmoke() {
    const std::uint64_t threshold =
        WP::smokeThresholdBytes(defaults().doubleValue(WP::smokeThresholdMegabytes, 1024));
    const std::uint64_t bytes = window_.bridge().logBytes();
    smoke_->setSizes(bytes, threshold);
    const bool shown = bytes >= threshold;
    if (shown != smoke_->isSmoking()) {
        smoke_->setSmoking(shown);
        layoutOverlays();
    }
}

void DocumentContentView::applyStreamSplitVisibilityFromPreferences() {
    const bool target = WP::streamColumnWanted(defaults());
    if (target == streamColumnVisible_ && streamColumn_->isVisibleTo(splitter_) == target)
        return;
    applyingVisibility_ = true;
    streamColumnVisible_ = target;
    streamColumn_->setVisible(target);
    if (target && splitter_->sizes().value(0) == 0) {
        const double ideal = std::clamp(WP::streamSidebarWidthValue(defaults()), WP::streamWidthMin,
                                        WP::streamWidthMax);
        splitter_->setSizes({int(ideal), std::max(1, splitter_->width() - int(ideal))});
    }
    QPointer<DocumentContentView> self(this);
    window_.scheduler().post([self] {
        if (self)
            self->applyingVisibility_ = false;
    });
    updateArrangement();
}

void DocumentContentView::userSetStreamColumnVisible(bool visible) {
    streamColumnVisible_ = visible;
    if (!WP::boolValue(defaults(), WP::distractionFree) && !applyingVisibility_)
        defaults().setValue(WP::showStreamSidebar, visible);
}

void DocumentContentView::onSplitterMoved() {
    const int columnWidth = splitter_->sizes().value(0);
    updateMinimumSize();
    if (columnWidth == 0 && streamColumnVisible_) {
        userSetStreamColumnVisible(false);
        return;
    }
    if (columnWidth > 0 && !streamColumnVisible_)
        userSetStreamColumnVisible(true);
    WP::updateStreamSidebarWidth(defaults(), double(columnWidth));
}
