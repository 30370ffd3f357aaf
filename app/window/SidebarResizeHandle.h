#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The 9-point strip on the left edge of the log pane: dragging it left widens the pane.
// The width is read and written through the two callbacks at once on every move, so all
// windows sharing the stored width follow.
class SidebarResizeHandle final : public QWidget {
    Q_OBJECT
public:
    enum class DragDirection { leftEdge };

    SidebarResizeHandle(std::function<double()> width, std::function<void(double)> setWidth,
                        double minimum, double maximum, DragDirection direction,
                        const QString& accessibilityLabel, QWidget* parent = nullptr);

    // The width a drag gives: start width minus the horizontal translation, clamped.
    static double draggedWidth(double startWidth, double translationX, double minimum,
                               double maximum);

    bool isDragging() const { return dragStartWidth_.has_value(); }

    // Drag steps in global coordinates (the handle moves with the pane while dragging).
    void beginDrag(double globalX);
    void dragTo(double globalX);
    void endDrag();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    std::function<double()> width_;
    std::function<void(double)> setWidth_;
    double minimum_;
    double maximum_;
    std::optional<double> dragStartWidth_;
    double dragOriginX_ = 0;
};
