#include "app/window/DevicePickerLayer.h"

#include "app/window/DocumentContentView.h"
#include "app/window/DocumentWindow.h"
#include "app/window/WindowParts.h"
#include "widgets/CoveredControls.h"

#include <QApplication>
#include <QGraphicsBlurEffect>
#include <QGraphicsEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

// Draws the layer scaled about its centre and faded by the transition's progress. Only one
// graphics effect may sit on a branch of widgets, so the card's shadow is painted by the
// layer itself rather than being an effect of the card.
class LayerTransitionEffect final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setProgress(double progress) {
        progress_ = progress;
        update();
    }
    double scale() const {
        return DevicePickerLayer::transitionScale +
               (1 - DevicePickerLayer::transitionScale) * progress_;
    }
    double opacity() const { return progress_; }

protected:
    void draw(QPainter* painter) override {
        if (progress_ <= 0)
            return;
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        const QPointF centre = QRectF(offset, pixmap.deviceIndependentSize()).center();
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(painter->opacity() * opacity());
        painter->translate(centre);
        painter->scale(scale(), scale());
        painter->translate(-centre);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double progress_ = 1;
};

namespace {

constexpr int shadowBlur = 22;
constexpr QPoint shadowOffset(0, 12);

// Until the device picker is available: a card that says so and can be dismissed.
QWidget* placeholderCard(DocumentWindow& window) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("devicePickerPlaceholder"));
    card->setMaximumSize(520, 420);
    card->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(card);
    auto* title = new QLabel(QStringLiteral("Connect Device"), card);
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() + 4);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    layout->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), card);
    QObject::connect(close, &QPushButton::clicked, &window,
                     [&window] { window.setShowingDevicePicker(false); });
    layout->addWidget(close, 0, Qt::AlignRight);
    return card;
}

// A soft shadow of a rounded card: the card's shape in the shadow colour, blurred.
QPixmap blurredCardShape(QSize cardSize, QColor colour) {
    const int margin = shadowBlur * 2;
    QPixmap shape(cardSize + QSize(2 * margin, 2 * margin));
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(QPointF(margin, margin), QSizeF(cardSize)),
                          DevicePickerLayer::cardCornerRadius, DevicePickerLayer::cardCornerRadius);
    }
    QGraphicsScene scene;
    auto* item = new QGraphicsPixmapItem(shape);
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(shadowBlur * 2);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    scene.addItem(item);
    QPixmap blurred(shape.size());
    blurred.fill(Qt::transparent);
    QPainter p(&blurred);
    scene.render(&p, QRectF(blurred.rect()), QRectF(shape.rect()));
    return blurred;
}

} // namespace

DevicePickerLayer::DevicePickerLayer(DocumentWindow& window, QWidget* parent)
    : QWidget(parent), window_(window) {
    setObjectName(QStringLiteral("devicePickerLayer"));
    transition_ = new QVariantAnimation(this);
    transition_->setDuration(transitionMilliseconds);
    transition_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(transition_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (effect_)
            effect_->setProgress(value.toDouble());
    });
    connect(transition_, &QVariantAnimation::finished, this,
            &DevicePickerLayer::transitionFinished);
    focusGuard_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget* old, QWidget* now) { keepFocusInCard(old, now); });
    hide();
}

DevicePickerLayer::~DevicePickerLayer() {
    // The window's teardown moves the focus after this part of the layer is gone.
    disconnect(focusGuard_);
}

void DevicePickerLayer::setShown(bool shown, bool animated) {
    // Leaving is not restarted while it runs; showing again during it brings a fresh card.
    if (shown == shown_ && (!shown || !isHidden()))
        return;
    shown_ = shown;
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (!shown)
        returnFocus();
    if (shown) {
        // Only a control of the window's content is gone back to: not the menu bar, which a
        // shortcut pressed while it was left in its keyboard mode would get back without that
        // mode (nothing shown focused, and Tab going nowhere the user can follow).
        QWidget* focus = window()->focusWidget();
        focusBefore_ =
            focus && !isAncestorOf(focus) && parentWidget()->isAncestorOf(focus) ? focus : nullptr;
        if (card_)
            card_->deleteLater();
        const auto& factory = WindowParts::shared().devicePicker;
        QWidget* card = factory ? factory(window_) : nullptr;
        card_ = card ? card : placeholderCard(window_);
        card_->setParent(this);
        card_->installEventFilter(this);
        card_->show();
        placeCard();
        show();
        raise();
        focusFirstStop();
    }
    transitionTo(shown ? 1.0 : 0.0, animated && !isHidden());
}

void DevicePickerLayer::focusFirstStop() {
    // The card's first stop (its focus proxy: the picker's device list) takes the keyboard as a
    // Tab would give it, so its ring shows; one that cannot (a list disabled while an attempt
    // runs) hands it to the card's first control that can.
    card_->setFocus(Qt::TabFocusReason);
    const auto inCard = [this] {
        QWidget* focus = window()->focusWidget();
        return focus && (focus == card_ || card_->isAncestorOf(focus));
    };
    if (!inCard())
        focusNextPrevChild(true);
    if (!inCard())
        card_->setFocus(Qt::OtherFocusReason);
}

