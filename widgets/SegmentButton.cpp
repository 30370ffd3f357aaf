#include "widgets/SegmentButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

SegmentButton::SegmentButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCheckable(true);
}

void SegmentButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (isChecked()) {
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        option.palette.setColor(QPalette::Button, palette().color(group, QPalette::Highlight));
        option.palette.setColor(QPalette::ButtonText,
                                palette().color(group, QPalette::HighlightedText));
    }
    painter.drawControl(QStyle::CE_PushButton, option);
}
