/*
 * Shows one capture setting's latest value as a chart, or an empty state that says why there is
 * none, with a rail of controls laid over its top right. Three bridge signals all go to refresh,
 * which rebuilds the chart or empty state, the notice and the rail's enabled states from lookup(),
 * the bridge's reachability and its reply error. Automatic capture runs in a CaptureAutoLoop owned
 * by the pane. updateTask rebuilds that loop only while the pane is on screen, and only when the
 * task key (id, switch, effective delay) changes. noAnswerCheck_ holds at most one pending
 * re-check of an unanswered request, and placeRail is followed by placeNotice, which pushes the
 * chart below any notice.
 */
#include "settings/CaptureResultPane.h"

#include "core/UserDefaults.h"
#include "plot/CorvaneSurfaceColors.h"
#include "session/BridgeClient.h"
#include "settings/CapturePlotView.h"
#include "widgets/Divider.h"
#include "widgets/FirstStop.h"
#include "widgets/PaletteFollower.h"
#include "widgets/RailFit.h"
#include "widgets/SlideOverCover.h"
#include "widgets/SymbolIcons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

CaptureResultPane::CaptureResultPane(BridgeClient& bridge, const QString& rpcID, Options options,
                                     DeferredScheduler& scheduler, QWidget* parent)
    : QWidget(parent), bridge_(bridge), rpcID_(rpcID), options_(std::move(options)),
      scheduler_(scheduler) {
    // This is the height without a notice; placeNotice raises it while a notice shows and resets
    // it to this value when the notice hides.
    setMinimumHeight(minimumChartHeight);
    // A click on the chart takes the focus off the rail, so the rail fades as the pointer leaves.
    setFocusPolicy(Qt::ClickFocus);
    const double maximum = options_.maximumHeight;
    // A finite maximum is floored at 260, the size hint's height: 200 becomes 260, 400 stays 400,
    // and infinity removes the cap.
    setMaximumHeight(std::isfinite(maximum) ? int(std::max(maximum, 260.0)) : QWIDGETSIZE_MAX);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedLayout;
    column_->addLayout(stack_);
    chart_ = new CapturePlotView(this);
    empty_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(24, 12, 24, 12);
    emptyLayout->addStretch(1);
    emptyIcon_ = new QLabel(empty_);
    emptyIcon_->setAlignment(Qt::AlignCenter);
    // The callback redraws the current symbol's pixmap and does nothing before any empty state has
    // chosen a symbol.
    followPalette(emptyIcon_, [this] {
        if (!emptySymbol_.isEmpty())
            emptyIcon_->setPixmap(SymbolIcons::icon(emptySymbol_).pixmap(32, 32));
    });
    emptyTitle_ = new QLabel(empty_);
    emptyTitle_->setTextFormat(Qt::PlainText);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    QFont titleFont = emptyTitle_->font();
    titleFont.setBold(true);
    // The title is 1.2 times the label's default size, so 10 pt becomes 12 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    emptyTitle_->setFont(titleFont);
    emptyDetail_ = new QLabel(empty_);
    emptyDetail_->setTextFormat(Qt::PlainText);
    emptyDetail_->setAlignment(Qt::AlignCenter);
    emptyDetail_->setWordWrap(true);
    emptyDetail_->setForegroundRole(QPalette::PlaceholderText);
    emptyDetail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    emptyLayout->addWidget(emptyIcon_);
    emptyLayout->addWidget(emptyTitle_);
    emptyLayout->addWidget(emptyDetail_);
    emptyLayout->addStretch(1);
    // The chart is added first, so it is the current widget until refresh picks between the two.
    stack_->addWidget(chart_);
    stack_->addWidget(empty_);

    // Above an earlier chart, what went wrong with the latest request.
    notice_ = new QLabel(this);
    // The notice is a child of the pane but not in the column layout; placeNotice moves and sizes
    // it by hand.
    notice_->setObjectName(QStringLiteral("captureNotice"));
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setMargin(6);
    notice_->setAutoFillBackground(true);
    notice_->setFrameShape(QFrame::StyledPanel);
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice_->hide();

    rail_ = new FadingGraphControlPane(options_.alwaysShowsRail, this);
    QHBoxLayout* row = rail_->row();
    // The setting is looked up at click time, so a setting no device offers, or a missing
    // onTrigger, makes the click do nothing.
    trigger_ = new GraphControlActionButton(QStringLiteral("Trigger"), "bolt.fill"_symbol, [this] {
        if (const auto rpc = lookup(); rpc && options_.onTrigger)
            options_.onTrigger(*rpc);
    });
    auto_ = new GraphControlToggleButton(QStringLiteral("Auto"),
                                         GraphControlIcon::Kind::autoCapture, autoEnabled_, [this] {
                                             // setAutoEnabled may refuse the flip, so the signal
                                             // reports the state the switch ended in, not the one
                                             // requested.
                                             setAutoEnabled(!autoEnabled_);
                                             emit autoEnabledToggled(autoEnabled_);
                                         });
    row->addWidget(trigger_);
    row->addWidget(auto_);
    // Without onPopOut, window_ and grip_ stay null; the focus loop, refresh and fitGraphRail are
    // all given or check that null.
    if (options_.onPopOut) {
        window_ =
            new GraphControlActionButton(QStringLiteral("Window"), "arrow.up.right.square"_symbol,
                                         [this] { options_.onPopOut(); });
        // A capture pane has no neighbours to move past: only "Open in Window" acts.
        grip_ = new GraphRailGripMenu(
            QStringLiteral("Capture"), false, false, [] {}, [] {}, [this] { options_.onPopOut(); });
        row->addWidget(window_);
        row->addWidget(grip_);
    }
    if (options_.onClose) {
        QFrame* divider = makeDivider(Qt::Vertical);
        divider->setFixedHeight(22);
        close_ = new QToolButton;
        close_->setAutoRaise(true);
        close_->setFixedSize(28, 28);
        close_->setIconSize(QSize(18, 18));
        close_->setIcon(SymbolIcons::icon("xmark.circle"_symbol));
        close_->setToolTip(QStringLiteral("Close capture"));
        close_->setAccessibleName(QStringLiteral("Close capture"));
        close_->setCursor(Qt::PointingHandCursor);
        // The close button only calls the owner's onClose; the pane itself does not hide or delete
        // here.
        connect(close_, &QToolButton::clicked, this, [this] { options_.onClose(); });
        row->addWidget(divider);
        row->addWidget(close_);
    }
    // A capture has no other way in from the keyboard: Tab reaches the rail's buttons, Move
    // Capture's menu among them, and the rail shows while one is focused.
    for (QWidget* control : {static_cast<QWidget*>(trigger_), static_cast<QWidget*>(auto_),
                             static_cast<QWidget*>(window_), static_cast<QWidget*>(grip_)})
        if (control)
            control->setFocusPolicy(Qt::TabFocus);
    rail_->setReachableByKeyboard();
    rail_->adjustSize();
    rail_->raise();
    // placeRail is the callback, so the rail is re-placed when the cover calls it, and not only on
    // resize and show.
    SlideOverCover::follow(this, [this] { placeRail(); });

    // Each signal just calls refresh, which re-reads all state instead of acting on what changed.
    connect(&bridge_, &BridgeClient::devicesChanged, this, &CaptureResultPane::refresh);
    connect(&bridge_, &BridgeClient::rpcCallStateChanged, this, &CaptureResultPane::refresh);
    connect(&bridge_, &BridgeClient::deviceLinkClosedChanged, this, &CaptureResultPane::refresh);
    // Only the delay key matters. The key holds the effective delay, so updateTask restarts the
    // loop only if the effective value differs.
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(CaptureAutoDelay::defaultsKey))
            updateTask();
    });
    // This fills the stack and the rail before the first show; no loop starts yet because
    // onScreen_ is false until showEvent.
    refresh();
}

