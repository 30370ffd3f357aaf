#include "widgets/SegmentButton.h"

#include "widgets/AccessibleStates.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

SegmentButton::SegmentButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCheckable(true);
    // One of a set of choices, as a radio button reads, not a check box of its own.
    AccessibleStates::setRole(this, QAccessible::RadioButton);
    AccessibleStates::setChecked(this, false);
    connect(this, &QAbstractButton::toggled, this,
            [this](bool on) { AccessibleStates::setChecked(this, on); });
    // The button's own signal: the picker's owner may block the group's while it sets the choice.
    connect(this, &QAbstractButton::toggled, this, &SegmentButton::updateTabStops);
}

void SegmentButton::updateTabStops() {
    QButtonGroup* segments = group();
    if (!segments)
        return;
    const QList<QAbstractButton*> buttons = segments->buttons();
    QAbstractButton* stop = segments->checkedButton();
    if (!stop && !buttons.isEmpty())
        stop = buttons.first();
    // The others still take the focus when clicked.
    for (QAbstractButton* button : buttons)
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void SegmentButton::focusInEvent(QFocusEvent* event) {
    // The base button makes the focused segment the group's Tab stop; the chosen one stays it.
    QPushButton::focusInEvent(event);
    updateTabStops();
}

void SegmentButton::keyPressEvent(QKeyEvent* event) {
    const bool arrow = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
                       event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    QButtonGroup* segments = group();
    if (!arrow || !segments) {
        QPushButton::keyPressEvent(event);
        return;
    }
    // The button's own arrow handling moves only between Tab stops: for the moment of the key,
    // every segment is one.
    for (QAbstractButton* button : segments->buttons())
        button->setFocusPolicy(Qt::StrongFocus);
    QPushButton::keyPressEvent(event);
    updateTabStops();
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
