#include "plot/PlotLegendNames.h"

#include "plot/PlotTextWidths.h"

#include <algorithm>
#include <functional>

namespace {

// A hair of slack: the kept width and the shaping may differ in the last bit.
constexpr double slack = 0.5;

const QString ellipsis = QStringLiteral("\u2026");

bool isWordBreak(QChar c) {
    return c.isSpace() || c == u'.' || c == u'_' || c == u'-' || c == u'/' || c == u':';
}

// Rows whose shown names are alike while their whole names differ.
std::vector<bool> clashes(const std::vector<QString>& labels, const std::vector<QString>& shown) {
    std::vector<bool> clash(shown.size(), false);
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (!shown[i].isEmpty() && shown[i] == shown[j] && labels[i] != labels[j])
                clash[i] = clash[j] = true;
    return clash;
}

std::size_t clashCount(const std::vector<bool>& clash) {
    return std::size_t(std::count(clash.begin(), clash.end(), true));
}

// Where the name starts to differ from the others it was alike with, moved back to the start
// of that word, so the part shown begins with a whole word ("…gyro.z", not "…yro.z").
qsizetype differingWordStart(std::size_t row, const std::vector<QString>& labels,
                             const std::vector<bool>& clash) {
    const QString& label = labels[row];
    qsizetype shared = 0;
    for (std::size_t j = 0; j < clash.size(); ++j) {
        if (j == row || !clash[j] || labels[j] == label)
            continue;
        const auto [a, b] =
            std::mismatch(label.begin(), label.end(), labels[j].begin(), labels[j].end());
        shared = std::max<qsizetype>(shared, a - label.begin());
    }
    while (shared > 0 && !isWordBreak(label[shared - 1]))
        --shared;
    return shared;
}

} // namespace

std::vector<QString> plotLegendRowNames(const std::vector<QString>& labels,
                                        const std::vector<double>& widths,
                                        const PlotTextWidths& font) {
    const std::size_t n = std::min(labels.size(), widths.size());
    const auto room = [&](std::size_t i) { return widths[i] + slack; };
    std::vector<QString> shown(n);
    for (std::size_t i = 0; i < n; ++i)
        if (widths[i] > 0)
            shown[i] = font.elided(labels[i], Qt::ElideMiddle, room(i));
    std::vector<bool> clash = clashes(labels, shown);
    if (clashCount(clash) == 0)
        return shown;

    // The alike rows cut another way: keeping the names' ends, or showing them from the word
    // where they differ on. The first way that sets every row apart is taken, else the one
    // that leaves the fewest alike.
    const std::vector<bool> alike = clash;
    const std::vector<std::function<QString(std::size_t)>> ways = {
        [&](std::size_t i) { return font.elided(labels[i], Qt::ElideLeft, room(i)); },
        [&](std::size_t i) {
            const qsizetype start = differingWordStart(i, labels, alike);
            if (start == 0)
                return font.elided(labels[i], Qt::ElideRight, room(i));
            const double rest = room(i) - font.advance(ellipsis);
            if (rest <= 0)
                return QString();
            return ellipsis + font.elided(labels[i].mid(start), Qt::ElideRight, rest);
        },
        // Where the room holds no more than a letter between two ellipses: the differing part
        // alone, cut at its end.
        [&](std::size_t i) {
            return font.elided(labels[i].mid(differingWordStart(i, labels, alike)), Qt::ElideRight,
                               room(i));
        },
    };
    // Each way is tried on every named row first, so that the rows read alike in form ("…el.x",
    // "…ro.z", not "M…x" beside "…ro.z"), then on the alike rows alone.
    std::vector<QString> best = shown;
    std::size_t fewest = clashCount(clash);
    for (const auto& way : ways) {
        for (const bool everyRow : {true, false}) {
            std::vector<QString> tried = shown;
            for (std::size_t i = 0; i < n; ++i)
                if (widths[i] > 0 && (everyRow || alike[i]))
                    tried[i] = way(i);
            const std::size_t left = clashCount(clashes(labels, tried));
            if (left < fewest) {
                fewest = left;
                best = std::move(tried);
            }
            if (left == 0)
                return best;
        }
    }
    return best;
}
