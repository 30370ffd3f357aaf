/*
 * Draws a custom horizontal slider (track, SliderTicks tick marks and labels, and a thumb) and
 * turns left-button drags into valueEdited values snapped by SliderTicks, bracketed by
 * editingChanged(true) and editingChanged(false). A press starts no drag until the pointer has
 * moved at least one pixel. A drag that ends by disabling, hiding or a new press emits
 * dragAbandoned instead of a final value. An accessibility factory, installed once, exposes the
 * widget as a slider whose value text comes from the label formatter and whose value cannot be set
 * from outside.
 */
#include "settings/RPCValueSlider.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// One slider element for assistive tools: its value is the label text of the current value,
// and it reports the numeric value and range as a slider does.
class AccessibleValueSlider final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleValueSlider(RPCValueSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider) {}

    // Handing out the value interface is what lets assistive tools read the current value,
    // minimum, maximum and step.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return slider()->accessibleValueText();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

    QVariant currentValue() const override { return slider()->value(); }
    // Values are the row's to set: the slider only reports them.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return slider()->upper(); }
    QVariant minimumValue() const override { return slider()->lower(); }
    // A slider without a step reports a step size of 0.
    QVariant minimumStepSize() const override { return slider()->step().value_or(0.0); }

private:
    RPCValueSlider* slider() const { return static_cast<RPCValueSlider*>(widget()); }
};

// A label text as drawn: whole, unless it is wider than the slider itself.
QString shownText(const QFontMetricsF& text, const QString& label, double areaWidth) {
    // The floor of 1 keeps the elision width positive, for example when the widget's width is
    // still 0.
    return text.elidedText(label, Qt::ElideRight, std::max(areaWidth, 1.0));
}

// Returns null for any other object, so Qt goes on to its other factories.
QAccessibleInterface* accessibleSliderFactory(const QString&, QObject* object) {
    if (auto* slider = qobject_cast<RPCValueSlider*>(object))
        return new AccessibleValueSlider(slider);
    return nullptr;
}

} // namespace

RPCValueSlider::RPCValueSlider(QWidget* parent) : QWidget(parent) {
    // The once_flag installs the factory once per process, however many sliders are built.
    static std::once_flag factoryInstalled;
    std::call_once(factoryInstalled, [] { QAccessible::installFactory(accessibleSliderFactory); });
    setFixedHeight(42);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Setting slider"));
    // The default shows 4 significant digits plus the extra asked for: 3.14159 with extra 0
    // becomes "3.142".
    formatter_ = [](double v, int extra) { return QString::number(v, 'g', 4 + extra); };
}

QString RPCValueSlider::accessibleValueText() const {
    // With the formatter cleared, the value text is empty.
    return formatter_ ? formatter_(value_, 0) : QString();
}

void RPCValueSlider::setRange(double lower, double upper) {
    if (lower == lower_ && upper == upper_)
        return;
    lower_ = lower;
    upper_ = upper;
    update();
}

void RPCValueSlider::setValue(double value) {
    // Exact comparison skips the accessibility event and repaint for an unchanged value; a NaN
    // never compares equal, so it always passes.
    if (value == value_)
        return;
    value_ = value;
    updateAccessibleValue();
    update();
}

void RPCValueSlider::setStep(std::optional<double> step) {
    if (step == step_)
        return;
    step_ = step;
    update(); // the ticks follow the step
}

void RPCValueSlider::setLabelFormatter(SliderTicks::LabelFormatter formatter) {
    formatter_ = std::move(formatter);
    updateAccessibleValue();
    update();
}

void RPCValueSlider::updateAccessibleValue() {
    // The event carries the new value_ to assistive tools.
    QAccessibleValueChangeEvent event(this, value_);
    QAccessible::updateAccessibility(&event);
}

std::vector<SliderTickMark> RPCValueSlider::ticks() const {
    const SliderTrackMetrics metrics{double(width())};
    const QFontMetricsF text(labelFont(), this);
    // Labels are measured as drawn, after elision, so the tick spacing SliderTicks picks fits the
    // text that is actually painted.
    const auto drawnWidth = [&](const QString& label) {
        return text.horizontalAdvance(shownText(text, label, metrics.width));
    };
    return SliderTicks::sliderTicks(lower_, upper_, metrics.trackWidth(), formatter_, step_,
                                    drawnWidth);
}

QFont RPCValueSlider::labelFont() const {
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.75);
    small.setStyleHint(QFont::Monospace);
    return small;
}

std::vector<RPCValueSlider::DrawnLabel> RPCValueSlider::drawnLabels() const {
    return drawnLabels(ticks());
}

