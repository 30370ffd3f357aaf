#pragma once

#include <QGraphicsEffect>

class QVariantAnimation;

// Fades a widget while moving its picture from its bottom edge, inside its own rectangle:
// at progress 0 the picture sits a full height lower (out of sight) and fully transparent, at
// progress 1 it is in place and opaque.
class SlideFadeEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit SlideFadeEffect(QObject* parent = nullptr);
    double progress() const { return progress_; }
    void setProgress(double progress);

protected:
    void draw(QPainter* painter) override;

private:
    double progress_ = 1;
};

// The appearing and disappearing of a pane placed in a layout (the capture pane): a fade
// combined with a move from the bottom edge, eased in and out over 0.16 s.
namespace PaneTransition {

// Also the length of a closed plot pane's fade and its neighbours' move.
constexpr int durationMs = 160;

// Starts the pane's entrance; the effect is removed once the pane is in place.
void fadeAndMoveIn(QWidget* pane);

// Takes the pane away at once (hidden, deleted later) and lets a picture of it leave through
// its bottom edge over the place it had; the picture deletes itself at the end. The pane
// must still be shown with its last geometry.
void fadeAndMoveOut(QWidget* pane);

} // namespace PaneTransition