CaptureResultPane::~CaptureResultPane() {
    // The pending no-answer check captures this, so it must not fire after destruction.
    scheduler_.cancel(noAnswerCheck_);
}

std::optional<RpcInfo> CaptureResultPane::lookup() const {
    return bridge_.rpc(rpcID_);
}

double CaptureResultPane::storedDelaySeconds() const {
    return UserDefaults::shared().doubleValue(QString::fromLatin1(CaptureAutoDelay::defaultsKey),
                                              CaptureAutoDelay::defaultSeconds);
}

CaptureAutoTaskKey CaptureResultPane::taskKey() const {
    // Because the effective delay is used, two stored values that map to the same delay give equal
    // keys and do not restart the loop.
    return {rpcID_, autoEnabled_, CaptureAutoDelay::effectiveSeconds(storedDelaySeconds())};
}

bool CaptureResultPane::hasChart() const {
    return stack_->currentWidget() == chart_;
}

bool CaptureResultPane::isAutoCaptureRunning() const {
    return loop_ && loop_->isRunning();
}

void CaptureResultPane::setRpcID(const QString& rpcID) {
    // An unchanged id does nothing: no refresh and no loop restart.
    if (rpcID == rpcID_)
        return;
    rpcID_ = rpcID;
    refresh();
    // refresh runs first, since it may switch auto off for a setting that cannot be reached;
    // updateTask then builds the loop for the new id.
    updateTask();
}

