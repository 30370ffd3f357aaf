/*
 * Turns a symbol name into a vector drawing. A static table maps each name to a lambda that draws
 * in 24 x 24 design units through Pen, which bundles the painter with the current colour.
 * SymbolIcons::paint centres a square of the target's shorter side, scales the design box into it,
 * then runs the drawing or a placeholder. SymbolIconEngine wraps paint for QIcon and picks the
 * colour from the application palette at each paint, by icon mode. pixmap, scaledPixmap, contains
 * and names all read the same table.
 */
#include "widgets/SymbolIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace {

// Every symbol is drawn in a 24 x 24 design box with a 1.8-unit stroke; fills use the same
// colour. The box is scaled into the target rectangle, keeping its aspect.
struct Pen {
    // Held by reference, so a Pen must not outlive the painter it wraps; each call to paint builds
    // a fresh one.
    QPainter& p;
    // Mutable on purpose: a drawing may change it partway, as filledDisc does, and every later
    // stroke or fill of that drawing uses the new colour.
    QColor color;

    // Replaces both pen and brush, so closed shapes drawn after it are outlines only. The width is
    // in design units and grows with paint's scale: 1.8 at a 48-pixel side is 3.6 pixels.
    void stroke(qreal width = 1.8) {
        QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    }
    // With no pen, a filled shape covers exactly its geometry. Lines drawn after this show nothing
    // until stroke is called again.
    void fill() {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    }
    void line(qreal x1, qreal y1, qreal x2, qreal y2) {
        p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    // Passes the list's storage and count straight to Qt; a polyline stays open, while polygon
    // joins the last point back to the first.
    void polyline(std::initializer_list<QPointF> points) {
        p.drawPolyline(points.begin(), int(points.size()));
    }
    void polygon(std::initializer_list<QPointF> points) {
        p.drawPolygon(points.begin(), int(points.size()));
    }
    void circle(qreal cx, qreal cy, qreal r) { p.drawEllipse(QPointF(cx, cy), r, r); }
};

using Drawing = std::function<void(Pen&)>;

// A filled disc, then a white pen for the mark stroked over it.
void filledDisc(Pen& d) {
    d.fill();
    d.circle(12, 12, 9);
    // The white, slightly translucent pen replaces the caller's colour for the rest of this
    // drawing, so the mark that follows shows against the disc.
    d.color = QColor(255, 255, 255, 235);
    d.stroke(2);
}

// Draws both diagonals of a square of half-side r centred at (c, c); for c = 12 and r = 6 they run
// (6,6)–(18,18) and (18,6)–(6,18).
void xmarkLines(Pen& d, qreal c, qreal r) {
    d.line(c - r, c - r, c + r, c + r);
    d.line(c + r, c - r, c - r, c + r);
}

// Every offset from the centre is multiplied by scale; at scale 1.3 around (12,12) the tick runs
// through (5.5,12), (10.05,16.55) and (19.15,6.8).
void checkLines(Pen& d, qreal scale, qreal cx, qreal cy) {
    d.polyline({{cx - 5 * scale, cy},
                {cx - 1.5 * scale, cy + 3.5 * scale},
                {cx + 5.5 * scale, cy - 4 * scale}});
}

// Makes ten vertices 36 degrees apart that alternate between the outer and inner radius. The angle
// starts at minus 90 degrees, so with y pointing down the first point is the top tip: for a centre
// of (12,12.5) and outer radius 9 it sits at (12,3.5).
QPainterPath starPath(qreal cx, qreal cy, qreal outer, qreal inner) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal r = (i % 2 == 0) ? outer : inner;
        const qreal a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF pt(cx + r * std::cos(a), cy + r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// A function-local static, built once on first use and shared by every later call. std::map keeps
// the names in QString order, and each lambda assumes paint's transform is already set.
const std::map<QString, Drawing>& drawings() {
    static const std::map<QString, Drawing> map = {
        {"plus",
         [](Pen& d) {
             d.stroke(2.2);
             d.line(12, 4, 12, 20);
             d.line(4, 12, 20, 12);
         }},
        {"minus",
         [](Pen& d) {
             d.stroke(2.2);
             d.line(4, 12, 20, 12);
         }},
        {"pause.fill",
         [](Pen& d) {
             d.fill();
             // Two bars 4.5 units wide span x 5.5–10 and 14–18.5, leaving a gap of 4 between them.
             d.p.drawRoundedRect(QRectF(5.5, 4, 4.5, 16), 1.2, 1.2);
             d.p.drawRoundedRect(QRectF(14, 4, 4.5, 16), 1.2, 1.2);
         }},
        {"play.fill",
         [](Pen& d) {
             d.fill();
             d.polygon({{7, 4}, {20, 12}, {7, 20}});
         }},
        {"circle",
         [](Pen& d) {
             d.stroke();
             d.circle(12, 12, 8.5);
         }},
        {"circle.fill",
         [](Pen& d) {
             d.fill();
             d.circle(12, 12, 7);
         }},
        {"cable.connector",
         [](Pen& d) {
             d.stroke();
             d.p.drawRoundedRect(QRectF(7, 3, 10, 9), 1.5, 1.5);
             d.line(10, 3, 10, 6.5);
             d.line(14, 3, 14, 6.5);
             d.p.drawRoundedRect(QRectF(9, 12, 6, 4), 1, 1);
             d.line(12, 16, 12, 21);
         }},
        {"gearshape",
         [](Pen& d) {
             d.stroke(1.6);
             QPainterPath gear;
             const int teeth = 8;
             for (int i = 0; i < teeth * 2; ++i) {
                 // The circle is cut into 16 slices of 22.5 degrees, all turned back by 0.12
                 // radians. Even slices lie at radius 9 and odd ones at 7.2. Each slice adds both
                 // of its ends, so the jump in radius between neighbouring slices draws a tooth's
                 // flank.
                 const qreal a0 = i * std::numbers::pi / teeth - 0.12;
                 const qreal a1 = (i + 1) * std::numbers::pi / teeth - 0.12;
                 const qreal r = (i % 2 == 0) ? 9.0 : 7.2;
                 const QPointF p0(12 + r * std::cos(a0), 12 + r * std::sin(a0));
                 const QPointF p1(12 + r * std::cos(a1), 12 + r * std::sin(a1));
                 if (i == 0)
                     gear.moveTo(p0);
                 else
                     gear.lineTo(p0);
                 gear.lineTo(p1);
             }
             gear.closeSubpath();
             d.p.drawPath(gear);
             d.circle(12, 12, 3);
         }},
        {"text.alignleft",
         [](Pen& d) {
             d.stroke(2);
             d.line(4, 6, 20, 6);
             d.line(4, 10, 14, 10);
             d.line(4, 14, 20, 14);
             d.line(4, 18, 12, 18);
         }},
        {"clock",
         [](Pen& d) {
             d.stroke();
             d.circle(12, 12, 8.5);
             d.polyline({{12, 6.5}, {12, 12}, {15.5, 14}});
         }},
        {"timer",
         [](Pen& d) {
             d.stroke();
             d.circle(12, 13, 8);
             d.line(12, 13, 15, 9);
             d.line(10, 3, 14, 3);
             d.line(12, 3, 12, 5);
         }},
        {"internaldrive",
         [](Pen& d) {
             d.stroke();
             d.p.drawRoundedRect(QRectF(3, 7, 18, 10), 2.5, 2.5);
             d.line(3.5, 12.5, 20.5, 12.5);
             // Switching to fill after the outline leaves the small dot solid with no outline.
             d.fill();
             d.circle(17, 15, 0.9);
         }},
        {"calendar",
         [](Pen& d) {
             d.stroke();
             d.p.drawRoundedRect(QRectF(4, 5, 16, 15), 2.5, 2.5);
             d.line(4, 9.5, 20, 9.5);
             d.line(8, 3, 8, 6.5);
             d.line(16, 3, 16, 6.5);
             d.fill();
             // Six dots in two rows and three columns, at x 8, 12 and 16 and at y 13 and 16.5.
             for (int row = 0; row < 2; ++row)
                 for (int col = 0; col < 3; ++col)
                     d.circle(8 + col * 4, 13 + row * 3.5, 0.9);
         }},
        {"backward.end",
         [](Pen& d) {
             d.stroke();
             d.line(5, 5, 5, 19);
             // Drawn under stroke with no brush, so the triangle is outlined, not filled.
             d.polygon({{19, 5}, {8, 12}, {19, 19}});
         }},
        {"arrow.up.right.square",
         [](Pen& d) {
             d.stroke();
             d.p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
             d.line(9, 15, 15.5, 8.5);
             d.polyline({{10.5, 8.5}, {15.5, 8.5}, {15.5, 13.5}});
         }},
        {"xmark",
         [](Pen& d) {
             d.stroke(2);
             xmarkLines(d, 12, 6);
         }},
        {"xmark.circle",
         [](Pen& d) {
             d.stroke();
             d.circle(12, 12, 8.5);
             xmarkLines(d, 12, 3.5);
         }},
        {"xmark.circle.fill",
         [](Pen& d) {
             filledDisc(d);
             xmarkLines(d, 12, 3.5);
         }},
        {"line.3.horizontal",
         [](Pen& d) {
             d.stroke(2);
             d.line(5, 7, 19, 7);
             d.line(5, 12, 19, 12);
             d.line(5, 17, 19, 17);
         }},
        {"arrow.up",
         [](Pen& d) {
             d.stroke(2);
             d.line(12, 20, 12, 4.5);
             d.polyline({{6, 10}, {12, 4}, {18, 10}});
         }},
        {"arrow.down",
         [](Pen& d) {
             d.stroke(2);
             d.line(12, 4, 12, 19.5);
             d.polyline({{6, 14}, {12, 20}, {18, 14}});
         }},
        {"arrow.triangle.2.circlepath",
         [](Pen& d) {
             // Two arcs chasing each other round a circle, each ending in a filled head.
             d.stroke(1.8);
             // Qt measures arc angles in sixteenths of a degree, counterclockwise from three
             // o'clock. The arcs cover 25–160 and 205–340 degrees, leaving two 45-degree gaps
             // where the filled heads sit.
             d.p.drawArc(QRectF(4, 4, 16, 16), 25 * 16, 135 * 16);
             d.p.drawArc(QRectF(4, 4, 16, 16), 205 * 16, 135 * 16);
             d.fill();
             d.polygon({{1.2, 10.5}, {7.2, 10.5}, {4.2, 14.5}});
             d.polygon({{22.8, 13.5}, {16.8, 13.5}, {19.8, 9.5}});
         }},
        {"arrow.clockwise",
         [](Pen& d) {
             d.stroke(2);
             // The arc starts at 70 degrees and runs 290 degrees to 360, leaving a gap at the
             // upper right where the open head is drawn.
             d.p.drawArc(QRectF(4.5, 4.5, 15, 15), 70 * 16, 290 * 16);
             d.polyline({{12.5, 1.8}, {15, 4.6}, {12.2, 7.2}});
         }},
        {"chart.xyaxis.line",
         [](Pen& d) {
             d.stroke();
             d.polyline({{4, 3}, {4, 20}, {21, 20}});
             d.polyline({{6.5, 16}, {10, 10}, {13.5, 13.5}, {19, 5.5}});
         }},
        {"checkmark",
         [](Pen& d) {
             d.stroke(2.2);
             checkLines(d, 1.3, 12, 12);
         }},
        {"checkmark.circle",
         [](Pen& d) {
             d.stroke();
             d.circle(12, 12, 8.5);
             checkLines(d, 0.8, 12, 12);
         }},
        {"checkmark.circle.fill",
         [](Pen& d) {
             filledDisc(d);
             checkLines(d, 0.8, 12, 12);
         }},
        {"minus.circle.fill",
         [](Pen& d) {
             filledDisc(d);
             d.line(7.5, 12, 16.5, 12);
         }},
        {"chevron.down",
         [](Pen& d) {
             d.stroke(2);
             d.polyline({{6, 9}, {12, 15}, {18, 9}});
         }},
        {"chevron.right",
         [](Pen& d) {
             d.stroke(2);
             d.polyline({{9, 6}, {15, 12}, {9, 18}});
         }},
        {"doc.on.doc",
         [](Pen& d) {
             d.stroke(1.6);
             d.p.drawRoundedRect(QRectF(8, 7, 11, 14), 2, 2);
             d.polyline({{5, 16}, {5, 5}, {6.5, 3}, {14, 3}});
         }},
        {"star",
         [](Pen& d) {
             d.stroke(1.6);
             d.p.drawPath(starPath(12, 12.5, 9, 3.8));
         }},
        {"star.fill",
         [](Pen& d) {
             d.fill();
             d.p.drawPath(starPath(12, 12.5, 9, 3.8));
         }},
        {"star.slash",
         [](Pen& d) {
             d.stroke(1.6);
             d.p.drawPath(starPath(12, 12.5, 9, 3.8));
             d.stroke(2);
             d.line(4, 3.5, 20, 21);
         }},
        {"trash",
         [](Pen& d) {
             d.stroke(1.6);
             d.line(4, 6, 20, 6);
             d.polyline({{9.5, 6}, {9.5, 3.5}, {14.5, 3.5}, {14.5, 6}});
             d.polyline({{6, 6}, {7, 20.5}, {17, 20.5}, {18, 6}});
             d.line(10, 10, 10, 17);
             d.line(14, 10, 14, 17);
         }},
        {"pencil",
         [](Pen& d) {
             d.stroke(1.6);
             d.polygon({{15.5, 4}, {20, 8.5}, {8.5, 20}, {4, 20}, {4, 15.5}});
             d.line(13, 6.5, 17.5, 11);
         }},
        {"waveform",
         [](Pen& d) {
             d.stroke(2);
             // Six bars spaced 3 units apart from x 4.5 to 19.5, each centred on y = 12; a height
             // of 16 runs from 4 to 20.
             const qreal heights[] = {4, 10, 16, 8, 13, 5};
             for (int i = 0; i < 6; ++i) {
                 const qreal x = 4.5 + i * 3;
                 d.line(x, 12 - heights[i] / 2, x, 12 + heights[i] / 2);
             }
         }},
        {"waveform.path.ecg",
         [](Pen& d) {
             d.stroke(1.8);
             d.polyline(
                 {{2.5, 13}, {7, 13}, {9, 8}, {11.5, 19}, {14.5, 4}, {16.5, 13}, {21.5, 13}});
         }},
        {"bolt.fill",
         [](Pen& d) {
             d.fill();
             d.polygon({{13.5, 2}, {5, 13.5}, {11, 13.5}, {9.5, 22}, {19, 9.5}, {12.8, 9.5}});
         }},
        {"magnifyingglass",
         [](Pen& d) {
             d.stroke(2);
             d.circle(10.5, 10.5, 6);
             d.line(15, 15, 20, 20);
         }},
        {"exclamationmark.triangle",
         [](Pen& d) {
             d.stroke(1.7);
             d.polygon({{12, 3.5}, {21, 19.5}, {3, 19.5}});
             d.line(12, 9, 12, 14);
             d.fill();
             d.circle(12, 17, 1);
         }},
        {"info.circle",
         [](Pen& d) {
             d.stroke();
             d.circle(12, 12, 8.5);
             d.line(12, 11, 12, 17);
             d.fill();
             d.circle(12, 7.8, 1.1);
         }},
        {"antenna.radiowaves.left.and.right",
         [](Pen& d) {
             d.stroke(1.7);
             d.line(12, 11, 12, 21);
             // The inner and outer arcs share their angles: 135–225 degrees on the left and −45 to
             // 45 degrees on the right, around the mast's top at (12,11).
             d.p.drawArc(QRectF(7, 6, 10, 10), 135 * 16, 90 * 16);
             d.p.drawArc(QRectF(7, 6, 10, 10), -45 * 16, 90 * 16);
             d.p.drawArc(QRectF(3, 2, 18, 18), 135 * 16, 90 * 16);
             d.p.drawArc(QRectF(3, 2, 18, 18), -45 * 16, 90 * 16);
             d.fill();
             d.circle(12, 11, 1.6);
         }},
        {"cpu",
         [](Pen& d) {
             d.stroke(1.6);
             d.p.drawRoundedRect(QRectF(6, 6, 12, 12), 2, 2);
             d.p.drawRect(QRectF(9.5, 9.5, 5, 5));
             // Three pins on each side, at 9, 12 and 15 along that side, each 3 units long.
             for (qreal t : {9.0, 12.0, 15.0}) {
                 d.line(t, 3, t, 6);
                 d.line(t, 18, t, 21);
                 d.line(3, t, 6, t);
                 d.line(18, t, 21, t);
             }
         }},
        {"link",
         [](Pen& d) {
             d.stroke(1.8);
             // save and restore keep the rotation to these two shapes. The rounded rectangles
             // overlap by one unit around the origin, and turning them 45 degrees sets the pair on
             // a diagonal through the box's centre.
             d.p.save();
             d.p.translate(12, 12);
             d.p.rotate(-45);
             d.p.drawRoundedRect(QRectF(-9.5, -3, 10, 6), 3, 3);
             d.p.drawRoundedRect(QRectF(-0.5, -3, 10, 6), 3, 3);
             d.p.restore();
         }},
    };
    return map;
}

// Drawn for any name missing from the table, so a wrong name still takes up its space.
void drawUnknown(Pen& d) {
    d.stroke(1.5);
    d.p.drawRoundedRect(QRectF(5, 5, 14, 14), 2, 2);
}

class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, QColor color) : name_(std::move(name)), color_(color) {}

