#include "settings/CaptureResultPane.h"

#include "core/UserDefaults.h"
#include "plot/CorvaneSurfaceColors.h"
#include "session/BridgeClient.h"
#include "settings/CapturePlotView.h"
#include "widgets/PaletteFollower.h"
#include "widgets/SymbolIcons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

CaptureResultPane::CaptureResultPane(BridgeClient& bridge, const QString& rpcID, Options options,
                                     DeferredScheduler& scheduler, QWidget* parent)
    : QWidget(parent), bridge_(bridge), rpcID_(rpcID), options_(std::move(options)),
      scheduler_(scheduler) {
    setMinimumHeight(180);
    const double maximum = options_.maximumHeight;
    setMaximumHeight(std::isfinite(maximum) ? int(std::max(maximum, 260.0)) : QWIDGETSIZE_MAX);

    stack_ = new QStackedLayout(this);
    chart_ = new CapturePlotView(this);
    empty_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch(1);
    auto* emptyIcon = new QLabel(empty_);
    followPalette(emptyIcon, [emptyIcon] {
        emptyIcon->setPixmap(SymbolIcons::icon("waveform.path.ecg"_symbol).pixmap(32, 32));
    });
    emptyIcon->setAlignment(Qt::AlignCenter);
    auto* emptyTitle = new QLabel(QStringLiteral("No Capture"), empty_);
    emptyTitle->setTextFormat(Qt::PlainText);
    emptyTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = emptyTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    emptyTitle->setFont(titleFont);
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addStretch(1);
    stack_->addWidget(chart_);
    stack_->addWidget(empty_);

    rail_ = new FadingGraphControlPane(options_.alwaysShowsRail, this);
    QHBoxLayout* row = rail_->row();
    trigger_ = new GraphControlActionButton(QStringLiteral("Trigger"), "bolt.fill"_symbol, [this] {
        if (const auto rpc = lookup(); rpc && options_.onTrigger)
            options_.onTrigger(*rpc);
    });
    auto_ = new GraphControlToggleButton(QStringLiteral("Auto"),
                                         GraphControlIcon::Kind::autoCapture, autoEnabled_, [this] {
                                             setAutoEnabled(!autoEnabled_);
                                             emit autoEnabledToggled(autoEnabled_);
                                         });
    row->addWidget(trigger_);
    row->addWidget(auto_);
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
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedHeight(22);
        close_ = new QToolButton;
        close_->setAutoRaise(true);
        close_->setFixedSize(28, 28);
        close_->setIconSize(QSize(18, 18));
        close_->setIcon(SymbolIcons::icon("xmark.circle"_symbol));
        close_->setToolTip(QStringLiteral("Close capture"));
        close_->setAccessibleName(QStringLiteral("Close capture"));
        close_->setCursor(Qt::PointingHandCursor);
        connect(close_, &QToolButton::clicked, this, [this] { options_.onClose(); });
        row->addWidget(divider);
        row->addWidget(close_);
    }
    rail_->adjustSize();
    rail_->raise();

    connect(&bridge_, &BridgeClient::devicesChanged, this, &CaptureResultPane::refresh);
    connect(&UserDefaults::shared(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(CaptureAutoDelay::defaultsKey))
            updateTask();
    });
    refresh();
}

CaptureResultPane::~CaptureResultPane() = default;

std::optional<RpcInfo> CaptureResultPane::lookup() const {
    return bridge_.rpc(rpcID_);
}

double CaptureResultPane::storedDelaySeconds() const {
    return UserDefaults::shared().doubleValue(QString::fromLatin1(CaptureAutoDelay::defaultsKey),
                                              CaptureAutoDelay::defaultSeconds);
}

CaptureAutoTaskKey CaptureResultPane::taskKey() const {
    return {rpcID_, autoEnabled_, CaptureAutoDelay::effectiveSeconds(storedDelaySeconds())};
}

bool CaptureResultPane::hasChart() const {
    return stack_->currentWidget() == chart_;
}

bool CaptureResultPane::isAutoCaptureRunning() const {
    return loop_ && loop_->isRunning();
}

void CaptureResultPane::setRpcID(const QString& rpcID) {
    if (rpcID == rpcID_)
        return;
    rpcID_ = rpcID;
    refresh();
    updateTask();
}

void CaptureResultPane::setAutoEnabled(bool enabled) {
    if (enabled == autoEnabled_)
        return;
    autoEnabled_ = enabled;
    auto_->setOn(enabled);
    updateTask();
}

void CaptureResultPane::refresh() {
    const auto rpc = lookup();
    const QString fallbackTitle = rpc ? rpc->route + u' ' + rpc->name : QString();
    const auto data = CapturePlotData::make(rpc ? rpc->value : std::nullopt, fallbackTitle);
    if (data) {
        chart_->setData(*data);
        stack_->setCurrentWidget(chart_);
    } else {
        stack_->setCurrentWidget(empty_);
    }
    const bool found = rpc.has_value();
    trigger_->setEnabled(found);
    auto_->setEnabled(found);
    if (window_)
        window_->setEnabled(found);
    auto_->setOn(autoEnabled_);
    rail_->raise();
}

void CaptureResultPane::updateTask() {
    if (!onScreen_) {
        runningKey_.reset();
        loop_.reset();
        return;
    }
    const CaptureAutoTaskKey key = taskKey();
    if (runningKey_ && *runningKey_ == key)
        return;
    runningKey_ = key;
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
    if (!appeared_) {
        appeared_ = true;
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
    updateTask();
}

void CaptureResultPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rail_->adjustSize();
    rail_->move(width() - 12 - rail_->width(), 6);
}

void CaptureResultPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    painter.fillRect(rect(), dark ? CorvaneSurfaceColors::darkCanvasColor()
                                  : CorvaneSurfaceColors::lightCanvasColor());
}
