#include "app/plotarea/SmokeOverlay.h"
#include "core/DeferredScheduler.h"
#include "tests/support/SteppedAnimationDriver.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

TEST(SmokePuffs, CountAndStrength) {
    struct Case {
        std::uint64_t file, threshold;
        int count;
        double strength;
    };
    const Case cases[] = {
        {1000, 1000, 24, 0.55}, // at the threshold
        {10, 1000, 24, 0.55},   // below it
        {2000, 1000, 48, 0.8},  // twice the threshold
        {3499, 1000, 83, 1.0},  // just below 3.5 times
        {3500, 1000, 84, 1.0},  // from 3.5 times on
        {std::numeric_limits<std::uint64_t>::max(), 1, 84, 1.0},
        {5, 0, 84, 1.0}, // a threshold of 0 counts as 1 byte: 4 bytes over it, the most puffs
    };
    for (const auto& c : cases) {
        const double r = SmokePuffs::ratio(c.file, c.threshold);
        EXPECT_EQ(SmokePuffs::count(r), c.count) << c.file << "/" << c.threshold;
        EXPECT_NEAR(SmokePuffs::strength(r), c.strength, 1e-12) << c.file << "/" << c.threshold;
        EXPECT_EQ(SmokePuffs::puffs(c.file, c.threshold, 800, 600, 1000).size(),
                  std::size_t(c.count))
            << c.file << "/" << c.threshold;
    }
}

// The smoke as it moves on screen, from one picture to the next (30 a second): the same moment
// always draws the same puffs; each puff rises and drifts by a few points at most, fading as it
// goes, or, faded out at the top, starts again lower down at its strongest; of two puffs the
// higher one is the fainter; a larger log draws the same puffs, only stronger.
TEST(SmokePuffs, PuffsRiseSmoothlyAndFadeAsTheyRise) {
    constexpr double W = 800, H = 600, frame = 1.0 / 30;
    for (const double t : {0.0, 123456.5, 850000000.25}) {
        SCOPED_TRACE(t);
        const auto now = SmokePuffs::puffs(1000, 1000, W, H, t);
        const auto again = SmokePuffs::puffs(1000, 1000, W, H, t);
        const auto next = SmokePuffs::puffs(1000, 1000, W, H, t + frame);
        const auto strongest = SmokePuffs::puffs(3500, 1000, W, H, t);
        ASSERT_EQ(now.size(), 24u);
        ASSERT_EQ(next.size(), now.size());
        ASSERT_EQ(strongest.size(), 84u);
        int rising = 0;
        for (std::size_t i = 0; i < now.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(again[i].ellipse, now[i].ellipse);
            EXPECT_EQ(again[i].opacity, now[i].opacity);
            EXPECT_EQ(strongest[i].ellipse, now[i].ellipse);
            EXPECT_NEAR(strongest[i].opacity * 0.55, now[i].opacity, 1e-12);

            const QPointF from = now[i].ellipse.center(), to = next[i].ellipse.center();
            if (next[i].opacity > now[i].opacity) { // faded out: starts again lower down
                EXPECT_LT(now[i].opacity, 0.01);
                EXPECT_GT(to.y(), from.y());
                continue;
            }
            ++rising;
            EXPECT_LT(to.y(), from.y());
            EXPECT_LT(std::hypot(to.x() - from.x(), to.y() - from.y()), 4.0);
            EXPECT_LT(std::abs(next[i].ellipse.width() - now[i].ellipse.width()), 1.0);
            for (std::size_t j = 0; j < now.size(); ++j) {
                if (now[j].ellipse.center().y() < from.y() - 10) {
                    EXPECT_LT(now[j].opacity, now[i].opacity) << "puff " << j << " is higher";
                }
            }
        }
        EXPECT_GE(rising, 20);
    }
}

TEST(SmokePuffs, InsideTheColumn) {
    constexpr double W = 800, H = 600;
    const auto a = SmokePuffs::puffs(5000, 1000, W, H, 123456.5);
    ASSERT_EQ(a.size(), 84u);
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        // Read the puff's radius, centre, start line and phase back from its ellipse.
        const QRectF& e = a[i].ellipse;
        const double r = e.width() / 2.2;
        const double cx = e.left() + r;
        const double y0 = e.top() + 0.55 * r;
        const double phase = ((H - 42) - y0) / (0.72 * H);
        EXPECT_NEAR(e.height(), 1.25 * r, 1e-9);
        EXPECT_GE(phase, -1e-12);
        EXPECT_LT(phase, 1.0);
        // Home within 0.74 W +- 0.14 W, swaying at most 38 points times the phase.
        EXPECT_LE(std::abs(cx - 0.74 * W), 0.14 * W + 38 * phase + 1e-9);
        // Radius 24 ... 66 at the start, growing by 36 over the rise.
        EXPECT_GE(r - 36 * phase, 24 - 1e-9);
        EXPECT_LT(r - 36 * phase, 66 + 1e-9);
        // Fading as it rises, at full strength from 3.5 times the threshold.
        EXPECT_NEAR(a[i].opacity, (1 - phase) * 0.24, 1e-9);
    }
    EXPECT_NEAR(SmokePuffs::referenceSeconds(978307200.0), 0, 1e-9);
}