    // A disabled icon always takes the palette's disabled text colour, even when a colour was
    // given. An invalid colour takes the text colour, or the highlighted-text colour when the icon
    // is selected. The palette is read on each paint, so a theme change shows at the next repaint;
    // the state argument does not change the drawing.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = color_;
        const QPalette palette = QApplication::palette();
        if (!color.isValid())
            color = palette.color(QPalette::WindowText);
        if (mode == QIcon::Disabled)
            color = palette.color(QPalette::Disabled, QPalette::WindowText);
        else if (mode == QIcon::Selected && !color_.isValid())
            color = palette.color(QPalette::HighlightedText);
        SymbolIcons::paint(*painter, rect, name_, color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // QSize times a factor rounds each side; 16 x 16 at scale 1.5 gives 24 x 24 device pixels,
        // shown again as 16 logical pixels once the ratio is set below.
        const QSize device = size * scale;
        QPixmap pm(device);
        pm.fill(Qt::transparent);
        {
            // The painter's scope ends before the ratio is set and the pixmap is returned, so
            // painting is finished by then.
            QPainter painter(&pm);
            paint(&painter, QRect(QPoint(0, 0), device), mode, state);
        }
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    // Copies name and colour, so a copied icon paints exactly as the original does.
    QIconEngine* clone() const override { return new SymbolIconEngine(name_, color_); }
    QString key() const override { return QStringLiteral("CorvaneSymbol"); }
    QString iconName() override { return name_; }
    // Stays false even for an unknown name, because such a name still paints the placeholder.
    bool isNull() override { return false; }

private:
    QString name_;
    QColor color_;
};

} // namespace

