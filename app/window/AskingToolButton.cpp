#include "app/window/AskingToolButton.h"

#include <QAction>

AskingToolButton::AskingToolButton(QWidget* parent) : QToolButton(parent) {
    connect(this, &QAbstractButton::clicked, this, [this] { emit asked(!isChecked()); });
    // Only the action sets the state shown: whatever else turns the button asks instead.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        const QAction* action = defaultAction();
        if (!action || on == action->isChecked())
            return;
        setChecked(action->isChecked());
        emit asked(on);
    });
}

void AskingToolButton::nextCheckState() {
    // The click asks (clicked); the action is neither triggered nor turned here.
}
