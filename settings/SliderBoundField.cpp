#include "settings/SliderBoundField.h"

#include "plot/NumericDisplayPolicy.h"
#include "settings/FocusValueClaim.h"
#include "widgets/LocaleNumberInput.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>

SliderBoundField::SliderBoundField(const QString& title, const QString& help, QWidget* parent)
    : QLineEdit(parent) {
    setPlaceholderText(title);
    setToolTip(help);
    setAccessibleName(title);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void SliderBoundField::showValue(double value) {
    valueText_ = NumericDisplayPolicy::editable(value);
    if (!isEdited())
        show(valueText_);
}

bool SliderBoundField::isEdited() const {
    return text() != shownText_;
}

void SliderBoundField::show(const QString& text) {
    shownText_ = text;
    if (this->text() == text)
        return;
    setText(text);
    // The window keeps its focus widget while another window or a popup is in front.
    if (hasFocus() || (window() && window()->focusWidget() == this))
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
