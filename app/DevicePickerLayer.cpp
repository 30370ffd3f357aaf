/*
 * The overlay that dims a document window's content and holds a device-picker card in its centre.
 * setShown builds a new card on each showing, from the shared WindowParts factory or a
 * placeholder, gives it a theme-tinted shadow and centres it with placeCard. Hiding deletes the
 * card. The layer accepts presses, releases and wheel events so they go no further. An event
 * filter on the card re-centres it on a later turn of the event loop whenever the card's layout or
 * size changes.
 */
#include "app/DevicePickerLayer.h"

#include "app/DocumentWindow.h"
#include "app/WindowParts.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Until the device picker is available: a card that says so and can be dismissed.
QWidget* placeholderCard(DocumentWindow& window) {
    // The placeholder has a fixed 520×420 size and fills its own background, so the dim backdrop
    // does not show through it.
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("devicePickerPlaceholder"));
    card->setFixedSize(520, 420);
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
    // The layer's own setShown(false) is reached through the window, so the window's state and the
    // layer stay in step.
    QObject::connect(close, &QPushButton::clicked, &window,
                     [&window] { window.setShowingDevicePicker(false); });
    layout->addWidget(close, 0, Qt::AlignRight);
    return card;
}

} // namespace

DevicePickerLayer::DevicePickerLayer(DocumentWindow& window, QWidget* parent)
    : QWidget(parent), window_(window) {
    setObjectName(QStringLiteral("devicePickerLayer"));
    hide();
}

void DevicePickerLayer::setShown(bool shown, bool animated) {
    // Returns early only when the flag and the real visibility agree. A layer marked shown but not
    // visible goes through again and gets a new card.
    if (shown == shown_ && (shown == isVisible()))
        return;
    shown_ = shown;
    if (shown) {
        // The previous card is deleted later. card_ is a QPointer, so it reads null once that
        // deletion has run.
        if (card_)
            card_->deleteLater();
        const auto& factory = WindowParts::shared().devicePicker;
        // The factory may be empty or may return null. Either case leads to the placeholder.
        QWidget* card = factory ? factory(window_) : nullptr;
        card_ = card ? card : placeholderCard(window_);
        card_->setParent(this);
        auto* shadow = new QGraphicsDropShadowEffect(card_);
        shadow->setBlurRadius(44);
        shadow->setOffset(0, 12);
        // The shadow alpha is int(255 × 0.45) = 114 on dark and int(255 × 0.18) = 45 on light.
        shadow->setColor(QColor(0, 0, 0, int(255 * (window_.isDark() ? 0.45 : 0.18))));
        card_->setGraphicsEffect(shadow);
        // Lets eventFilter see the card's LayoutRequest and Resize events, so the card is
        // re-centred when its size changes.
        card_->installEventFilter(this);
        card_->show();
        placeCard();
        show();
        raise();
        // The card takes the keyboard focus, so keys go to the picker and not to the content
        // beneath it.
        card_->setFocus();
    }
    // Shown and hidden at once: a fade of the layer would nest two graphics effects (the
    // card casts a shadow), which Qt cannot paint.
    Q_UNUSED(animated);
    // After hiding, card() returns null once the deferred deletion has run.
    if (!shown) {
        hide();
        if (card_)
            card_->deleteLater();
    }
}

// The size is the hint, raised to the minimum size, capped by the maximum only when one was set,
// then capped to the layer less 12 on each side. For example, a 300×200 hint in an 800×600 layer
// is placed at (250, 200).
void DevicePickerLayer::placeCard() {
    if (!card_)
        return;
    QSize size = card_->sizeHint();
    if (card_->minimumSize().isValid())
        size = size.expandedTo(card_->minimumSize());
    if (card_->maximumWidth() < QWIDGETSIZE_MAX || card_->maximumHeight() < QWIDGETSIZE_MAX)
        size = size.boundedTo(card_->maximumSize());
    size = size.boundedTo(this->size() - QSize(24, 24));
    card_->setGeometry(
        QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void DevicePickerLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The backdrop alpha is int(255 × 0.24) = 61 on dark and int(255 × 0.12) = 30 on light.
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * (window_.isDark() ? 0.24 : 0.12))));
}

void DevicePickerLayer::resizeEvent(QResizeEvent*) {
    placeCard();
}
// Mouse and wheel events are accepted here, so they do not pass on to the parent widget.
void DevicePickerLayer::mousePressEvent(QMouseEvent* e) {
    e->accept();
}
void DevicePickerLayer::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}
void DevicePickerLayer::wheelEvent(QWheelEvent* e) {
    e->accept();
}

bool DevicePickerLayer::eventFilter(QObject* watched, QEvent* event) {
    // Placement is queued so it runs after the card has handled the event, and not from inside the
    // card's own resize or layout handling.
    if (watched == card_ &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        QMetaObject::invokeMethod(
            this, [this] { placeCard(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}
