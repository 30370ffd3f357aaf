#include "widgets/CoveredControls.h"

#include <QApplication>
#include <QRegion>

namespace CoveredControls {

namespace {

constexpr const char* revealingProperty = "revealsKeyboardFocus";

bool reveals(const QWidget* container) {
    return container->property(revealingProperty).toBool();
}

// The move that brings `rect` inside `bounds` (its top left first when it is larger).
QPoint shiftInto(const QRect& rect, const QRect& bounds) {
    const auto along = [](int low, int high, int boundLow, int boundHigh) {
        if (low < boundLow)
            return boundLow - low;
        if (high > boundHigh)
            return std::max(boundHigh - high, boundLow - low);
        return 0;
    };
    return {along(rect.left(), rect.right(), bounds.left(), bounds.right()),
            along(rect.top(), rect.bottom(), bounds.top(), bounds.bottom())};
}

bool takesClicks(const QWidget* widget) {
    return !widget->isWindow() && widget->isVisible() &&
           !widget->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// The windows that stay above `window`: its panels and sheets (not its menus and tooltips,
// which hold the keyboard or take nothing while they show).
QRegion windowsAbove(const QWidget* window) {
    QRegion above;
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible() || top->isMinimized())
            continue;
        const Qt::WindowType type = top->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        const QWidget* owner = top->parentWidget();
        if (!owner || owner->window() != window ||
            top->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        const QRect frame = top->frameGeometry();
        above += QRect(window->mapFromGlobal(frame.topLeft()), frame.size());
    }
    return above;
}

qint64 area(const QRegion& region) {
    qint64 sum = 0;
    for (const QRect& rect : region)
        sum += qint64(rect.width()) * rect.height();
    return sum;
}

} // namespace

bool isCovered(const QWidget* control) {
    if (!control || !control->isVisible())
        return false;
    const QWidget* window = control->window();
    // Up to the window, in each parent's coordinates: the control's place and what lies over it.
    QRect place = control->rect();
    QRegion covers;
    for (const QWidget* child = control; child != window;) {
        const QWidget* parent = child->parentWidget();
        if (!parent)
            return false;
        place.translate(child->pos());
        covers.translate(child->pos());
        const QRect bounds = parent->rect();
        // A container that brings the control into view moves what it scrolls along with it.
        const QPoint shift = reveals(parent) ? shiftInto(place, bounds) : QPoint();
        place.translate(shift);
        covers.translate(shift);
        // Siblings come later in their parent's children the higher they are stacked.
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(child)) + 1; i < siblings.size();
             ++i) {
            const auto* sibling = qobject_cast<const QWidget*>(siblings.at(i));
            if (sibling && takesClicks(sibling))
                covers += sibling->geometry().translated(shift);
        }
        place &= bounds;
        covers &= bounds;
        child = parent;
    }
    covers += windowsAbove(window);
    const qint64 shown = qint64(place.width()) * place.height();
    return shown > 0 && 2 * area(covers & place) >= shown;
}

void markRevealing(QWidget* container) {
    container->setProperty(revealingProperty, true);
}

TabExclusion::TabExclusion(QWidget& window) {
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const Qt::FocusPolicy policy = control->focusPolicy();
        if (!(policy & Qt::TabFocus) || control->focusProxy() || control->window() != &window ||
            !isCovered(control))
            continue;
        taken_.emplace_back(control, policy);
        control->setFocusPolicy(Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

TabExclusion::~TabExclusion() {
    for (const auto& [control, policy] : taken_)
        if (control)
            control->setFocusPolicy(policy);
}

} // namespace CoveredControls
