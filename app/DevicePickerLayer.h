#pragma once

#include <QPointer>
#include <QWidget>

class DocumentWindow;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

// The device picker layer: a dimmed backdrop over the whole window content that takes every
// click (nothing reaches the plots, and a click does not close the picker) with the picker
// card in the centre. The card is made afresh each time the layer is shown.
class DevicePickerLayer final : public QWidget {
    Q_OBJECT
public:
    DevicePickerLayer(DocumentWindow& window, QWidget* parent);
    void setShown(bool shown, bool animated = true);
    bool isShown() const { return shown_; }
    QWidget* card() const { return card_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeCard();

    DocumentWindow& window_;
    QPointer<QWidget> card_;
    bool shown_ = false;
};
