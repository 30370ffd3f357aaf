#include "app/appearance/CorvaneStyle.h"

#include "app/appearance/Theme.h"
#include "widgets/FocusRing.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionComplex>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>
#include <QStyleOptionMenuItem>

namespace {

// Room kept clear for the focus ring inside a control's edge: its two pixels and one of gap.
constexpr int ringRoom = 3;

} // namespace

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
    if (element == PE_FrameLineEdit && option && painter && (option->state & State_HasFocus)) {
        // A field with the caret shows it with the ring (Fusion's one faint pixel does not
        // stand out): its frame as when it has no focus, the ring over it.
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            QStyleOptionFrame plain(*frame);
            plain.state &= ~State_HasFocus;
            drawPrimitive(element, &plain, painter, widget);
        }
        FocusRing::paint(*painter, option->palette, QRectF(option->rect));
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
    if (control == CC_ToolButton && option && painter && FocusRing::shows(*option)) {
        // Round the whole button, clear of its symbol, instead of Fusion's box inside it.
        if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option)) {
            QStyleOptionToolButton plain(*tool);
            plain.state &= ~State_HasFocus;
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
            FocusRing::paint(*painter, option->palette, QRectF(option->rect));
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_Slider && option && painter && FocusRing::shows(*option))
        FocusRing::paint(*painter, option->palette, QRectF(option->rect));
}

QRect CorvaneStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                   SubControl part, const QWidget* widget) const {
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_Slider || !slider)
        return QProxyStyle::subControlRect(control, option, part, widget);
    // The groove and the handle keep clear of the ring at the slider's ends, where they would
    // run into it.
    QStyleOptionSlider inside(*slider);
    inside.rect = slider->orientation == Qt::Horizontal
                      ? slider->rect.adjusted(ringRoom, 0, -ringRoom, 0)
                      : slider->rect.adjusted(0, ringRoom, 0, -ringRoom);
    return QProxyStyle::subControlRect(control, &inside, part, widget);
}

QSize CorvaneStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                     const QSize& contents, const QWidget* widget) const {
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    // Room for the ring round a check box's label: after the text and above and below it.
    if (type == CT_CheckBox || type == CT_RadioButton)
        size += QSize(ringRoom, 2);
    return size;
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
    if ((element == CE_CheckBox || element == CE_RadioButton) && option && painter &&
        FocusRing::shows(*option)) {
        // The ring goes round the label with a pixel's gap, instead of touching its letters.
        if (const auto* box = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            QStyleOptionButton plain(*box);
            plain.state &= ~State_HasFocus;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            const QRect label = QProxyStyle::subElementRect(
                element == CE_CheckBox ? SE_CheckBoxContents : SE_RadioButtonContents, option,
                widget);
            FocusRing::paint(*painter, option->palette,
                             QRectF(label.adjusted(-ringRoom, 0, 0, 0).intersected(option->rect)));
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButton && option && painter)
        FocusRing::paintOverPushButton(*painter, *option);
}
