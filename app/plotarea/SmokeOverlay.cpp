#include "app/plotarea/SmokeOverlay.h"

#include <QDateTime>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace SmokePuffs {

double hash(double k) {
    const double y = std::sin(12.9898 * k) * 43758.5453;
    return y - std::floor(y);
}

double ratio(std::uint64_t fileBytes, std::uint64_t thresholdBytes) {
    const double threshold = std::max(1.0, double(thresholdBytes));
    return std::max(double(fileBytes) - threshold, 0.0) / threshold;
}

int count(double ratio) {
    // Capped in floating point before the conversion, so no size can overflow it.
    return 24 + int(std::min(std::trunc(24.0 * ratio), 60.0));
}

double strength(double ratio) {
    return std::min(0.55 + 0.25 * ratio, 1.0);
}

std::vector<Puff> puffs(std::uint64_t fileBytes, std::uint64_t thresholdBytes, double width,
                        double height, double t) {
    const double r = ratio(fileBytes, thresholdBytes);
    const int n = count(r);
    const double s = strength(r);
    std::vector<Puff> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double k1 = 19 + 47.0 * i, k2 = 3 + 17.0 * i, k3 = 7 + 13.0 * i, k4 = 11 + 31.0 * i;
        const double p = std::fmod(hash(k4) + (0.035 + 0.07 * hash(k2)) * t, 1.0);
        const double sway = 38 * std::sin((hash(i + 5) + 0.45) * t + i);
        const double cx = 0.74 * width + 0.28 * (hash(k1) - 0.5) * width + p * sway;
        const double radius = 24 + 42 * hash(k3) + 36 * p;
        const double y0 = (height - 42) - 0.72 * height * p;
        out.push_back({QRectF(cx - radius, y0 - 0.55 * radius, 2.2 * radius, 1.25 * radius),
                       std::max((1 - p) * 0.24, 0.0) * s});
    }
    return out;
}

double referenceSeconds(double secondsSince1970) {
    return secondsSince1970 - 978307200.0;
}

} // namespace SmokePuffs

// Runs for as long as it is started and hands the overlay every display frame: Qt's animation
// timer paces it to the display.
class SmokeFrames final : public QAbstractAnimation {
public:
    explicit SmokeFrames(SmokeOverlay* overlay) : QAbstractAnimation(overlay), overlay_(overlay) {}
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int milliseconds) override { overlay_->displayFrame(milliseconds); }

private:
    SmokeOverlay* overlay_;
};

SmokeOverlay::SmokeOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    frames_ = new SmokeFrames(this);
    fadeAnimation_ = new QVariantAnimation(this);
    fadeAnimation_->setDuration(fadeMilliseconds);
    fadeAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fadeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Setting up the next run reports values too; only a running fade counts.
        if (fadeAnimation_->state() == QAbstractAnimation::Running)
            fade_ = value.toDouble();
    });
    connect(fadeAnimation_, &QVariantAnimation::finished, this, [this] {
        if (!smoking_)
            hide();
    });
}

void SmokeOverlay::setSizes(std::uint64_t fileBytes, std::uint64_t thresholdBytes) {
    fileBytes_ = fileBytes;
    thresholdBytes_ = thresholdBytes;
}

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
    fadeAnimation_->setDuration(int(fadeMilliseconds * std::abs(target - fade_)));
    fadeAnimation_->setStartValue(fade_);
    fadeAnimation_->setEndValue(target);
    fadeAnimation_->start();
}

void SmokeOverlay::drawPuffs(QPainter& painter, const std::vector<SmokePuffs::Puff>& puffs,
                             double fade) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(142, 142, 147));
    for (const auto& puff : puffs) {
        painter.setOpacity(puff.opacity * fade);
        painter.drawEllipse(puff.ellipse);
    }
}

void SmokeOverlay::displayFrame(int milliseconds) {
    if (drawnAt_ >= 0 && milliseconds - drawnAt_ < minimumFrameMilliseconds)
        return;
    drawnAt_ = milliseconds;
    drawPicture();
}

void SmokeOverlay::drawPicture() {
    const QRectF before = pictureRect_;
    pictureRect_ = QRectF();
    if (fade_ > 0 && !size().isEmpty()) {
        const double t =
            SmokePuffs::referenceSeconds(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
        const auto puffs = SmokePuffs::puffs(fileBytes_, thresholdBytes_, width(), height(), t);
        QRectF bounds;
        for (const auto& puff : puffs)
            bounds |= puff.ellipse;
        // Whole device pixels, so each puff covers the same pixels as when drawn in place.
        const double ratio = devicePixelRatioF();
        const QRect pixels =
            QRectF(bounds.topLeft() * ratio, bounds.size() * ratio).toAlignedRect() &
            QRect(QPoint(0, 0), size() * ratio);
        if (!pixels.isEmpty()) {
            pictureRect_ = QRectF(QPointF(pixels.topLeft()) / ratio, QSizeF(pixels.size()) / ratio);
            // The last picture's pixels serve again while its size holds: a new image of the
            // window's size every frame would cost its allocation and first touch each time.
            if (picture_.size() != pixels.size())
                picture_ = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
            picture_.setDevicePixelRatio(ratio);
            picture_.fill(Qt::transparent);
            QPainter painter(&picture_);
            painter.translate(-pictureRect_.topLeft());
            drawPuffs(painter, puffs, fade_);
        }
    }
    if (pictureRect_.isNull())
        picture_ = QImage();
    update(before.united(pictureRect_).toAlignedRect());
}

void SmokeOverlay::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(pictureRect_.topLeft(), picture_);
}

void SmokeOverlay::showEvent(QShowEvent*) {
    drawnAt_ = -1;
    frames_->start();
}

void SmokeOverlay::hideEvent(QHideEvent*) {
    frames_->stop();
    picture_ = QImage();
    pictureRect_ = QRectF();
}

void SmokeOverlay::resizeEvent(QResizeEvent*) {
    // A picture of the old size would stand in the wrong place until the next one.
    if (isVisible())
        drawPicture();
}
