#pragma once

#include <QObject>

#include <optional>

class QLineEdit;

// After Return a value field selects its whole text for the device's answer, so that typing
// replaces the value; the arrow keys still step the digit the caret was at when Return was
// pressed (the last one typed), for as long as that selection stands untouched.
class ReturnCaret : public QObject {
public:
    explicit ReturnCaret(QLineEdit* field);

    // Return was pressed: the caret of that moment is the one an arrow step starts from.
    void remember();
    // Selects the whole text for the device's answer; an arrow step right after starts from the
    // remembered caret.
    void selectAnswer();
    // The UTF-16 position an arrow step starts from: the remembered caret while the selection
    // made for the answer stands, else the selection's start or the caret.
    int stepPosition() const;

private:
    void forget();

    QLineEdit* field_;
    std::optional<int> caret_;
    bool selecting_ = false;
    bool standing_ = false;
};
