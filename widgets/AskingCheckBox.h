#pragma once

#include <QCheckBox>

// A check box for a state that is not the box's to change: a click (or Space) asks its owner for
// the other state, and the box goes on showing the state in force until the owner shows the new
// one. A question behind the switch ("Stop logging and discard…?") is thus asked over the state
// that still holds, and a "no" leaves nothing to put back.
class AskingCheckBox final : public QCheckBox {
    Q_OBJECT
public:
    explicit AskingCheckBox(const QString& text, QWidget* parent = nullptr);

    // The owner's state, shown without asking.
    void showState(bool on);

signals:
    // The user asked for this state.
    void asked(bool on);

protected:
    void nextCheckState() override;

private:
    bool showing_ = false;
};
