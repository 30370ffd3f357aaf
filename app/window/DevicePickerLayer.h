#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class DocumentWindow;
class LayerTransitionEffect;
class QVariantAnimation;

// The device picker layer: a dimmed backdrop over the whole window content that takes every
// click (nothing reaches the plots, and a click does not close the picker) and every keyboard
// focus (a command or the window's Tab chain that moves it behind the backdrop sends it back),
// with the picker card in the centre. The card is made afresh each time the layer is shown. The
// layer comes in growing from 98 % about its centre while fading in, and leaves the same way.
class DevicePickerLayer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int transitionMilliseconds = 200;
    static constexpr double transitionScale = 0.98;
    static constexpr int cardCornerRadius = 16;

    DevicePickerLayer(DocumentWindow& window, QWidget* parent);
    ~DevicePickerLayer() override;
    void setShown(bool shown, bool animated = true);
    bool isShown() const { return shown_; }
    QWidget* card() const { return card_; }
    // The running appear or leave transition: 0 is gone, 1 fully in.
    QVariantAnimation* transition() const { return transition_; }
    // The scale and opacity the layer is drawn with now (1 and 1 outside a transition).
    double drawnScale() const;
    double drawnOpacity() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // While the card is shown, Tab and Shift-Tab go round the card's controls only.
    bool focusNextPrevChild(bool next) override;

private:
    void placeCard();
    void focusFirstStop();
    void returnFocus();
    void keepFocusInCard(QWidget* old, QWidget* now);
    void transitionTo(double end, bool animated);
    void transitionFinished();
    const QPixmap& cardShadow();

    DocumentWindow& window_;
    QPointer<QWidget> card_;
    QPointer<QWidget> focusBefore_;
    QMetaObject::Connection focusGuard_;
    bool shown_ = false;
    QVariantAnimation* transition_ = nullptr;
    LayerTransitionEffect* effect_ = nullptr;
    QPixmap shadow_;
    QSize shadowCardSize_;
    bool shadowDark_ = false;
};
