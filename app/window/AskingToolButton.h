#pragma once

#include <QToolButton>

// The toolbar button of a checkable action whose state is the window's to change: a click (or an
// assistive tool's toggle) asks for the other state, and the button goes on showing the action's
// state until the window sets the new one. A question behind the switch ("Stop logging and
// discard…?") is thus asked over the state that still holds, and a "no" leaves nothing to put
// back.
class AskingToolButton final : public QToolButton {
    Q_OBJECT
public:
    explicit AskingToolButton(QWidget* parent = nullptr);

signals:
    // The user asked for this state.
    void asked(bool on);

protected:
    void nextCheckState() override;
};
