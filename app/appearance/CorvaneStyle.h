#pragma once

#include <QProxyStyle>

// The application's widget style: Fusion, with menu separators drawn in a colour between the
// menu's background and its text, so they show in the dark theme as in the light one (Fusion
// draws them in a fixed translucent black, which vanishes on a dark menu), a push button with
// the keyboard focus ringed (FocusRing), so it reads apart from the default button, and, on a
// dark palette, text fields, check boxes and radio buttons outlined in a colour that shows
// (Fusion outlines them in a shade darker than the window: black on the dark window). Every
// keyboard focus shows as FocusRing's solid ring: Fusion's focus frame (tool buttons, check
// boxes, list rows) is a translucent tint, and its focused slider only tints the handle's edge.
// The ring goes round a text field with the caret (Fusion's is one faint pixel), round a whole
// tool button, and a check box's label with a gap; a slider's groove and handle keep clear of it.
class CorvaneStyle final : public QProxyStyle {
    Q_OBJECT
public:
    CorvaneStyle();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget = nullptr) const override;

    // The separator colour for a palette.
    static QColor menuSeparatorColor(const QPalette& palette);
    // The outline of a text field or check box on a dark palette.
    static QColor darkControlOutlineColor(const QPalette& palette);
};
