#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <vector>

// The grey smoke a window shows once its log passes the user's size threshold: denser and
// stronger the further past it. A pure function of the sizes, the area and the time.
namespace SmokePuffs {

struct Puff {
    QRectF ellipse;
    double opacity = 0;
};

double hash(double k);
// Excess over the threshold in threshold-sizes (0 at or below it; a threshold of 0 counts as 1).
double ratio(std::uint64_t fileBytes, std::uint64_t thresholdBytes);
int count(double ratio);       // 24 ... 84
double strength(double ratio); // 0.55 ... 1
// The puffs to draw, in drawing order, at time t (seconds since 2001-01-01 UTC).
std::vector<Puff> puffs(std::uint64_t fileBytes, std::uint64_t thresholdBytes, double width,
                        double height, double t);
// Seconds since 2001-01-01 00:00:00 UTC of a wall-clock time in seconds since 1970.
double referenceSeconds(double secondsSince1970);

} // namespace SmokePuffs

class QAbstractAnimation;
class QPainter;
class QVariantAnimation;

// The overlay itself: transparent, never takes a click. It fades in when shown and out before
// it hides, and moves on while it is on screen. Each new picture of the puffs is drawn once
// into an image that the paints then copy, and only the part of the window that the smoke
// covered or now covers is repainted: the plots beneath are redrawn there only.
class SmokeOverlay final : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMilliseconds = 300;
    // Puffs move a point or two a frame: a new picture every other display frame (at most
    // about 30 a second) looks as smooth and costs half.
    static constexpr int minimumFrameMilliseconds = 30;

    // Draws puffs in order, each at its opacity times fade.
    static void drawPuffs(QPainter& painter, const std::vector<SmokePuffs::Puff>& puffs,
                          double fade);

    explicit SmokeOverlay(QWidget* parent = nullptr);
    void setSizes(std::uint64_t fileBytes, std::uint64_t thresholdBytes);
    // Fades the smoke in (shown at once) or out (hidden once faded).
    void setSmoking(bool smoking);
    bool isSmoking() const { return smoking_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class SmokeFrames;
    // A display frame at the frames' own clock: a new picture once the last is old enough.
    void displayFrame(int milliseconds);
    // Draws the puffs of this moment into picture_ and repaints where they were and are.
    void drawPicture();

    std::uint64_t fileBytes_ = 0;
    std::uint64_t thresholdBytes_ = 1;
    bool smoking_ = false;
    double fade_ = 0; // 0 unseen ... 1 full smoke
    QImage picture_;  // the puffs of the last picture, over pictureRect_
    QRectF pictureRect_;
    int drawnAt_ = -1; // frame clock of the last picture; -1 before the first
    QAbstractAnimation* frames_ = nullptr;
    QVariantAnimation* fadeAnimation_ = nullptr;
};