namespace {

// The smoke of one moment as the plain drawing of it: each puff's ellipse filled antialiased in
// the smoke's grey at its opacity, later puffs over earlier ones.
QImage puffsDrawnInPlace(std::uint64_t file, std::uint64_t threshold, QSize size, double t) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(142, 142, 147));
    for (const auto& puff : SmokePuffs::puffs(file, threshold, size.width(), size.height(), t)) {
        painter.setOpacity(puff.opacity);
        painter.drawEllipse(puff.ellipse);
    }
    return image;
}

qint64 ink(const QImage& image) {
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

// The largest difference of one channel between two pictures as the eye takes them in: each
// averaged over blocks of 6 x 6 pixels, where an edge half a pixel off hardly counts.
int largestBlockDifference(const QImage& a, const QImage& b) {
    const QSize blocks = a.size() / 6;
    const QImage p = a.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage q = b.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int largest = 0;
    for (int y = 0; y < blocks.height(); ++y) {
        for (int x = 0; x < blocks.width(); ++x) {
            const QRgb u = p.pixel(x, y), v = q.pixel(x, y);
            for (const int delta : {qAlpha(u) - qAlpha(v), qRed(u) - qRed(v), qGreen(u) - qGreen(v),
                                    qBlue(u) - qBlue(v)})
                largest = std::max(largest, std::abs(delta));
        }
    }
    return largest;
}

} // namespace

// On screen, the smoke of a moment is the puffs of that moment as the plain drawing of them
// shows them: where each lies, how large and how strong, picture after picture as the window's
// clock runs (a second of them, 25 a second), and nothing left of an earlier picture where the
// window was repainted only in part. (Copied pictures of the puffs put an edge half a pixel off
// at most, and a puff's opacity a level of 255 lower: the smoke of a tenth of a second later
// differs by 22 or more in some block.)
TEST(SmokeOverlay, DrawsThePuffsOfItsMomentWhereTheyLie) {
    struct Case {
        std::uint64_t file, threshold;
        QSize size;
        double t; // the smoke's time, seconds since 2001
    };
    const Case cases[] = {
        {1000, 1000, {640, 480}, 123456.5},      // at the threshold: 24 faint puffs
        {4000, 1000, {1200, 800}, 850000000.25}, // full strength: 84 puffs
        {2000, 1000, {900, 700}, 3.75},          // twice the threshold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.width());
        ManualScheduler clock;
        clock.wallOrigin = c.t - SmokePuffs::referenceSeconds(0);
        QWidget window;
        window.resize(c.size);
        SmokeOverlay overlay(clock, &window);
        overlay.setGeometry(window.rect());
        overlay.setSizes(c.file, c.threshold);
        window.show();
        SteppedAnimationDriver display;
        overlay.setSmoking(true);
        QCoreApplication::processEvents();
        for (int i = 0; i < 30; ++i) { // faded in
            display.step(16);
            QCoreApplication::processEvents();
        }
        const QColor background = window.palette().color(QPalette::Window);
        for (int picture = 1; picture <= 25; ++picture) {
            clock.advance(SmokeOverlay::pictureInterval);
            QCoreApplication::processEvents(); // the repaint of what changed
            if (picture > 3 && picture % 11 != 0 && picture != 25)
                continue;
            SCOPED_TRACE(picture);
            const double t = SmokePuffs::referenceSeconds(clock.wallSeconds());
            // The window as its backing store holds it: repainted only where the smoke changed.
            const QImage screen = window.windowHandle()
                                      ->screen()
                                      ->grabWindow(window.winId())
                                      .toImage()
                                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            ASSERT_EQ(screen.size(), c.size);
            QImage inPlace(c.size, QImage::Format_ARGB32_Premultiplied);
            inPlace.fill(background);
            QPainter(&inPlace).drawImage(0, 0, puffsDrawnInPlace(c.file, c.threshold, c.size, t));
            EXPECT_LE(largestBlockDifference(screen, inPlace), 16);

            const QImage drawn =
                overlay.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage smoke = puffsDrawnInPlace(c.file, c.threshold, c.size, t);
            EXPECT_NEAR(double(ink(drawn)), double(ink(smoke)), 0.08 * double(ink(smoke)));
        }
    }
}