void CaptureResultPane::setAutoEnabled(bool enabled) {
    // Nothing can be captured without a device: the switch stays off and tells its owner so.
    const bool refused = enabled && !bridge_.canReachSetting(rpcID_);
    if (refused)
        enabled = false;
    if (enabled != autoEnabled_) {
        autoEnabled_ = enabled;
        auto_->setOn(enabled);
        updateTask();
    }
    if (refused)
        emit autoEnabledToggled(false);
}

void CaptureResultPane::refresh() {
    const auto rpc = lookup();
    // A fallback title of route and name joined by a space; for example route "adc" and name
    // "scope" give "adc scope".
    const QString fallbackTitle = rpc ? rpc->route + u' ' + rpc->name : QString();
    const auto data = CapturePlotData::make(rpc ? rpc->value : std::nullopt, fallbackTitle);
    // A capture whose device is gone is not waiting for an answer: the pane says so, and its
    // automatic capture stops (turning it on again waits for a connection).
    const bool reachable = bridge_.canReachSetting(rpcID_);
    const bool disconnected = rpc && !reachable;
    // setAutoEnabled(false) emits nothing when it does not refuse, hence the explicit signal here.
    if (!reachable && autoEnabled_) {
        setAutoEnabled(false);
        emit autoEnabledToggled(false);
    }
    const std::optional<QString> error = rpc ? bridge_.rpcReplyError(rpcID_) : std::nullopt;
    // isAwaitingAnswerTooLong cancels the pending check and may schedule a new one, so it is
    // called only when reachable; otherwise the check is cancelled below.
    const bool unanswered = reachable && isAwaitingAnswerTooLong();
    if (!reachable) {
        scheduler_.cancel(noAnswerCheck_);
        noAnswerCheck_ = 0;
    }
    const QString notConnected = QStringLiteral("The device is not connected.");
    // The seconds come from noAnswerNoticeDelay, so 5 s reads "more than 5 seconds".
    const QString noAnswer =
        QStringLiteral("The device has not answered the capture request for more than %1 seconds.")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(noAnswerNoticeDelay).count());
    if (data) {
        chart_->setData(*data);
        stack_->setCurrentWidget(chart_);
        QString notice;
        // Over a chart the order is disconnected, then unanswered, then error; when none applies
        // the text is empty and the notice hides.
        if (disconnected)
            notice = notConnected + QStringLiteral(" The chart shows an earlier capture.");
        else if (unanswered)
            notice = noAnswer + QStringLiteral(" The chart shows an earlier capture.");
        else if (error)
            notice = QStringLiteral("The latest capture failed: ") + *error +
                     QStringLiteral("\nThe chart shows an earlier capture.");
        notice_->setText(notice);
        notice_->setVisible(!notice.isEmpty());
    } else {
        notice_->hide();
        if (!rpc) {
            // An id like "adc#scope" is shown as "adc scope"; an id without '#' is shown as it is.
            const qsizetype hash = rpcID_.indexOf(u'#');
            const QString name =
                hash < 0 ? rpcID_ : rpcID_.left(hash) + u' ' + rpcID_.mid(hash + 1);
            showEmptyState("waveform.path.ecg"_symbol, QStringLiteral("No Capture"),
                           name + QStringLiteral(" is not offered by a connected device."));
        } else if (disconnected) {
            showEmptyState("waveform.path.ecg"_symbol, QStringLiteral("Not Connected"),
                           notConnected);
        } else if (unanswered) {
            showEmptyState("exclamationmark.triangle"_symbol, QStringLiteral("No Answer"),
                           noAnswer);
        } else if (error) {
            showEmptyState("exclamationmark.triangle"_symbol, QStringLiteral("Capture Failed"),
                           *error);
        } else {
            showEmptyState("waveform.path.ecg"_symbol, QStringLiteral("No Capture"), QString());
        }
        stack_->setCurrentWidget(empty_);
    }
    const bool found = rpc.has_value();
    // Trigger and Auto need a reachable device; Window needs only a known setting, so popping out
    // still works while disconnected.
    trigger_->setEnabled(reachable);
    auto_->setEnabled(reachable);
    if (window_)
        window_->setEnabled(found);
    // Re-syncs the button, since refresh may just have turned auto off.
    auto_->setOn(autoEnabled_);
    // The notice's text or visibility may have changed, so it is measured again; the rail is
    // raised to stay above the stack's new current widget.
    placeNotice();
    rail_->raise();
}

