#include "settings/SliderBoundField.h"

#include "plot/NumericDisplayPolicy.h"
#include "settings/FieldTextStart.h"
#include "settings/FocusValueClaim.h"
#include "widgets/LocaleNumberInput.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QFontMetricsF>
#include <QLocale>

#include <cmath>

SliderBoundField::SliderBoundField(const QString& title, const QString& help, QWidget* parent)
    : QLineEdit(parent) {
    setPlaceholderText(title);
    setToolTip(help);
    setAccessibleName(title);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FieldTextStart::keep(this);
}

void SliderBoundField::showValue(double value) {
    value_ = value;
    valueText_ = NumericDisplayPolicy::editable(value);
    if (!isEdited())
        show(valueText_);
}

QString SliderBoundField::fitted(const QString& text) const {
    // The exponent form, with fewer digits where its four do not fit the field: cut at the
    // field's edge, "-1.798e+308" would read as -1.798e+3. A number written out shows its
    // start (FieldTextStart).
    if (NumericDisplayPolicy::fitsWrittenOut(value_) || !std::isfinite(value_))
        return text;
    const QFontMetricsF metrics(font());
    const int room = FieldTextStart::room(*this);
    QString shown = text;
    for (int digits = 3; digits >= 1 && metrics.horizontalAdvance(shown) > room; --digits)
        shown = NumericDisplayPolicy::significant(value_, digits);
    return shown;
}

bool SliderBoundField::isEdited() const {
    return text() != shownText_;
}

void SliderBoundField::show(const QString& text) {
    // The window keeps its focus widget while another window or a popup is in front.
    const bool focused = hasFocus() || (window() && window()->focusWidget() == this);
    shownText_ = focused ? text : fitted(text);
    if (this->text() == shownText_)
        return;
    setText(shownText_);
    if (focused)
        selectAll(); // typing replaces the value shown
}

void SliderBoundField::applyDraft() {
    if (text() != shownText_) {
        if (const auto typed = LocaleNumberInput::readNumber(text())) {
            if (onApply)
                onApply(*typed); // shows the new value through showValue()
        } else if (onRefuse) {
            onRefuse(LocaleNumberInput::numberReason(text()));
        }
    }
    show(valueText_);
}

void SliderBoundField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        applyDraft();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SliderBoundField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (focusLossEndsEditing(*event))
        applyDraft();
}

void SliderBoundField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    // The digits that fit change with the width (a narrow slider window).
    if (!isEdited() && !hasFocus())
        show(valueText_);
}
