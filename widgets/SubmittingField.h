#pragma once

#include <QLineEdit>

// A one-line field whose Return (and Enter) submits the field (returnPressed, editingFinished)
// and goes no further: in a dialog it never also presses the default button and closes the
// window, handing the next keys to the window behind.
class SubmittingField : public QLineEdit {
    Q_OBJECT
public:
    explicit SubmittingField(QWidget* parent = nullptr) : QLineEdit(parent) {}
    SubmittingField(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