void CaptureResultPane::showEmptyState(const QString& symbol, const QString& title,
                                       const QString& detail) {
    // The pixmap is drawn again only when the symbol changes; palette changes go through the
    // followPalette callback.
    if (symbol != emptySymbol_) {
        emptySymbol_ = symbol;
        emptyIcon_->setPixmap(SymbolIcons::icon(symbol).pixmap(32, 32));
    }
    emptyTitle_->setText(title);
    emptyDetail_->setText(detail);
    // An empty detail is hidden so that no blank line sits under the title.
    emptyDetail_->setVisible(!detail.isEmpty());
}

bool CaptureResultPane::isAwaitingAnswerTooLong() {
    // Any earlier check is cancelled first, which keeps at most one pending.
    scheduler_.cancel(noAnswerCheck_);
    noAnswerCheck_ = 0;
    const auto since = bridge_.rpcAwaitingReplySince(rpcID_);
    if (!since)
        return false;
    // For example, after 2 s of waiting this schedules a check 3 s later; at 5 s or more it
    // returns true.
    const auto waited = scheduler_.now() - *since;
    if (waited >= noAnswerNoticeDelay)
        return true;
    // Look again when the request has waited long enough; an answer before then refreshes.
    noAnswerCheck_ = scheduler_.schedule(noAnswerNoticeDelay - waited, [this] {
        // The token is cleared before refresh, because refresh calls back into this method, which
        // cancels whatever the token names.
        noAnswerCheck_ = 0;
        refresh();
    });
    return false;
}

