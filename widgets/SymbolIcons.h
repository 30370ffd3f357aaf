#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <cstddef>

class QPainter;
class QRectF;

// The application's one map from symbol name ("pause.fill", "gearshape", ...) to a drawn
// icon. Every toolbar, badge, menu and rail takes its icons from here, so the whole
// application shares one look. Icons are vector drawings: they scale to any size and, when
// no colour is given, take the palette's text colour at paint time (greyed when disabled),
// so they follow the dark and light themes.
class SymbolIcons {
public:
    // An icon for the symbol; unknown names draw a small outlined square (and say so in a
    // warning each time).
    static QIcon icon(const QString& name, const QColor& color = QColor());
    // Paints the symbol into rect with the colour (strokes scale with the rect).
    static void paint(QPainter& painter, const QRectF& rect, const QString& name,
                      const QColor& color);
    static QPixmap pixmap(const QString& name, int size, const QColor& color,
                          qreal devicePixelRatio = 1.0);
    static bool contains(const QString& name);
    static QStringList names();
};

// Symbol names are written as "name"_symbol wherever code names one, so a search of the sources
// finds every name the application asks for.
inline QString operator""_symbol(const char* name, std::size_t length) {
    return QString::fromLatin1(name, qsizetype(length));
}
