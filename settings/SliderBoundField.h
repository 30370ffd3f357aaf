#pragma once

#include <QLineEdit>

#include <functional>

// The minimum or maximum field of a slider row: a number in the locale's format, edited as a
// draft. The draft is applied on Return and when a focus loss ends editing (Tab, a click
// elsewhere in the window), not when the focus goes to another window, a popup or a context
// menu; a text the user did not change applies nothing and shows the bound's current value.
// It reads the locale's form, as it shows it. Outside editing, a number in the exponent form too
// wide for the field shows fewer digits.
class SliderBoundField final : public QLineEdit {
    Q_OBJECT
public:
    SliderBoundField(const QString& title, const QString& help, QWidget* parent);

    // The bound's current value; shown at once unless the user is editing the field.
    void showValue(double value);

    std::function<void(double)> onApply; // a changed text that reads as a number
    // A changed text that does not, with the reason (LocaleNumberInput); the field then shows
    // the bound's value again.
    std::function<void(const QString& reason)> onRefuse;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isEdited() const;
    void show(const QString& text);
    QString fitted(const QString& text) const;
    void applyDraft();

    double value_ = 0;
    QString valueText_; // the bound's current value
    QString shownText_; // what the field last showed of it
};
