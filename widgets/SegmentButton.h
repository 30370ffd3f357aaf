#pragma once

#include <QPushButton>

// One segment of a segmented picker (a checkable button in an exclusive group). The chosen
// segment is filled with the accent colour, so the choice reads as clearly in the dark theme
// as in the light one (the style's own pressed shade barely differs from a dark button).
// As in a group of radio buttons, the picker is one Tab stop once a segment is chosen: the
// chosen one; the arrow keys move the choice from there.
class SegmentButton final : public QPushButton {
    Q_OBJECT
public:
    explicit SegmentButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateTabStops();
};
