#pragma once

#include <QProxyStyle>

// The application's widget style: Fusion, with menu separators drawn in a colour between the
// menu's background and its text, so they show in the dark theme as in the light one (Fusion
// draws them in a fixed translucent black, which vanishes on a dark menu), and a push button
// with the keyboard focus ringed (FocusRing), so it reads apart from the default button.
class CorvaneStyle final : public QProxyStyle {
    Q_OBJECT
public:
    CorvaneStyle();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    // The separator colour for a palette.
    static QColor menuSeparatorColor(const QPalette& palette);
};
