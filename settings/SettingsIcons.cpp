/*
 * Hands out settings icons by symbol name: a process-wide provider function, once set, answers
 * every request; until then each icon is a QIcon around an engine that draws a simple line picture
 * for the name whenever it is painted. The engine reads its colour from the application palette on
 * each paint and renders pixmaps by painting into a fresh transparent one, so nothing drawn is
 * cached here. Names the engine does not know get a small rounded square.
 */
#include "settings/SettingsIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <cmath>

namespace {

// A function-local static, built empty on first use and shared by setProvider and icon.
SettingsIcons::Provider& provider() {
    static SettingsIcons::Provider instance;
    return instance;
}

// Line drawings in the text colour of the current palette, so they follow the theme.
class FallbackIconEngine final : public QIconEngine {
public:
    explicit FallbackIconEngine(QString name) : name_(std::move(name)) {}
    QIconEngine* clone() const override { return new FallbackIconEngine(name_); }

    // Every shape scales with s, the inset rect's width; for a 16×16 rect, r is 13 wide and the
    // pen is max(1.2, 13/11 ≈ 1.18) = 1.2, while at 32×32 it is 29/11 ≈ 2.6. Disabled icons take
    // the disabled text colour.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QPalette palette = QApplication::palette();
        QColor color = palette.color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Inset by 1.5 on each side so round-capped strokes along the edge stay inside the rect.
        const QRectF r = QRectF(rect).adjusted(1.5, 1.5, -1.5, -1.5);
        const double s = r.width();
        QPen pen(color, std::max(1.2, s / 11.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        const QPointF c = r.center();
        if (name_ == QLatin1String("xmark.circle")) {
            painter->drawEllipse(r);
            const double d = s * 0.2;
            painter->drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
            painter->drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
        } else if (name_ == QLatin1String("arrow.clockwise")) {
            const QRectF arc = r.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1);
            // Qt arc angles are in sixteenths of a degree: starting at 60° and sweeping 300°
            // counter-clockwise leaves a 60° gap at the upper right.
            painter->drawArc(arc, 60 * 16, 300 * 16);
            // The arrowhead sits at the arc's 60° end; y subtracts the sine because screen y grows
            // downward.
            const QPointF tip(arc.center().x() + arc.width() / 2 * std::cos(M_PI / 3),
                              arc.center().y() - arc.height() / 2 * std::sin(M_PI / 3));
            painter->drawLine(tip, tip + QPointF(s * 0.22, 0));
            painter->drawLine(tip, tip + QPointF(0, s * 0.22));
        } else if (name_ == QLatin1String("trash")) {
            painter->drawLine(QPointF(r.left() + s * 0.1, r.top() + s * 0.2),
                              QPointF(r.right() - s * 0.1, r.top() + s * 0.2));
            painter->drawRect(QRectF(r.left() + s * 0.2, r.top() + s * 0.2, s * 0.6, s * 0.75));
            painter->drawLine(QPointF(c.x() - s * 0.12, r.top()),
                              QPointF(c.x() + s * 0.12, r.top()));
        } else if (name_ == QLatin1String("bolt.fill")) {
            QPainterPath bolt;
            bolt.moveTo(r.left() + s * 0.6, r.top());
            bolt.lineTo(r.left() + s * 0.2, r.top() + s * 0.58);
            bolt.lineTo(r.left() + s * 0.5, r.top() + s * 0.58);
            bolt.lineTo(r.left() + s * 0.4, r.bottom());
            bolt.lineTo(r.left() + s * 0.8, r.top() + s * 0.42);
            bolt.lineTo(r.left() + s * 0.5, r.top() + s * 0.42);
            bolt.closeSubpath();
            // Only the bolt is filled, in the stroke colour.
            painter->setBrush(color);
            painter->drawPath(bolt);
        } else if (name_ == QLatin1String("arrow.up.right.square")) {
            painter->drawRoundedRect(r, s * 0.15, s * 0.15);
            painter->drawLine(c + QPointF(-s * 0.2, s * 0.2), c + QPointF(s * 0.2, -s * 0.2));
            painter->drawLine(c + QPointF(0, -s * 0.2), c + QPointF(s * 0.2, -s * 0.2));
            painter->drawLine(c + QPointF(s * 0.2, 0), c + QPointF(s * 0.2, -s * 0.2));
        } else if (name_ == QLatin1String("gearshape")) {
            painter->drawEllipse(c, s * 0.28, s * 0.28);
            painter->drawEllipse(c, s * 0.1, s * 0.1);
            // Eight spokes, 45° apart, run from radius 0.3s to 0.48s, just outside the 0.28s ring.
            for (int i = 0; i < 8; ++i) {
                const double a = i * M_PI / 4;
                painter->drawLine(c + QPointF(std::cos(a), std::sin(a)) * s * 0.3,
                                  c + QPointF(std::cos(a), std::sin(a)) * s * 0.48);
            }
        } else if (name_ == QLatin1String("text.alignleft") ||
                   name_ == QLatin1String("line.3.horizontal")) {
            const bool ragged = name_ == QLatin1String("text.alignleft");
            for (int i = 0; i < 3; ++i) {
                const double y = r.top() + s * (0.2 + 0.3 * i);
                // In the ragged form only the middle line stops 0.3s short of the right edge.
                const double right = ragged && i == 1 ? r.right() - s * 0.3 : r.right();
                painter->drawLine(QPointF(r.left(), y), QPointF(right, y));
            }
        } else if (name_ == QLatin1String("star") || name_ == QLatin1String("star.slash")) {
            QPainterPath star;
            // Ten vertices, 36° apart, alternate between radius 0.5s for the points and 0.22s for
            // the notches, starting straight up at -90°.
            for (int i = 0; i < 10; ++i) {
                const double a = -M_PI / 2 + i * M_PI / 5;
                const double radius = (i % 2 == 0 ? 0.5 : 0.22) * s;
                const QPointF p = c + QPointF(std::cos(a), std::sin(a)) * radius;
                i == 0 ? star.moveTo(p) : star.lineTo(p);
            }
            star.closeSubpath();
            painter->drawPath(star);
            if (name_ == QLatin1String("star.slash"))
                painter->drawLine(r.topLeft(), r.bottomRight());
        } else if (name_ == QLatin1String("waveform.path.ecg")) {
            QPainterPath wave;
            wave.moveTo(r.left(), c.y());
            wave.lineTo(r.left() + s * 0.3, c.y());
            wave.lineTo(r.left() + s * 0.42, r.top());
            wave.lineTo(r.left() + s * 0.58, r.bottom());
            wave.lineTo(r.left() + s * 0.7, c.y());
            wave.lineTo(r.right(), c.y());
            painter->drawPath(wave);
        } else {
            // Any name not matched above draws a small rounded square inset by 0.2s on each side.
            painter->drawRoundedRect(r.adjusted(s * 0.2, s * 0.2, -s * 0.2, -s * 0.2), 2, 2);
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // Cleared first so the areas the drawing leaves untouched stay transparent.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

private:
    QString name_;
};

} // namespace

namespace SettingsIcons {

void setProvider(Provider p) {
    provider() = std::move(p);
}

QIcon icon(const QString& symbolName) {
    // A set provider answers every name, including those the fallback drawings know; storing an
    // empty function brings the drawings back.
    if (provider())
        return provider()(symbolName);
    return QIcon(new FallbackIconEngine(symbolName));
}

} // namespace SettingsIcons
