#include "plot/PlotVerticalTitle.h"

#include "plot/PlotTextWidths.h"

#include <algorithm>
#include <limits>

namespace {

// Where a line may end and the next begin: after a blank (which neither line keeps), or after
// a point, slash, underscore or comma that a letter follows ("environment." "temperature").
struct Cut {
    qsizetype end;
    qsizetype next;
};

std::vector<Cut> cutsOf(const QString& title) {
    std::vector<Cut> cuts;
    for (qsizetype i = 1; i < title.size(); ++i) {
        const QChar before = title[i - 1];
        if (before == u' ' && title[i] != u' ')
            cuts.push_back({i - 1, i});
        else if ((before == u'.' || before == u'/' || before == u'_' || before == u',') &&
                 title[i] != u' ')
            cuts.push_back({i, i});
    }
    return cuts;
}

} // namespace

PlotTitleLines plotVerticalTitleLines(const QString& title, const PlotTextWidths& widths,
                                      double length, int maxLines) {
    const double room = std::max(0.0, length);
    const bool fits = widths.advance(title) <= room;
    if (fits || maxLines <= 1)
        return {{widths.elided(title, Qt::ElideRight, room)}, fits};
    const std::vector<Cut> cuts = cutsOf(title);
    const auto line = [&](qsizetype from, qsizetype to) {
        return title.mid(from, to - from).trimmed();
    };
    const auto width = [&](qsizetype from, qsizetype to) { return widths.advance(line(from, to)); };
    const std::size_t m = cuts.size();
    constexpr double none = std::numeric_limits<double>::infinity();
    std::vector<QString> best;
    for (int n = 2; n <= maxLines && std::size_t(n) <= m + 1; ++n) {
        // longest[k][c]: the least longest line of k + 1 lines of which the last ends at cut c;
        // from[k][c]: the cut that ends the line before it.
        std::vector<std::vector<double>> longest(std::size_t(n - 1), std::vector<double>(m, none));
        std::vector<std::vector<std::size_t>> from(std::size_t(n - 1), std::vector<std::size_t>(m));
        for (std::size_t c = 0; c < m; ++c)
            longest[0][c] = width(0, cuts[c].end);
        for (std::size_t k = 1; k + 1 < std::size_t(n); ++k)
            for (std::size_t c = k; c < m; ++c)
                for (std::size_t p = k - 1; p < c; ++p) {
                    const double w = std::max(longest[k - 1][p], width(cuts[p].next, cuts[c].end));
                    if (w < longest[k][c]) {
                        longest[k][c] = w;
                        from[k][c] = p;
                    }
                }
        double leastLongest = none;
        std::size_t lastCut = 0;
        for (std::size_t c = std::size_t(n - 2); c < m; ++c) {
            const double w =
                std::max(longest[std::size_t(n - 2)][c], width(cuts[c].next, title.size()));
            if (w < leastLongest) {
                leastLongest = w;
                lastCut = c;
            }
        }
        std::vector<QString> lines{line(cuts[lastCut].next, title.size())};
        std::size_t c = lastCut;
        for (std::size_t k = std::size_t(n - 2); k > 0; --k) {
            const std::size_t p = from[k][c];
            lines.push_back(line(cuts[p].next, cuts[c].end));
            c = p;
        }
        lines.push_back(line(0, cuts[c].end));
        std::reverse(lines.begin(), lines.end());
        best = std::move(lines);
        if (leastLongest <= room)
            return {best, true};
    }
    if (best.empty()) // no place to break it
        return {{widths.elided(title, Qt::ElideRight, room)}, false};
    for (QString& text : best)
        text = widths.elided(text, Qt::ElideRight, room);
    return {best, false};
}
