/*
 * Caches text widths and elided texts for each thread and each font key, so repeated labels skip
 * shaping. Every PlotTextWidths with the same font on a thread shares one cache. A per-thread
 * counter records each text shaped when it was not found.
 */
#include "plot/PlotTextWidths.h"

#include <QFontMetricsF>
#include <QHash>

namespace {

// Kept small: a long session of changing values fills it with texts never seen again.
constexpr qsizetype maxEntries = 4096;

struct Cache {
    QHash<QString, double> widths;
    QHash<QString, QString> elided;
};

thread_local std::uint64_t shaped = 0;

Cache& cacheFor(const QString& fontKey) {
    // Being thread_local, the caches need no lock; each drawing thread fills its own copy.
    thread_local QHash<QString, Cache> caches;
    Cache& cache = caches[fontKey];
    // The check runs before an insert, so a table can briefly hold one entry over the limit before
    // it is cleared as a whole.
    if (cache.widths.size() > maxEntries)
        cache.widths.clear();
    if (cache.elided.size() > maxEntries)
        cache.elided.clear();
    return cache;
}

} // namespace

PlotTextWidths::PlotTextWidths(const QFont& font) : font_(font), fontKey_(font.key()) {}

double PlotTextWidths::advance(const QString& text) const {
    Cache& cache = cacheFor(fontKey_);
    if (const auto found = cache.widths.constFind(text); found != cache.widths.cend())
        return *found;
    ++shaped;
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
    ++shaped;
    const QString cut = QFontMetricsF(font_).elidedText(text, mode, width);
    cache.elided.insert(key, cut);
    return cut;
}

std::uint64_t PlotTextWidths::shapedTexts() {
    return shaped;
}
