#include "settings/CaptureResultPane.h"

#include "core/UserDefaults.h"
#include "plot/CorvaneSurfaceColors.h"
#include "session/BridgeClient.h"
#include "settings/CapturePlotView.h"
#include "settings/SettingsIcons.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// The rail's "auto" glyph: a circular arrow around an A.
QIcon autoIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = QPalette().color(QPalette::WindowText);
    painter.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(4, 4, 24, 24), 40 * 16, 280 * 16);
    QFont font;
    font.setBold(true);
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("A"));
    return QIcon(pixmap);
}

QToolButton* railButton(QWidget* parent, const QString& title, const QIcon& icon) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setToolTip(title);
    button->setAccessibleName(title);
    return button;
}

} // namespace

CaptureResultPane::CaptureResultPane(BridgeClient& bridge, const QString& rpcID, Options options,
                                     DeferredScheduler& scheduler, QWidget* parent)
    : QWidget(parent), bridge_(bridge), rpcID_(rpcID), options_(std::move(options)),
      scheduler_(scheduler) {
    setMinimumHeight(180);
    const double maximum = options_.maximumHeight;
    setMaximumHeight(std::isfinite(maximum) ? int(std::max(maximum, 260.0)) : QWIDGETSIZE_MAX);
    setMouseTracking(true);

    stack_ = new QStackedLayout(this);
    chart_ = new CapturePlotView(this);
    empty_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch(1);
    auto* emptyIcon = new QLabel(empty_);
    emptyIcon->setPixmap(SettingsIcons::icon("waveform.path.ecg").pixmap(32, 32));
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

    rail_ = new QFrame(this);
    auto* railLayout = new QHBoxLayout(rail_);
    railLayout->setContentsMargins(6, 6, 6, 6);
    railLayout->setSpacing(6);
    trigger_ = railButton(rail_, QStringLiteral("Trigger"), SettingsIcons::icon("bolt.fill"));
    connect(trigger_, &QToolButton::clicked, this, [this] {
        if (const auto rpc = lookup(); rpc && options_.onTrigger)
            options_.onTrigger(*rpc);
    });
    auto_ = railButton(rail_, QStringLiteral("Auto"), autoIcon());
    auto_->setCheckable(true);
    connect(auto_, &QToolButton::clicked, this, [this] {
        setAutoEnabled(!autoEnabled_);
        emit autoEnabledToggled(autoEnabled_);
    });
    railLayout->addWidget(trigger_);
    railLayout->addWidget(auto_);
    if (options_.onPopOut) {
        window_ = railButton(rail_, QStringLiteral("Window"),
                             SettingsIcons::icon("arrow.up.right.square"));
        connect(window_, &QToolButton::clicked, this, [this] { options_.onPopOut(); });
        grip_ = railButton(rail_, QStringLiteral("Move Capture"),
                           SettingsIcons::icon("line.3.horizontal"));
        grip_->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(grip_);
        menu->addAction(QStringLiteral("Move Up"))->setEnabled(false);
        menu->addAction(QStringLiteral("Move Down"))->setEnabled(false);
        menu->addSeparator();
        menu->addAction(SettingsIcons::icon("arrow.up.right.square"),
                        QStringLiteral("Open in Window"), this, [this] { options_.onPopOut(); });
        grip_->setMenu(menu);
        railLayout->addWidget(window_);
        railLayout->addWidget(grip_);
    }
    if (options_.onClose) {
        auto* divider = new QFrame(rail_);
        divider->setFrameShape(QFrame::VLine);
        divider->setFixedHeight(22);
        close_ =
            railButton(rail_, QStringLiteral("Close capture"), SettingsIcons::icon("xmark.circle"));
        close_->setFixedSize(28, 28);
        connect(close_, &QToolButton::clicked, this, [this] { options_.onClose(); });
        railLayout->addWidget(divider);
        railLayout->addWidget(close_);
    }
    rail_->adjustSize();
    rail_->raise();
    setRailVisible(options_.alwaysShowsRail);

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
    auto_->setChecked(enabled);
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
    auto_->setChecked(autoEnabled_);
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

void CaptureResultPane::setRailVisible(bool visible) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(rail_->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(rail_);
        rail_->setGraphicsEffect(effect);
    }
    effect->setOpacity(visible || options_.alwaysShowsRail ? 1.0 : 0.0);
}

void CaptureResultPane::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setRailVisible(true);
}

void CaptureResultPane::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setRailVisible(false);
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
