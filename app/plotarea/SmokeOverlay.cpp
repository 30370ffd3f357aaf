/*
 * Draws smoke over the plots whose look follows only the sizes, the area and the time. SmokePuffs
 * computes each puff's ellipse and opacity from those; SmokeOverlay asks for a new set every
 * pictureInterval while shown, places each puff as a cached sprite in device pixels and repaints
 * only where smoke was or now is. The fade animation scales every puff's opacity, and hiding stops
 * the pictures and frees the sprites.
 */
#include "app/plotarea/SmokeOverlay.h"

#include "core/DeferredScheduler.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace SmokePuffs {

// Fractional part of a scaled sine, so in [0, 1); the same k always gives the same value, which
// keeps each puff's traits fixed from picture to picture.
double hash(double k) {
    const double y = std::sin(12.9898 * k) * 43758.5453;
    return y - std::floor(y);
}

// Example: threshold 100 and file 250 give 150 / 100 = 1.5; a file of 80 gives 0.
double ratio(std::uint64_t fileBytes, std::uint64_t thresholdBytes) {
    const double threshold = std::max(1.0, double(thresholdBytes));
    return std::max(double(fileBytes) - threshold, 0.0) / threshold;
}

// Example: ratio 1.5 gives 24 + 36 = 60 puffs; any ratio of 2.5 or more gives the most, 84.
int count(double ratio) {
    // Capped in floating point before the conversion, so no size can overflow it.
    return 24 + int(std::min(std::trunc(24.0 * ratio), 60.0));
}

// Example: ratio 1.5 gives 0.925; from ratio 1.8 on it stays at 1.
double strength(double ratio) {
    return std::min(0.55 + 0.25 * ratio, 1.0);
}

std::vector<Puff> puffs(std::uint64_t fileBytes, std::uint64_t thresholdBytes, double width,
                        double height, double t) {
    std::vector<Puff> out;
    puffs(fileBytes, thresholdBytes, width, height, t, out);
    return out;
}

void puffs(std::uint64_t fileBytes, std::uint64_t thresholdBytes, double width, double height,
           double t, std::vector<Puff>& out) {
    const double r = ratio(fileBytes, thresholdBytes);
    const int n = count(r);
    const double s = strength(r);
    out.clear();
    out.reserve(size_t(n));
    // p is the puff's progress, rising with t at its own speed and wrapping at 1: the puff starts
    // 42 above the bottom, rises by up to 0.72 of the height, grows by up to 36 and fades to
    // nothing as p nears 1. With height 500, p 0 puts it at 458 and p 0.5 at 278.
    for (int i = 0; i < n; ++i) {
        const double k1 = 19 + 47.0 * i, k2 = 3 + 17.0 * i, k3 = 7 + 13.0 * i, k4 = 11 + 31.0 * i;
        const double p = std::fmod(hash(k4) + (0.035 + 0.07 * hash(k2)) * t, 1.0);
        const double sway = 38 * std::sin((hash(i + 5) + 0.45) * t + i);
        // Centred around 0.74 of the width, spread 0.14 of the width either way, with a sideways
        // sway that grows as the puff rises.
        const double cx = 0.74 * width + 0.28 * (hash(k1) - 0.5) * width + p * sway;
        const double radius = 24 + 42 * hash(k3) + 36 * p;
        const double y0 = (height - 42) - 0.72 * height * p;
        out.push_back({QRectF(cx - radius, y0 - 0.55 * radius, 2.2 * radius, 1.25 * radius),
                       std::max((1 - p) * 0.24, 0.0) * s});
    }
}

double referenceSeconds(double secondsSince1970) {
    return secondsSince1970 - 978307200.0;
}

} // namespace SmokePuffs

// Clicks pass through to the plots beneath, and no background is filled, so only the puffs cover
// them.
SmokeOverlay::SmokeOverlay(DeferredScheduler& clock, QWidget* parent)
    : QWidget(parent), clock_(clock) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    fadeAnimation_ = new QVariantAnimation(this);
    fadeAnimation_->setDuration(fadeMilliseconds);
    fadeAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fadeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Setting up the next run reports values too; only a running fade counts.
        if (fadeAnimation_->state() == QAbstractAnimation::Running)
            fade_ = value.toDouble();
    });
    // A fade-in that ends leaves the overlay shown; only a fade-out hides it.
    connect(fadeAnimation_, &QVariantAnimation::finished, this, [this] {
        if (!smoking_)
            hide();
    });
}

// A picture still due would otherwise call into a destroyed overlay.
SmokeOverlay::~SmokeOverlay() {
    if (nextPicture_)
        clock_.cancel(nextPicture_);
}

// The new sizes show from the next picture on; nothing is repainted here.
void SmokeOverlay::setSizes(std::uint64_t fileBytes, std::uint64_t thresholdBytes) {
    fileBytes_ = fileBytes;
    thresholdBytes_ = thresholdBytes;
}

