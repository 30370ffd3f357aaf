/*
 * The sidebar's small widgets: a one-line label that paints its text cut to its width and can act
 * as a button for mouse, keyboard and screen reader, a painted on/off switch, and a layout that
 * puts a label and its control on one line or stacks them. The label's accessibility comes from a
 * factory installed with the first label built; it gives a clickable label the Button role and a
 * Press action that goes through press(). The label and the switch paint FocusRing's ring only
 * while their style option says it shows. The layout owns the items it is given and places only
 * the first two: the label, then the control.
 */
#include "settings/SettingsWidgets.h"

#include "widgets/FocusRing.h"
#include "widgets/PlainToolTip.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <mutex>

namespace {

// A clickable label reads as a button a screen reader can press; a plain one as a widget.
class AccessibleElidedLabel final : public QAccessibleWidget {
public:
    explicit AccessibleElidedLabel(ElidedLabel* label) : QAccessibleWidget(label) {}

    QAccessible::Role role() const override {
        return label()->isClickable() ? QAccessible::Button : QAccessibleWidget::role();
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (label()->isClickable())
            names.prepend(pressAction());
        return names;
    }

    // Press goes through press(), so a screen reader's Press on a disabled or non-clickable label
    // does nothing, just as a click would not.
    void doAction(const QString& name) override {
        if (name == pressAction())
            label()->press();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    // The static_cast holds because the factory creates this interface only for objects that
    // qobject_cast to ElidedLabel.
    ElidedLabel* label() const { return static_cast<ElidedLabel*>(widget()); }
};

// Qt asks the installed factories for each object that needs an accessible interface; returning
// nullptr for any other object leaves it to the other factories and Qt's default.
QAccessibleInterface* accessibleElidedLabelFactory(const QString&, QObject* object) {
    if (auto* label = qobject_cast<ElidedLabel*>(object))
        return new AccessibleElidedLabel(label);
    return nullptr;
}

} // namespace

ElidedLabel::ElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QWidget(parent), mode_(mode) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The factory is process-wide, so call_once installs it a single time, when the first label is
    // built.
    static std::once_flag factoryInstalled;
    std::call_once(factoryInstalled,
                   [] { QAccessible::installFactory(accessibleElidedLabelFactory); });
}

// These are the same checks as a mouse click, so the keyboard and a screen reader cannot click a
// disabled or plain label.
void ElidedLabel::press() {
    if (clickable_ && isEnabled())
        emit clicked();
}

// Equal text returns early and avoids a relayout; otherwise the accessible name follows the text,
// and updateGeometry is needed because both size hints measure the text.
void ElidedLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setTextColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void ElidedLabel::setClickable(bool clickable) {
    clickable_ = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A button for the keyboard too: Tab reaches it, Space and Return press it.
    setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
}

