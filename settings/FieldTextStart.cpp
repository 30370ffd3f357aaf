#include "settings/FieldTextStart.h"

#include "settings/FocusValueClaim.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace FieldTextStart {

namespace {

bool focusedInWindow(const QLineEdit& field) {
    // Also while another window is in front: the field gets the focus back with it.
    return field.hasFocus() || (field.window() && field.window()->focusWidget() == &field);
}

class Keeper final : public QObject {
public:
    explicit Keeper(QLineEdit* field) : QObject(field), field_(field) {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this] {
            if (!focusedInWindow(*field_))
                field_->setCursorPosition(0);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A field being destroyed loses its focus too, when it is no line edit any more.
        if (event->type() == QEvent::FocusOut && watched == field_ &&
            qobject_cast<QLineEdit*>(watched) &&
            focusLossEndsEditing(*static_cast<QFocusEvent*>(event)))
            field_->setCursorPosition(0);
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* field_;
};

} // namespace

void keep(QLineEdit* field) {
    new Keeper(field);
}

int room(const QLineEdit& field) {
    // As QLineEdit lays its text out: the style's contents rectangle less the text margins and
    // the two pixels the line edit keeps on either side.
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.rect = field.rect();
    option.lineWidth = field.hasFrame()
                           ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QRect contents =
        field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
    const QMargins margins = field.textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2;
}

} // namespace FieldTextStart
