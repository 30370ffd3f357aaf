#include "widgets/KeptTextPlace.h"

#include "widgets/AttachedChild.h"

#include <QEvent>
#include <QLineEdit>

#include <optional>

namespace KeptTextPlace {

namespace {

struct Place {
    QString text;
    int cursor = 0;
    int selectionStart = -1;
    int selectionLength = 0;
};

class Keeper final : public QObject {
public:
    explicit Keeper(QLineEdit* field) : QObject(field), field_(field) {
        field->installEventFilter(this);
        // A text set from elsewhere meanwhile has other places in it.
        connect(field, &QLineEdit::textChanged, this, [this] {
            if (!field_->hasFocus())
                place_.reset();
        });
    }

    void giveBack() {
        if (!place_ || place_->text != field_->text()) {
            field_->setFocus(Qt::OtherFocusReason);
            return;
        }
        const Place place = *place_;
        // A reason that leaves the text as it is (a Tab's would select all of it).
        field_->setFocus(Qt::OtherFocusReason);
        if (place.selectionLength > 0) {
            // Selected towards the caret: from the far end back to it.
            const bool backward = place.cursor == place.selectionStart;
            const int end = place.selectionStart + place.selectionLength;
            if (backward)
                field_->setSelection(end, -place.selectionLength);
            else
                field_->setSelection(place.selectionStart, place.selectionLength);
        } else {
            field_->setCursorPosition(place.cursor);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Before the field drops its selection. A field being destroyed loses its focus as a
        // plain widget, no longer a line edit: read as such, it is passed by.
        if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit*>(watched) == field_)
            place_ = Place{field_->text(), field_->cursorPosition(), field_->selectionStart(),
                           field_->selectionLength()};
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* field_;
    std::optional<Place> place_;
};

Keeper* keeperOf(QWidget* control) {
    return attachedChild<Keeper>(qobject_cast<QLineEdit*>(control));
}

} // namespace

void keep(QLineEdit* field) {
    if (!keeperOf(field))
        new Keeper(field);
}

void giveFocus(QWidget* control, Qt::FocusReason reason) {
    if (Keeper* keeper = keeperOf(control))
        keeper->giveBack();
    else
        control->setFocus(reason);
}

} // namespace KeptTextPlace
