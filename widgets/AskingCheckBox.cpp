#include "widgets/AskingCheckBox.h"

AskingCheckBox::AskingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    connect(this, &QAbstractButton::clicked, this, [this] { emit asked(!isChecked()); });
    // Whatever else turns the box (an assistive tool's toggle) asks as a click does.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (showing_)
            return;
        showState(!on);
        emit asked(on);
    });
}

void AskingCheckBox::showState(bool on) {
    showing_ = true;
    setChecked(on);
    showing_ = false;
}

void AskingCheckBox::nextCheckState() {
    // The click asks (clicked); the state shown changes when the owner says so.
}
