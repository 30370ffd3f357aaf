#include "widgets/ScrolledPageWheel.h"

#include "widgets/ApplicationFilter.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The controls whose value a wheel changes. A scroll bar is the page's own and always scrolls.
bool isValueControl(const QWidget* widget) {
    if (qobject_cast<const QScrollBar*>(widget))
        return false;
    return qobject_cast<const QAbstractSlider*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget);
}

// The nearest scroll area whose page holds the widget.
QAbstractScrollArea* pageOf(QWidget* widget) {
    for (QWidget* parent = widget->parentWidget(); parent && !parent->isWindow();
         parent = parent->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(parent);
        if (area && area->viewport()->isAncestorOf(widget))
            return area;
    }
    return nullptr;
}

class Filter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Polish:
            // Spin and combo boxes take the focus from a wheel by default, which would let any
            // wheel passing over them count as the user's choice of control.
            if (auto* widget = qobject_cast<QWidget*>(watched);
                widget && isValueControl(widget) && widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            break;
        case QEvent::Wheel:
            if (ScrolledPageWheel::scrollPageInstead(watched, *static_cast<QWheelEvent*>(event)))
                return true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace ScrolledPageWheel {

void install() {
    installApplicationFilterOnce<Filter>();
}

bool scrollPageInstead(QObject* receiver, QWheelEvent& event) {
    auto* control = qobject_cast<QWidget*>(receiver);
    if (!control || !isValueControl(control) || control->hasFocus())
        return false;
    QAbstractScrollArea* page = pageOf(control);
    if (!page)
        return false;
    QWidget* viewport = page->viewport();
    const QPointF at = control->mapTo(viewport, event.position());
    QWheelEvent toPage(at, event.globalPosition(), event.pixelDelta(), event.angleDelta(),
                       event.buttons(), event.modifiers(), event.phase(), event.inverted(),
                       event.source(), event.pointingDevice());
    toPage.setTimestamp(event.timestamp());
    QCoreApplication::sendEvent(viewport, &toPage);
    event.accept();
    return true;
}

} // namespace ScrolledPageWheel