void ElidedLabel::keyPressEvent(QKeyEvent* event) {
    const bool pressKey = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                          event->key() == Qt::Key_Enter;
    // Only a press with no modifier beyond the keypad's counts, so Shift+Space and the like reach
    // the base class. An auto-repeated key is accepted without pressing again, so holding Space
    // clicks once and the repeats do not travel to the parent.
    if (clickable_ && pressKey && !(event->modifiers() & ~Qt::KeypadModifier) && isEnabled()) {
        if (!event->isAutoRepeat())
            press();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ElidedLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The release must land inside the label, so pressing and dragging off before letting go does
    // not click.
    if (clickable_ && event->button() == Qt::LeftButton && rect().contains(event->pos()) &&
        isEnabled()) {
        emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ElidedLabel::setRingRoom(bool room) {
    if (room == ringRoom_)
        return;
    ringRoom_ = room;
    updateGeometry();
    update();
}

QMargins ElidedLabel::textMargins() const {
    // The same margins feed the size hints, the elision width and the painted text rectangle, so
    // the three agree.
    return ringRoom_ ? QMargins(3, 3, 3, 3) : QMargins();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    // Example: text 100 px wide and 16 px high with ring room gives 108 by 22 (100 + 2 + 6, 16 +
    // 6).
    return QSize(metrics.horizontalAdvance(text_) + 2, metrics.height()).grownBy(textMargins());
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    const QSize text(metrics.horizontalAdvance(text_) + 2, metrics.height());
    // The row may shrink the label to the narrower of its whole text and the width of "M…M", so a
    // long text can be squeezed to a short elided stub while a short one never asks for more than
    // itself.
    return QSize(std::min(text.width(), metrics.horizontalAdvance(QStringLiteral("M…M"))),
                 text.height())
        .grownBy(textMargins());
}

QString ElidedLabel::shownText() const {
    // Example: an 80 px wide label with ring room elides its text into 74 px.
    return fontMetrics().elidedText(text_, mode_,
                                    width() - textMargins().left() - textMargins().right());
}

bool ElidedLabel::event(QEvent* event) {
    // Returning true handles every tooltip event while the option is on, showing the whole text
    // only when it is cut and hiding a stale tip once the label has grown wide enough.
    if (event->type() == QEvent::ToolTip && wholeTextTip_) {
        if (shownText() != text_)
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), wholeTextToolTip(text_),
                               this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QString shown = shownText();
    QStyleOption option;
    option.initFrom(this);
    // The ring goes round the whole widget; with ring room the text sits 3 px inside it.
    if (clickable_ && FocusRing::shows(option))
        FocusRing::paint(painter, palette(), QRectF(rect()));
    painter.setPen(color_.isValid() ? color_ : palette().color(foregroundRole()));
    // TextSingleLine treats line breaks in the text as spaces, keeping the label to one line.
    painter.drawText(rect().marginsRemoved(textMargins()), int(alignment_) | Qt::TextSingleLine,
                     shown);
}

SwitchToggle::SwitchToggle(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track leaves room at the edge for the ring that shows the keyboard focus.
    const QRectF track = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
    // Half the track's height as radius makes both ends fully round.
    const double radius = track.height() / 2;
    QColor on = palette().color(QPalette::Highlight);
    QColor off = palette().color(QPalette::Mid);
    // A disabled switch draws both track colours at 40 % opacity and a grey knob.
    if (!isEnabled()) {
        on.setAlphaF(0.4);
        off.setAlphaF(0.4);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? on : off);
    painter.drawRoundedRect(track, radius, radius);
    // The knob sits 2 px inside the track, at the right end when checked. Example: at the 35 by 21
    // size hint the track is 30 by 16 and the knob 12 px.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(230, 230, 230));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    QStyleOption option;
    option.initFrom(this);
    if (FocusRing::shows(option))
        FocusRing::paint(painter, palette(), QRectF(rect()), {}, (height() - 2) / 2.0);
}

SidebarValueRowLayout::SidebarValueRowLayout(int labelMinimumWidth, int horizontalSpacing,
                                             int verticalSpacing, QWidget* parent)
    : QLayout(parent), labelMinimumWidth_(labelMinimumWidth), horizontalSpacing_(horizontalSpacing),
      verticalSpacing_(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

SidebarValueRowLayout::~SidebarValueRowLayout() {
    // The layout owns its items; the destructor deletes them.
    for (QLayoutItem* item : items_)
        delete item;
}

void SidebarValueRowLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
}

QLayoutItem* SidebarValueRowLayout::itemAt(int index) const {
    // An index out of range gives nullptr, as QLayout's callers expect at the end of the items.
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

QLayoutItem* SidebarValueRowLayout::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    return item;
}

bool SidebarValueRowLayout::fitsOnOneLine(int width) const {
    // With fewer than two items there is nothing to stack. Example: label minimum 80, spacing 8
    // and a 60 px control fit on one line from 148 px up.
    if (count() < 2)
        return true;
    return width >= labelMinimumWidth_ + horizontalSpacing_ + items_[1]->sizeHint().width();
}

// The margins around the two parts count in every size; the parts share what is inside.
QSize SidebarValueRowLayout::sizeHint() const {
    // With fewer than two items the layout asks for no room; items past the second are never
    // measured or placed.
    if (count() < 2)
        return {0, 0};
    const QSize label = items_[0]->sizeHint();
    const QSize control = items_[1]->sizeHint();
    return QSize(std::max(label.width(), labelMinimumWidth_) + horizontalSpacing_ + control.width(),
                 std::max(label.height(), control.height())) +
           marginSize();
}

QSize SidebarValueRowLayout::minimumSize() const {
    if (count() < 2)
        return {0, 0};
    const QSize control = items_[1]->sizeHint();
    // The minimum is the stacked form, so the row can narrow down to its control's width;
    // setGeometry then cuts the control to the row's width when narrower still.
    return QSize(control.width(),
                 items_[0]->sizeHint().height() + verticalSpacing_ + control.height()) +
           marginSize();
}

int SidebarValueRowLayout::heightForWidth(int width) const {
    if (count() < 2)
        return 0;
    const QSize margins = marginSize();
    const QSize label = items_[0]->sizeHint();
    const QSize control = items_[1]->sizeHint();
    // The choice matches setGeometry's, so the height asked for is the height used. Example: with
    // the numbers above, a 16 px label, a 22 px control and 4 px vertical spacing, width 148 gives
    // 22 and width 147 gives 42.
    if (fitsOnOneLine(width - margins.width()))
        return std::max(label.height(), control.height()) + margins.height();
    return label.height() + verticalSpacing_ + control.height() + margins.height();
}

QSize SidebarValueRowLayout::marginSize() const {
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), m.top() + m.bottom()};
}

void SidebarValueRowLayout::setGeometry(const QRect& outer) {
    QLayout::setGeometry(outer);
    const QRect rect = outer.marginsRemoved(contentsMargins());
    // QLayout::setGeometry records the whole rectangle even when there is nothing to place.
    if (count() < 2)
        return;
    const QSize control = items_[1]->sizeHint();
    const int labelHeight = items_[0]->sizeHint().height();
    if (fitsOnOneLine(rect.width())) {
        const int lineHeight = std::max(labelHeight, control.height());
        // The label takes what the control leaves, never less than its minimum; both are centred
        // on the line, and the control's right edge meets the row's (rect.right() is inclusive,
        // hence the + 1).
        const int labelWidth =
            std::max(labelMinimumWidth_, rect.width() - horizontalSpacing_ - control.width());
        items_[0]->setGeometry(QRect(rect.left(), rect.top() + (lineHeight - labelHeight) / 2,
                                     labelWidth, labelHeight));
        items_[1]->setGeometry(QRect(rect.right() + 1 - control.width(),
                                     rect.top() + (lineHeight - control.height()) / 2,
                                     control.width(), control.height()));
    } else {
        // Stacked: the value keeps to the row's width even when it wants more.
        const int valueWidth = std::min(control.width(), rect.width());
        items_[0]->setGeometry(QRect(rect.left(), rect.top(), rect.width(), labelHeight));
        items_[1]->setGeometry(QRect(rect.right() + 1 - valueWidth,
                                     rect.top() + labelHeight + verticalSpacing_, valueWidth,
                                     control.height()));
    }
}
