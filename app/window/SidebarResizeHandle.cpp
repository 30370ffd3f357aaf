/*
 * Turns left-button drags on a thin strip into width changes. A press records the pointer's global
 * x. The first dragTo reads the current width through the getter. Each position then writes start
 * width minus horizontal travel, clamped, through the setter. Release forgets the start width.
 */
#include "app/window/SidebarResizeHandle.h"

#include "widgets/PlainToolTip.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

SidebarResizeHandle::SidebarResizeHandle(std::function<double()> width,
                                         std::function<void(double)> setWidth, double minimum,
                                         double maximum, DragDirection,
                                         const QString& accessibilityLabel, QWidget* parent)
    : QWidget(parent), width_(std::move(width)), setWidth_(std::move(setWidth)), minimum_(minimum),
      maximum_(maximum) {
    setFixedWidth(9);
    setCursor(Qt::SizeHorCursor);
    setToolTip(plainToolTip(accessibilityLabel));
    setAccessibleName(accessibilityLabel);
    setAttribute(Qt::WA_Hover);
}

double SidebarResizeHandle::draggedWidth(double startWidth, double translationX, double minimum,
                                         double maximum) {
    // Example: start 300, pointer 40 left (translation -40), range 200 to 600 gives 340; pointer
    // 500 right gives -200, clamped to 200.
    return std::clamp(startWidth - translationX, minimum, maximum);
}

void SidebarResizeHandle::beginDrag(double globalX) {
    dragOriginX_ = globalX;
    // The start width is read lazily by the next dragTo, so a drag always measures from the width
    // at its first step.
    dragStartWidth_.reset();
}

void SidebarResizeHandle::dragTo(double globalX) {
    if (!dragStartWidth_)
        dragStartWidth_ = width_();
    setWidth_(draggedWidth(*dragStartWidth_, globalX - dragOriginX_, minimum_, maximum_));
}

void SidebarResizeHandle::endDrag() {
    dragStartWidth_.reset();
}

void SidebarResizeHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor line = palette().color(QPalette::WindowText);
    // The one-pixel line at the left edge uses the text colour at about a quarter opacity (0.45 ×
    // 0.55).
    line.setAlphaF(0.45f * 0.55f);
    p.fillRect(QRect(0, 0, 1, height()), line);
}

void SidebarResizeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    beginDrag(event->globalPosition().x());
    // Calling dragTo at once captures the start width and rewrites it with zero travel, snapping a
    // width outside the range into it.
    dragTo(event->globalPosition().x());
    event->accept();
}

void SidebarResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    dragTo(event->globalPosition().x());
    event->accept();
}

void SidebarResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
    endDrag();
    event->accept();
}
