/*
 * SlideFadeEffect draws its widget lowered and faded by its progress. runProgress drives that
 * progress through an eased QVariantAnimation. fadeAndMoveIn runs an effect on the pane itself
 * from 0 to 1 and removes it at the end. fadeAndMoveOut instead runs a snapshot label from 1 to 0
 * over the pane's place, and the pane goes at once.
 */
#include "app/plotarea/PaneTransition.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <algorithm>

SlideFadeEffect::SlideFadeEffect(QObject* parent) : QGraphicsEffect(parent) {}

void SlideFadeEffect::setProgress(double progress) {
    progress = std::clamp(progress, 0.0, 1.0);
    // Clamping keeps the picture inside its travel, and an unchanged value skips update(), so the
    // repeated values of an animation cause no repaint.
    if (progress == progress_)
        return;
    progress_ = progress;
    update();
}

void SlideFadeEffect::draw(QPainter* painter) {
    // At full progress the source draws directly, with no offscreen pixmap.
    if (progress_ >= 1) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    // Only the widget's own rectangle shows the picture, so it seems to rise from the edge.
    painter->setClipRect(bounds);
    painter->setOpacity(painter->opacity() * progress_);
    // Progress 0.25 on a 200-high widget draws the picture 150 lower at a quarter of the painter's
    // opacity.
    painter->drawPixmap(offset + QPointF(0, (1 - progress_) * bounds.height()), picture);
    painter->restore();
}

namespace {

QVariantAnimation* runProgress(QObject* owner, SlideFadeEffect* effect, double from, double to) {
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(PaneTransition::durationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(from);
    animation->setEndValue(to);
    // The QPointer lets ticks that arrive after the effect is deleted do nothing, for instance
    // after setGraphicsEffect replaced it (which deletes the old effect).
    QPointer<SlideFadeEffect> target(effect);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [target](const QVariant& value) {
                         if (target)
                             target->setProgress(value.toDouble());
                     });
    return animation;
}

} // namespace

namespace PaneTransition {

void fadeAndMoveIn(QWidget* pane) {
    auto* effect = new SlideFadeEffect(pane);
    // Starting at 0 keeps the pane hidden until the animation's first tick, instead of showing it
    // in place for one frame.
    effect->setProgress(0);
    pane->setGraphicsEffect(effect);
    QVariantAnimation* animation = runProgress(pane, effect, 0.0, 1.0);
    QPointer<SlideFadeEffect> installed(effect);
    QObject::connect(animation, &QVariantAnimation::finished, pane, [pane, installed] {
        // In place: drawing goes straight to the window again.
        if (installed && pane->graphicsEffect() == installed)
            pane->setGraphicsEffect(nullptr);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void fadeAndMoveOut(QWidget* pane) {
    QWidget* area = pane->parentWidget();
    // A pane that is hidden, has no parent or has zero size gives no picture to grab, so it is
    // only removed.
    const bool shown = area && pane->isVisible() && !pane->size().isEmpty();
    if (shown) {
        auto* picture = new QLabel(area);
        picture->setObjectName(QStringLiteral("paneLeavingPicture"));
        // Clicks pass through the picture to the widgets below it while it leaves.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture->setPixmap(pane->grab());
        // Same geometry in the same parent, so the picture covers exactly the pane's old place;
        // raise() puts it above its siblings.
        picture->setGeometry(pane->geometry());
        auto* effect = new SlideFadeEffect(picture);
        picture->setGraphicsEffect(effect);
        picture->show();
        picture->raise();
        QVariantAnimation* animation = runProgress(picture, effect, 1.0, 0.0);
        // The label is deleted at the end, and with it the effect it parents; DeleteWhenStopped
        // deletes the animation.
        QObject::connect(animation, &QVariantAnimation::finished, picture, &QObject::deleteLater);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    pane->hide();
    pane->deleteLater();
}

} // namespace PaneTransition
