#include "widgets/FocusRing.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace FocusRing {

bool shows(const QStyleOption& option) {
    return (option.state & QStyle::State_HasFocus) &&
           (option.state & QStyle::State_KeyboardFocusChange);
}

void paintOverPushButton(QPainter& painter, const QStyleOption& option) {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(&option);
    if (!button || (button->features & QStyleOptionButton::Flat) || !shows(option))
        return;
    // Two pixels wide, over the button's own outline: thicker than any outline the base style
    // draws, the default button's included. A button filled with the accent colour (a chosen
    // segment) gets the ring in its text colour, just inside its edge.
    const QPalette& palette = option.palette;
    const bool accentFilled = palette.color(QPalette::Button) == palette.color(QPalette::Highlight);
    const QColor ring = accentFilled ? palette.color(QPalette::ButtonText)
                                     : palette.color(QPalette::Active, QPalette::Highlight);
    const double inset = accentFilled ? 2 : 1;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(option.rect).adjusted(inset, inset, -inset, -inset), 3, 3);
    painter.restore();
}

void paint(QPainter& painter, const QPalette& palette, const QRectF& rect,
           const QColor& background) {
    const QColor accent = palette.color(QPalette::Active, QPalette::Highlight);
    const bool onAccent = background.isValid() && background.rgb() == accent.rgb();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(onAccent ? palette.color(QPalette::HighlightedText) : accent, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 3, 3);
    painter.restore();
}

} // namespace FocusRing
