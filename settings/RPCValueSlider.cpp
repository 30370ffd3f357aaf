#include "settings/RPCValueSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

RPCValueSlider::RPCValueSlider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(42);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Setting slider"));
    formatter_ = [](double v) { return QString::number(v, 'g', 4); };
}

void RPCValueSlider::setRange(double lower, double upper) {
    if (lower == lower_ && upper == upper_)
        return;
    lower_ = lower;
    upper_ = upper;
    update();
}

void RPCValueSlider::setValue(double value) {
    if (value == value_)
        return;
    value_ = value;
    updateAccessibleValue();
    update();
}

void RPCValueSlider::setStep(std::optional<double> step) {
    step_ = step;
}

void RPCValueSlider::setLabelFormatter(SliderTicks::LabelFormatter formatter) {
    formatter_ = std::move(formatter);
    updateAccessibleValue();
    update();
}

void RPCValueSlider::updateAccessibleValue() {
    if (formatter_)
        setAccessibleDescription(formatter_(value_));
}

std::vector<SliderTickMark> RPCValueSlider::ticks() const {
    const SliderTrackMetrics metrics{double(width())};
    return SliderTicks::sliderTicks(lower_, upper_, metrics.trackWidth(), formatter_);
}

double RPCValueSlider::snapped(double x) const {
    return SliderTicks::snappedValue(x, SliderTrackMetrics{double(width())}, lower_, upper_, step_);
}

void RPCValueSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SliderTrackMetrics metrics{double(width())};
    const double trackWidth = metrics.trackWidth();
    QColor secondary = palette().color(QPalette::WindowText);

    QColor trackColor = secondary;
    trackColor.setAlphaF(0.26);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(QRectF(8, 11 - 1.5, trackWidth, 3), 1.5, 1.5);

    const auto tickMarks = ticks();
    for (const auto& tick : tickMarks) {
        const bool major = tick.kind == SliderTickMark::Kind::major;
        QColor color = secondary;
        color.setAlphaF(major ? 0.5 : 0.28);
        const double height = major ? 6 : 3;
        const double x = metrics.x(tick.value, lower_, upper_);
        painter.fillRect(QRectF(x - 0.5, 22 - height / 2, 1, height), color);
    }

    QFont labelFont = font();
    labelFont.setPointSizeF(labelFont.pointSizeF() * 0.75);
    labelFont.setStyleHint(QFont::Monospace);
    painter.setFont(labelFont);
    QColor labelColor = secondary;
    labelColor.setAlphaF(0.7);
    painter.setPen(labelColor);
    for (const auto& tick : tickMarks) {
        if (!tick.label)
            continue;
        const double centre = metrics.labelFrameX(tick.value, lower_, upper_);
        const QRectF frame(centre - 24, 34 - 8, 48, 16);
        int alignment = Qt::AlignVCenter;
        switch (metrics.labelAlignment(tick.value, lower_, upper_)) {
        case SliderTrackMetrics::LabelAlignment::leading:
            alignment |= Qt::AlignLeft;
            break;
        case SliderTrackMetrics::LabelAlignment::trailing:
            alignment |= Qt::AlignRight;
            break;
        case SliderTrackMetrics::LabelAlignment::center:
            alignment |= Qt::AlignHCenter;
            break;
        }
        painter.drawText(frame, alignment | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(*tick.label, Qt::ElideRight, 48));
    }

    const QPointF thumb(metrics.x(value_, lower_, upper_), 11);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.14 * 255)));
    painter.drawEllipse(thumb + QPointF(0, 1), 7.5, 7.5);
    QColor outline = secondary;
    outline.setAlphaF(0.18);
    painter.setPen(QPen(outline, 0.5));
    painter.setBrush(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Highlight));
    painter.drawEllipse(thumb, 7, 7);
}

void RPCValueSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    pressPosition_ = event->position();
}

void RPCValueSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_)
        return;
    const QPointF delta = event->position() - pressPosition_;
    if (!dragging_) {
        if (std::hypot(delta.x(), delta.y()) < 1)
            return;
        dragging_ = true;
        emit editingChanged(true);
    }
    const double value = snapped(event->position().x());
    setValue(value);
    emit valueEdited(value);
}

void RPCValueSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    if (!dragging_)
        return; // a click without movement changes nothing
    const double value = snapped(event->position().x());
    setValue(value);
    emit valueEdited(value);
    dragging_ = false;
    emit editingChanged(false);
}