std::vector<RPCValueSlider::DrawnLabel>
RPCValueSlider::drawnLabels(const std::vector<SliderTickMark>& tickMarks) const {
    const SliderTrackMetrics metrics{double(width())};
    const QFontMetricsF text(labelFont(), this);
    std::vector<DrawnLabel> drawn;
    for (const SliderTickMark& tick : tickMarks) {
        if (!tick.label)
            continue;
        const QString shown = shownText(text, *tick.label, metrics.width);
        const auto [left, right] =
            metrics.labelTextSpan(tick.value, lower_, upper_, text.horizontalAdvance(shown));
        // Boxes run from y 26 to 42, which is the bottom of the fixed 42-pixel height.
        drawn.push_back({shown, QRectF(left, 34 - 8, right - left, 16)});
    }
    return drawn;
}

std::optional<QPointF> RPCValueSlider::thumbCentre() const {
    // Written as a negated range check so a NaN value or a value outside the range hides the
    // thumb.
    if (!(value_ >= lower_ && value_ <= upper_))
        return std::nullopt;
    // y 11 is the track's centre line, matching the track rectangle drawn from 9.5 with height 3.
    return QPointF(SliderTrackMetrics{double(width())}.x(value_, lower_, upper_), 11);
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
    // The track starts 8 pixels in, at height 11.
    painter.drawRoundedRect(QRectF(8, 11 - 1.5, trackWidth, 3), 1.5, 1.5);

    const auto tickMarks = ticks();
    for (const auto& tick : tickMarks) {
        const bool major = tick.kind == SliderTickMark::Kind::major;
        QColor color = secondary;
        color.setAlphaF(major ? 0.5 : 0.28);
        const double height = major ? 6 : 3;
        const double x = metrics.x(tick.value, lower_, upper_);
        // Ticks are one pixel wide and centred on y 22: a major tick is 6 tall (19 to 25), a minor
        // one 3.
        painter.fillRect(QRectF(x - 0.5, 22 - height / 2, 1, height), color);
    }

    QColor labelColor = secondary;
    labelColor.setAlphaF(0.7);
    painter.setPen(labelColor);
    painter.setFont(labelFont());
    for (const DrawnLabel& label : drawnLabels(tickMarks))
        painter.drawText(label.box, Qt::AlignCenter | Qt::TextSingleLine, label.text);

    const std::optional<QPointF> centre = thumbCentre();
    if (!centre)
        return;
    const QPointF thumb = *centre;
    painter.setPen(Qt::NoPen);
    // A shadow one pixel below and half a pixel wider than the 7-pixel thumb.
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
    abandonDrag(); // the release of an earlier drag went elsewhere (a menu opened over it)
    pressed_ = true;
    pressPosition_ = event->position();
}

void RPCValueSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_)
        return;
    // Distance is measured from the press point, not from the last move.
    const QPointF delta = event->position() - pressPosition_;
    if (!dragging_) {
        // Movement under one pixel keeps the press a click: a delta of (0.6, 0.6) has length about
        // 0.85 and starts no drag.
        if (std::hypot(delta.x(), delta.y()) < 1)
            return;
        dragging_ = true;
        emit editingChanged(true);
    }
    // Each move sets the thumb first, then reports the snapped value, so the row sees the same
    // value the slider shows.
    const double value = snapped(event->position().x());
    setValue(value);
    emit valueEdited(value);
}

void RPCValueSlider::mouseReleaseEvent(QMouseEvent* event) {
    // Other buttons, and a release with no press recorded, go to QWidget.
    if (event->button() != Qt::LeftButton || !pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    if (!dragging_)
        return; // a click without movement changes nothing
    // The release position gives the final value, emitted before editingChanged(false), so the row
    // holds it when editing ends.
    const double value = snapped(event->position().x());
    setValue(value);
    emit valueEdited(value);
    dragging_ = false;
    emit editingChanged(false);
}

void RPCValueSlider::changeEvent(QEvent* event) {
    // A disabled slider gets no release (the link ended under the drag).
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        abandonDrag();
    QWidget::changeEvent(event);
}

void RPCValueSlider::hideEvent(QHideEvent* event) {
    abandonDrag();
    QWidget::hideEvent(event);
}

void RPCValueSlider::abandonDrag() {
    pressed_ = false;
    // exchange clears dragging_ and returns the old state: only a drag in progress reports
    // dragAbandoned, and a press without movement is dropped silently.
    if (!std::exchange(dragging_, false))
        return;
    emit dragAbandoned();
}
