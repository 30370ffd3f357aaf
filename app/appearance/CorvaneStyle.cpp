#include "app/appearance/CorvaneStyle.h"

#include "app/appearance/Theme.h"
#include "widgets/FocusRing.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFocusRect>
#include <QStyleOptionMenuItem>

CorvaneStyle::CorvaneStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QColor CorvaneStyle::menuSeparatorColor(const QPalette& palette) {
    // Three tenths of the way from the menu's background to its text.
    const QColor back = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const auto mix = [](int a, int b) { return a + (b - a) * 3 / 10; };
    return QColor(mix(back.red(), text.red()), mix(back.green(), text.green()),
                  mix(back.blue(), text.blue()));
}

QColor CorvaneStyle::darkControlOutlineColor(const QPalette& palette) {
    // Four tenths of the way from the field's background to its text: clearly apart from the
    // near-black window, still quieter than the text.
    const QColor back = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const auto mix = [](int a, int b) { return a + (b - a) * 4 / 10; };
    return QColor(mix(back.red(), text.red()), mix(back.green(), text.green()),
                  mix(back.blue(), text.blue()));
}

void CorvaneStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameFocusRect) {
        // Drawn where Fusion draws its frame, and, as there, for the keyboard's focus only.
        if (option && painter && (option->state & State_KeyboardFocusChange)) {
            const auto* frame = qstyleoption_cast<const QStyleOptionFocusRect*>(option);
            FocusRing::paint(*painter, option->palette, QRectF(option->rect),
                             frame ? frame->backgroundColor : QColor());
        }
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (!option || !painter || !Theme::paletteIsDark(option->palette))
        return;
    // Where Fusion draws the outline of these, unless it shows the focus with it.
    const bool focusOutline =
        (option->state & State_HasFocus) &&
        (element == PE_FrameLineEdit || (option->state & State_KeyboardFocusChange));
    if (focusOutline)
        return;
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(darkControlOutlineColor(option->palette), 1));
    painter->setBrush(Qt::NoBrush);
    switch (element) {
    case PE_FrameLineEdit:
        painter->drawRoundedRect(box, 2, 2);
        break;
    case PE_IndicatorCheckBox:
        painter->drawRect(box);
        break;
    case PE_IndicatorRadioButton:
        painter->drawEllipse(box);
        break;
    default:
        break;
    }
    painter->restore();
}

void CorvaneStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_Slider && option && painter && FocusRing::shows(*option))
        FocusRing::paint(*painter, option->palette, QRectF(option->rect));
}

void CorvaneStyle::drawControl(ControlElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuItem && item && item->menuItemType == QStyleOptionMenuItem::Separator &&
        item->text.isEmpty()) {
        // Where Fusion draws its line: one pixel high, across the item less a margin each side.
        const int margin = pixelMetric(PM_MenuHMargin, option, widget) + 5;
        const qreal y = item->rect.center().y() + 0.5;
        painter->save();
        painter->setPen(QPen(menuSeparatorColor(option->palette), 1));
        painter->drawLine(QPointF(item->rect.left() + margin, y),
                          QPointF(item->rect.right() - margin, y));
        painter->restore();
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButton && option && painter)
        FocusRing::paintOverPushButton(*painter, *option);
}
