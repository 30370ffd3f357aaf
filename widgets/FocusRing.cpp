#include "widgets/FocusRing.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace FocusRing {

namespace {

double luminance(const QColor& colour) {
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A little above 3:1, so that the edges of a ring drawn smoothly still reach it.
constexpr double wanted = 3.4;

// The palette's text or surface colour that stands apart the most from all of `colours`;
// invalid when even that one stands less than `wanted` apart from one of them.
QColor apartFromAll(const QPalette& palette, std::initializer_list<QColor> colours) {
    QColor best;
    double bestLeast = 0;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::HighlightedText, QPalette::Window, QPalette::Base}) {
        const QColor candidate = palette.color(QPalette::Active, role);
        double least = 100;
        for (const QColor& next : colours)
            least = std::min(least, contrast(candidate, next));
        if (least > bestLeast) {
            best = candidate;
            bestLeast = least;
        }
    }
    return bestLeast >= wanted ? best : QColor();
}

} // namespace

bool shows(const QStyleOption& option) {
    return (option.state & QStyle::State_HasFocus) &&
           (option.state & QStyle::State_KeyboardFocusChange);
}

QColor color(const QPalette& palette, const QColor& background) {
    QList<QColor> around;
    // The surfaces and outlines a ring sits beside, the lighter and darker shades of a
    // button's face included.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button,
                                     QPalette::Light, QPalette::Midlight, QPalette::Mid})
        around << palette.color(QPalette::Active, role);
    if (background.isValid())
        around << background;
    const auto weakest = [&around](const QColor& ring) {
        double least = 100;
        for (const QColor& next : around)
            least = std::min(least, contrast(ring, next));
        return least;
    };
    QColor ring = palette.color(QPalette::Active, QPalette::Highlight);
    if (background.isValid() && contrast(ring, background) < 1.5) {
        // Over a fill of the accent (a chosen segment): the colour that reads best on it.
        QColor best = palette.color(QPalette::Active, QPalette::HighlightedText);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Window, QPalette::Base})
            if (contrast(palette.color(QPalette::Active, role), background) >
                contrast(best, background))
                best = palette.color(QPalette::Active, role);
        return best;
    }
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    for (int step = 0; step < 12 && weakest(ring) < wanted; ++step)
        ring = dark ? ring.lighter(112) : ring.darker(112);
    return ring;
}

void paintOverPushButton(QPainter& painter, const QStyleOption& option) {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(&option);
    if (!button || (button->features & QStyleOptionButton::Flat) || !shows(option))
        return;
    const QPalette& palette = option.palette;
    const QColor face = palette.color(QPalette::Button);
    const bool accentFilled = face == palette.color(QPalette::Highlight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QRectF edge(option.rect);
    if (accentFilled) {
        // A chosen segment. Over its outline, which the focus recolours in an accent that stands
        // too little apart from a light window, where a colour stands apart from both the window
        // and the accent (the light theme's text). The face's lighter rim, just inside the ring,
        // counts as well.
        const QColor window = palette.color(QPalette::Window);
        const QColor around = apartFromAll(palette, {window, face, face.lighter(120)});
        if (around.isValid()) {
            painter.setPen(QPen(around, 2));
            painter.drawRoundedRect(edge.adjusted(1, 1, -1, -1), 3, 3);
        } else {
            // No colour stands apart from both a dark window and the lit accent face: the ring
            // takes the one that stands apart from the window, and a line of the window's colour
            // parts it from the face. (A ring in the window's colour would read as a gap beside
            // the outline, leaving only the 1 px outline to be seen.)
            const QColor ring = apartFromAll(palette, {window});
            painter.setPen(QPen(ring.isValid() ? ring : color(palette), 2));
            painter.drawRoundedRect(edge.adjusted(1, 1, -1, -1), 3, 3);
            painter.setPen(QPen(window, 1));
            painter.drawRoundedRect(edge.adjusted(2.5, 2.5, -2.5, -2.5), 2.5, 2.5);
        }
    } else if (button->features & QStyleOptionButton::DefaultButton) {
        // The default button is outlined in the accent already: the ring covers the outline
        // and goes one pixel further in, so two more pixels show the focus.
        painter.setPen(QPen(color(palette, face), 3));
        painter.drawRoundedRect(edge.adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    } else {
        painter.setPen(QPen(color(palette, face), 2));
        painter.drawRoundedRect(edge.adjusted(1, 1, -1, -1), 3, 3);
    }
    painter.restore();
}

void paint(QPainter& painter, const QPalette& palette, const QRectF& rect, const QColor& background,
           double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(palette, background), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

} // namespace FocusRing