void CaptureResultPane::placeNotice() {
    // With no notice, the chart gets the full height again.
    if (notice_->isHidden()) {
        column_->setContentsMargins(0, 0, 0, 0);
        setMinimumHeight(minimumChartHeight);
        return;
    }
    // Left of the rail, inside the pane; long texts wrap. The chart moves down below it, so
    // that no part of the earlier capture is hidden.
    const int left = 12;
    // With a 600 px pane and a 200 px rail: 600 − 12 − 24 − 200 = 364, which is the width. A 300
    // px pane gives 64, which is raised to 120. Any result is capped at 420.
    const int available = std::max(120, width() - left - 24 - rail_->width());
    notice_->setFixedWidth(std::min(available, 420));
    notice_->adjustSize();
    notice_->move(left, 8);
    notice_->raise();
    // bottom() is top + height − 1. A notice at y 8 with height 40 has bottom 47, so room is 47 +
    // 1 + 4 = 52, which leaves a 4 px gap above the chart.
    const int room = notice_->geometry().bottom() + 1 + 4;
    column_->setContentsMargins(0, room, 0, 0);
    // The minimum grows by the notice's room but never past the maximum height.
    setMinimumHeight(std::min(maximumHeight(), minimumChartHeight + room));
}

void CaptureResultPane::updateTask() {
    // Off screen, the loop is destroyed and the key forgotten, so a later show always builds a
    // fresh loop, even with an equal key.
    if (!onScreen_) {
        runningKey_.reset();
        loop_.reset();
        return;
    }
    const CaptureAutoTaskKey key = taskKey();
    // An equal key keeps the running loop, along with its wait or delay in progress.
    if (runningKey_ && *runningKey_ == key)
        return;
    runningKey_ = key;
    // The hooks read the pane's live state on each call. Assigning here destroys any previous loop
    // before the new one starts.
    loop_ = std::make_unique<CaptureAutoLoop>(
        CaptureAutoLoop::Hooks{[this] { return autoEnabled_; }, [this] { return lookup(); },
                               [this] { return bridge_.rpcReplyRevision(rpcID_); },
                               [this](const RpcInfo& rpc) {
                                   if (options_.onTrigger)
                                       options_.onTrigger(rpc);
                               },
                               [this] { return storedDelaySeconds(); }},
        scheduler_);
    loop_->start();
}

void CaptureResultPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    onScreen_ = true;
    placeRail(); // where it now stands in the window, beside what slides over it
    if (!appeared_) {
        appeared_ = true;
        // A window that opens with nothing focused (the capture's own window) starts on its
        // first stop, Trigger, as Tab would reach it: the rail shows, the button ringed.
        if (window() && !window()->focusWidget())
            FirstStop::give(trigger_);
        // On first show, a setting no device offers closes the pane at once (when the owner allows
        // closing) and no loop is started.
        if (!lookup() && options_.onClose) {
            options_.onClose();
            return;
        }
    }
    updateTask();
}

void CaptureResultPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    onScreen_ = false;
    // Hiding clears onScreen_, so updateTask stops automatic capture.
    updateTask();
}

void CaptureResultPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeRail();
}

void CaptureResultPane::placeRail() {
    // Left of what slides over the pane's right-hand side (the log pane). A pane too narrow for
    // the whole rail narrows it, rather than leave its first buttons past the pane's left edge.
    const int trailing = int(SlideOverCover::clearRight(this, 12));
    // trailing − 12 is taken off the width the rail may fill, and below the left edge is clamped
    // at 0. With width 500, trailing 12 and a 300 px rail, x = 500 − 12 − 300 = 188.
    const int railWidth = fitGraphRail(*rail_, width() - (trailing - 12), window_);
    rail_->setGeometry(std::max(0, width() - trailing - railWidth), 6, railWidth,
                       rail_->sizeHint().height());
    // The notice's width depends on the rail's width, so it is placed after the rail.
    placeNotice();
}

void CaptureResultPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The window colour counts as dark when its lightness, from 0 to 255, is below 128.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    painter.fillRect(rect(), dark ? CorvaneSurfaceColors::darkCanvasColor()
                                  : CorvaneSurfaceColors::lightCanvasColor());
}
