#include "plot/PlotTextWidths.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// Kept small: a long session of changing values fills it with texts never seen again.
constexpr qsizetype maxEntries = 4096;

struct Cache {
    QHash<QString, double> widths;
    QHash<QString, QString> elided;
    QHash<QString, std::vector<std::pair<double, double>>> ink;
};

Cache& cacheFor(const QString& fontKey) {
    thread_local QHash<QString, Cache> caches;
    Cache& cache = caches[fontKey];
    if (cache.widths.size() > maxEntries)
        cache.widths.clear();
    if (cache.elided.size() > maxEntries)
        cache.elided.clear();
    if (cache.ink.size() > maxEntries)
        cache.ink.clear();
    return cache;
}

} // namespace

PlotTextWidths::PlotTextWidths(const QFont& font) : font_(font), fontKey_(font.key()) {}

double PlotTextWidths::advance(const QString& text) const {
    Cache& cache = cacheFor(fontKey_);
    if (const auto found = cache.widths.constFind(text); found != cache.widths.cend())
        return *found;
    const double width = QFontMetricsF(font_).horizontalAdvance(text);
    cache.widths.insert(text, width);
    return width;
}

QString PlotTextWidths::elided(const QString& text, Qt::TextElideMode mode, double width) const {
    Cache& cache = cacheFor(fontKey_);
    const QString key =
        QString::number(int(mode)) + u'/' + QString::number(width, 'g', 17) + u'/' + text;
    if (const auto found = cache.elided.constFind(key); found != cache.elided.cend())
        return *found;
    const QString cut = QFontMetricsF(font_).elidedText(text, mode, width);
    cache.elided.insert(key, cut);
    return cut;
}

std::vector<std::pair<double, double>> PlotTextWidths::strokeSpans(const QString& text) const {
    Cache& cache = cacheFor(fontKey_);
    if (const auto found = cache.ink.constFind(text); found != cache.ink.cend())
        return *found;
    // The text drawn four times over, and every column of it whose ink runs over half a
    // digit's height or more counted as a stroke.
    constexpr int scale = 4;
    const QFontMetricsF metrics(font_);
    const double tall = metrics.tightBoundingRect(QStringLiteral("0")).height() / 2;
    const int width = int(std::ceil(advance(text) * scale)) + 2 * scale;
    const int height = int(std::ceil(metrics.height() * scale));
    std::vector<std::pair<double, double>> spans;
    if (width > 0 && height > 0) {
        QImage image(width, height, QImage::Format_Alpha8);
        image.fill(0);
        {
            QPainter painter(&image);
            painter.scale(scale, scale);
            painter.setFont(font_);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(0, metrics.ascent()), text);
        }
        bool open = false;
        for (int x = 0; x < width; ++x) {
            int inked = 0;
            for (int y = 0; y < height; ++y)
                inked += image.constScanLine(y)[x] > 96;
            const bool stroke = inked >= tall * scale;
            if (stroke && !open)
                spans.emplace_back(double(x) / scale, double(x + 1) / scale);
            else if (stroke)
                spans.back().second = double(x + 1) / scale;
            open = stroke;
        }
    }
    cache.ink.insert(text, spans);
    return spans;
}