void DevicePickerLayer::returnFocus() {
    // A leaving card is only a picture fading out (the next showing makes a fresh one): none
    // of its controls takes the focus any more.
    if (card_) {
        card_->setFocusPolicy(Qt::NoFocus);
        for (QWidget* control : card_->findChildren<QWidget*>())
            control->setFocusPolicy(Qt::NoFocus);
    }
    QWidget* focus = window()->focusWidget();
    if (!focus || !isAncestorOf(focus))
        return;
    // The card is leaving: the keyboard goes back to where it was before the card came, else
    // to the window's resting place (a search over the streams just connected; a new window's
    // picker closed with Escape rests on the window's first stop, ringed).
    if (focusBefore_ && focusBefore_->isVisible() && focusBefore_->isEnabled() &&
        !CoveredControls::isCovered(focusBefore_)) {
        focusBefore_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (auto* content = qobject_cast<DocumentContentView*>(parentWidget()))
        content->restFocus();
}

void DevicePickerLayer::keepFocusInCard(QWidget* old, QWidget* now) {
    // Only the card takes the keyboard while it is shown: Find Setting, the window's Tab chain
    // or a field following the window's focus value would otherwise put it behind the backdrop,
    // where typing reaches a device's setting the picker covers.
    if (!shown_ || !card_ || !now || !isVisible() || isAncestorOf(now) || now->window() != window())
        return;
    QWidget* back = old && card_->isAncestorOf(old) && old->isVisible() ? old : card_.data();
    back->setFocus(Qt::OtherFocusReason);
}

void DevicePickerLayer::transitionTo(double end, bool animated) {
    const double start = transition_->state() == QAbstractAnimation::Running
                             ? transition_->currentValue().toDouble()
                             : 1.0 - end;
    transition_->stop();
    if (!animated) {
        transitionFinished();
        return;
    }
    if (!effect_) {
        effect_ = new LayerTransitionEffect(this);
        setGraphicsEffect(effect_);
    }
    effect_->setProgress(start);
    transition_->setStartValue(start);
    transition_->setEndValue(end);
    transition_->start();
}

void DevicePickerLayer::transitionFinished() {
    // Outside a transition the layer is drawn directly.
    if (effect_) {
        setGraphicsEffect(nullptr); // deletes it
        effect_ = nullptr;
    }
    if (!shown_) {
        hide();
        if (card_)
            card_->deleteLater();
    }
}

double DevicePickerLayer::drawnScale() const {
    return effect_ ? effect_->scale() : 1.0;
}

double DevicePickerLayer::drawnOpacity() const {
    return effect_ ? effect_->opacity() : 1.0;
}

void DevicePickerLayer::placeCard() {
    if (!card_)
        return;
    // A card of a set size says so by its maximum. In a smaller window it gives way, down to
    // what its controls need, so that its buttons stay in the window.
    QSize size = card_->sizeHint().expandedTo(card_->minimumSize());
    if (card_->maximumWidth() < QWIDGETSIZE_MAX)
        size.setWidth(card_->maximumWidth());
    if (card_->maximumHeight() < QWIDGETSIZE_MAX)
        size.setHeight(card_->maximumHeight());
    size = size.boundedTo(this->size() - QSize(24, 24))
               .expandedTo(card_->minimumSizeHint())
               .expandedTo(card_->minimumSize());
    card_->setGeometry(
        QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    update();
}

const QPixmap& DevicePickerLayer::cardShadow() {
    const bool dark = window_.isDark();
    if (shadow_.isNull() || shadowCardSize_ != card_->size() || shadowDark_ != dark) {
        shadowCardSize_ = card_->size();
        shadowDark_ = dark;
        shadow_ =
            blurredCardShape(shadowCardSize_, QColor(0, 0, 0, int(255 * (dark ? 0.45 : 0.18))));
    }
    return shadow_;
}

void DevicePickerLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * (window_.isDark() ? 0.24 : 0.12))));
    if (card_ && card_->isVisibleTo(this) && !card_->size().isEmpty())
        p.drawPixmap(card_->pos() + shadowOffset - QPoint(shadowBlur * 2, shadowBlur * 2),
                     cardShadow());
}

void DevicePickerLayer::resizeEvent(QResizeEvent*) {
    placeCard();
}
void DevicePickerLayer::mousePressEvent(QMouseEvent* e) {
    e->accept();
}
void DevicePickerLayer::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}
void DevicePickerLayer::wheelEvent(QWheelEvent* e) {
    e->accept();
}

bool DevicePickerLayer::focusNextPrevChild(bool next) {
    if (!shown_ || !card_)
        return QWidget::focusNextPrevChild(next);
    QWidget* const start = window()->focusWidget();
    QWidget* candidate = start && card_->isAncestorOf(start) ? start : card_.data();
    // The window's focus chain is a ring: go round it once, skipping what lies behind the card.
    for (QWidget* w = candidate;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == candidate)
            break;
        const bool takesTab = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        if (card_->isAncestorOf(w) && takesTab && !w->focusProxy() && w->isVisibleTo(card_) &&
            w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Nothing else in the card takes focus: it stays where it is.
    return true;
}

bool DevicePickerLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == card_ &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        QMetaObject::invokeMethod(
            this, [this] { placeCard(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}
