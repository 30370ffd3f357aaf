#pragma once

#include "settings/SliderTicks.h"

#include <QWidget>

#include <optional>

// The value slider of a setting slider row: a thin track, major and minor ticks with labels
// under the major ones, and a round thumb at the value (none for a value outside the range).
// A drag anywhere over it (after 1 point of movement) moves the value, snapped to the step; a
// click without movement does nothing. A drag whose release cannot come (the slider disabled or
// hidden, or a press while a drag is still open) is abandoned.
class RPCValueSlider : public QWidget {
    Q_OBJECT
public:
    explicit RPCValueSlider(QWidget* parent = nullptr);

    void setRange(double lower, double upper);
    void setValue(double value);
    void setStep(std::optional<double> step);
    void setLabelFormatter(SliderTicks::LabelFormatter formatter);

    double value() const { return value_; }
    double lower() const { return lower_; }
    double upper() const { return upper_; }
    std::optional<double> step() const { return step_; }
    // What assistive tools read as the slider's value: the label text of the current value.
    QString accessibleValueText() const;
    bool isDragging() const { return dragging_; }
    // The ticks for the current width.
    std::vector<SliderTickMark> ticks() const;
    // The tick labels as drawn: each text (cut to its frame) and the box it covers, ascending.
    struct DrawnLabel {
        QString text;
        QRectF box;
    };
    std::vector<DrawnLabel> drawnLabels() const;
    // Where the thumb is drawn: at the value, or nowhere while the value lies outside the range
    // (at an end it would read as that bound).
    std::optional<QPointF> thumbCentre() const;

    QSize sizeHint() const override { return {300, 42}; }
    QSize minimumSizeHint() const override { return {60, 42}; }

signals:
    void valueEdited(double value);    // the user moved the slider
    void editingChanged(bool editing); // a drag began (true) or ended (false)
    void dragAbandoned();              // a drag ended without a release

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void abandonDrag();
    double snapped(double x) const;
    QFont labelFont() const;
    std::vector<DrawnLabel> drawnLabels(const std::vector<SliderTickMark>& tickMarks) const;
    void updateAccessibleValue();

    double value_ = 0;
    double lower_ = 0;
    double upper_ = 1;
    std::optional<double> step_;
    SliderTicks::LabelFormatter formatter_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressPosition_;
};