// An overlay shown from hidden starts fully faded out; show() then starts the pictures through
// showEvent.
void SmokeOverlay::setSmoking(bool smoking) {
    if (smoking == smoking_)
        return;
    smoking_ = smoking;
    fadeAnimation_->stop();
    if (smoking && isHidden())
        fade_ = 0;
    if (smoking)
        show();
    if (isHidden())
        return;
    // A reversal halfway through fades back from where the smoke is now.
    const double target = smoking ? 1.0 : 0.0;
    // The duration is scaled to the distance left: from 0.4 up to 1 takes 0.6 × 300 = 180 ms.
    fadeAnimation_->setDuration(int(fadeMilliseconds * std::abs(target - fade_)));
    fadeAnimation_->setStartValue(fade_);
    fadeAnimation_->setEndValue(target);
    fadeAnimation_->start();
}

// Cancelling first keeps a single chain of pictures running; each run clears its token, draws, and
// schedules the next, until hideEvent cancels it.
void SmokeOverlay::schedulePicture() {
    if (nextPicture_)
        clock_.cancel(nextPicture_);
    nextPicture_ = clock_.schedule(pictureInterval, [this] {
        nextPicture_ = 0;
        nextPicture();
        schedulePicture();
    });
}

// Works in device pixels; the repaint covers the union of the old and new covered rectangles,
// turned back to points and widened to whole points: at ratio 2, pixels (10, 10, 21×21) become (5,
// 5, 11×11).
void SmokeOverlay::nextPicture() {
    const QRect before = placedPixels_;
    placed_.clear();
    placedPixels_ = QRect();
    const double ratio = devicePixelRatioF();
    sprites_.setDevicePixelRatio(ratio);
    const QRect area(QPoint(0, 0), size() * ratio);
    // With nothing visible the picture stays empty, so the update still clears what the last one
    // covered.
    if (fade_ > 0 && !area.isEmpty()) {
        const double t = SmokePuffs::referenceSeconds(clock_.wallSeconds());
        SmokePuffs::puffs(fileBytes_, thresholdBytes_, width(), height(), t, puffs_);
        placed_.reserve(puffs_.size());
        for (const auto& puff : puffs_) {
            const SmokeSprites::Placement at = sprites_.place(puff.ellipse);
            // Puffs wholly outside the window are not kept, so they cost no drawing.
            if (!at.pixels.intersects(area))
                continue;
            placed_.push_back({at, puff.opacity * fade_});
            placedPixels_ |= at.pixels;
        }
        placedPixels_ &= area;
    }
    const QRect changed = before | placedPixels_;
    if (!changed.isEmpty())
        update(QRectF(QPointF(changed.topLeft()) / ratio, QSizeF(changed.size()) / ratio)
                   .toAlignedRect());
}

// Drops the placed puffs and every sprite picture.
void SmokeOverlay::forget() {
    placed_.clear();
    placedPixels_ = QRect();
    sprites_.clear();
}

void SmokeOverlay::paintEvent(QPaintEvent* event) {
    if (placed_.empty())
        return;
    // Uses the ratio the sprites were placed with, so painting matches the last picture even if
    // the screen changed since.
    const double ratio = sprites_.devicePixelRatio();
    QPainter painter(this);
    // Pictures go to whole device pixels, copied as they are.
    painter.scale(1 / ratio, 1 / ratio);
    // One rectangle at a time: copies clipped to a rectangle go straight through, where a
    // clip of several rectangles would blend line by line.
    for (const QRect& logical : event->region()) {
        // The region's rectangle in device pixels, cut to what the smoke covers.
        const QRect pixels =
            QRectF(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio)
                .toAlignedRect() &
            placedPixels_;
        if (pixels.isEmpty())
            continue;
        painter.setClipRect(pixels);
        for (const Placed& puff : placed_) {
            if (!puff.at.pixels.intersects(pixels))
                continue;
            sprites_.draw(painter, puff.at, puff.opacity);
        }
    }
}

// Draws a picture at once, so the first paint after showing has smoke, then starts the chain.
void SmokeOverlay::showEvent(QShowEvent*) {
    nextPicture();
    schedulePicture();
}

void SmokeOverlay::hideEvent(QHideEvent*) {
    if (nextPicture_)
        clock_.cancel(nextPicture_);
    nextPicture_ = 0;
    // The pictures of the puffs' sizes are made again when the smoke next shows.
    forget();
}

// Only a shown overlay has a picture chain; a hidden one places its puffs when shown.
void SmokeOverlay::resizeEvent(QResizeEvent*) {
    // A picture of the old size would stand in the wrong place until the next one.
    if (isVisible())
        nextPicture();
}
