#pragma once

#include "app/plotarea/SmokeSprites.h"

#include <QRect>
#include <QRectF>
#include <QWidget>

#include <chrono>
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
// The same into out, whose room serves again.
void puffs(std::uint64_t fileBytes, std::uint64_t thresholdBytes, double width, double height,
           double t, std::vector<Puff>& out);
// Seconds since 2001-01-01 00:00:00 UTC of a wall-clock time in seconds since 1970.
double referenceSeconds(double secondsSince1970);

} // namespace SmokePuffs

class DeferredScheduler;
class QVariantAnimation;

// The overlay itself: transparent, never takes a click. It fades in when shown and out before
// it hides, and moves on while it is on screen. Each new picture places the puffs of that
// moment, and only the part of the window that the smoke covered or now covers is repainted:
// the plots beneath are redrawn there only. The puffs are copied from pictures of their sizes
// (SmokeSprites), so a picture costs little more than the pixels it covers.
class SmokeOverlay final : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMilliseconds = 300;
    // Puffs drift a few points between pictures 40 ms apart (25 a second, as film runs): the
    // smoke moves as smoothly as soft grey shapes need, at a fraction of what a picture for
    // every display frame costs.
    static constexpr std::chrono::milliseconds pictureInterval{40};

    // The clock's wall time is the smoke's time, and it paces the pictures.
    explicit SmokeOverlay(DeferredScheduler& clock, QWidget* parent = nullptr);
    ~SmokeOverlay() override;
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
    struct Placed {
        SmokeSprites::Placement at;
        double opacity = 0; // the puff's, times the fade
    };
    // Places the puffs of this moment and repaints where they were and are.
    void nextPicture();
    void schedulePicture();
    void forget();

    DeferredScheduler& clock_;
    std::uint64_t nextPicture_ = 0; // the clock's token of the next picture; 0: none due
    std::uint64_t fileBytes_ = 0;
    std::uint64_t thresholdBytes_ = 1;
    bool smoking_ = false;
    double fade_ = 0; // 0 unseen ... 1 full smoke
    SmokeSprites sprites_;
    std::vector<SmokePuffs::Puff> puffs_; // kept from picture to picture: no allocation each time
    std::vector<Placed> placed_;          // the last picture's puffs, in drawing order
    QRect placedPixels_;                  // the device pixels they cover
    QVariantAnimation* fadeAnimation_ = nullptr;
};