void SymbolIcons::paint(QPainter& painter, const QRectF& rect, const QString& name,
                        const QColor& color) {
    // A rectangle that is not square uses its shorter side and is centred on the longer one: a 40
    // x 24 rectangle at the origin is drawn in a 24-unit square shifted 8 to the right, at scale
    // 1.
    const qreal side = std::min(rect.width(), rect.height());
    // An empty or inverted rectangle draws nothing and gives no warning.
    if (side <= 0)
        return;
    // Everything set below, including antialiasing, is undone by the matching restore, so the
    // caller's painter comes back unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    Pen pen{painter, color};
    const auto& map = drawings();
    if (auto it = map.find(name); it != map.end()) {
        it->second(pen);
    } else {
        // A name the set does not draw is a slip in the code that asked for it.
        qWarning("No symbol is drawn for \"%s\": a placeholder stands in", qUtf8Printable(name));
        drawUnknown(pen);
    }
    painter.restore();
}

QIcon SymbolIcons::icon(const QString& name, const QColor& color) {
    return QIcon(new SymbolIconEngine(name, color));
}

QPixmap SymbolIcons::pixmap(const QString& name, int size, const QColor& color,
                            qreal devicePixelRatio) {
    // Rounds up to whole pixels: 16 at a ratio of 1.3 is 20.8, so the pixmap is 21 pixels square.
    const int device = int(std::ceil(size * devicePixelRatio));
    QPixmap pm(device, device);
    pm.fill(Qt::transparent);
    {
        QPainter painter(&pm);
        paint(painter, QRectF(0, 0, device, device), name, color);
    }
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

bool SymbolIcons::contains(const QString& name) {
    // The map holds each name once, so the count is 0 or 1.
    return drawings().count(name) > 0;
}

QStringList SymbolIcons::names() {
    QStringList list;
    // Names come out in the map's key order, which is QString's ordering, not the order the table
    // lists them in.
    for (const auto& [name, drawing] : drawings())
        list << name;
    return list;
}
